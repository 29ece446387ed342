#include "platform/ModuleSelf.h"

#include <QFileInfo>
#include <dlfcn.h>

QString ModuleFileOf(const void *address)
{
    Dl_info info {};
    if (dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}
