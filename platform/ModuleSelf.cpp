#include "platform/ModuleSelf.h"

#include "platform/CModule.h"

#include <QFileInfo>
#include <dlfcn.h>

QString ModuleFileOf(const void *address)
{
    Dl_info info {};
    if (dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return QString();
    const QString name = QString::fromLocal8Bit(info.dli_fname);
    // A module loaded through its checked descriptor is known to the loader by that.
    const QString file = CModule::fileLoadedAs(name);
    return file.isEmpty() ? QFileInfo(name).absoluteFilePath() : file;
}
