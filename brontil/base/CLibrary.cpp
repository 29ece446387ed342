/*
 * Converts the 8-bit name to Qt text and opens the module.
 */
#include "brontil/base/CLibrary.h"

#include <QFile>

CLibrary::CLibrary(const char *name)
{
    if (name && *name)
        m_module.open(QFile::decodeName(name));
}
