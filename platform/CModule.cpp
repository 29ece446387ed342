#include "platform/CModule.h"

#include <QFile>
#include <dlfcn.h>
#include <utility>

CModule::CModule(const QString &path)
{
    open(path);
}

CModule::~CModule()
{
    close();
}

CModule::CModule(CModule &&other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)),
      m_path(std::move(other.m_path)),
      m_error(std::move(other.m_error))
{
}

CModule &CModule::operator=(CModule &&other) noexcept
{
    if (this != &other) {
        close();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
    }
    return *this;
}

bool CModule::open(const QString &path, QString *error, bool keepMapped)
{
    close();
    m_path = path;
    m_error.clear();
    m_handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | (keepMapped ? RTLD_NODELETE : 0));
    if (!m_handle) {
        const char *why = dlerror();
        m_error = why ? QString::fromLocal8Bit(why) : QStringLiteral("cannot load %1").arg(path);
        if (error)
            *error = m_error;
        return false;
    }
    return true;
}

void CModule::close()
{
    if (m_handle) {
        dlclose(m_handle);
        m_handle = nullptr;
    }
}

void *CModule::symbol(const char *name) const
{
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

QString CModule::missingExport(const char *name) const
{
    return QStringLiteral("%1 lacks the export \"%2\"").arg(m_path, QString::fromLatin1(name));
}
