/*
 * Maps class names to runtime classes under a mutex, passing misses to an optional fallback
 * registry.
 */
#include "platform/CClassRegistry.h"

CClassRegistry::CClassRegistry(const CClassRegistry *fallback) : m_fallback(fallback)
{
}

CClassRegistry &CClassRegistry::global()
{
    static CClassRegistry registry;
    return registry;
}

void CClassRegistry::add(const CRuntimeClass *cls)
{
    std::lock_guard lock(m_mutex);
    m_classes.insert(QByteArray(cls->m_lpszClassName), cls);
}

const CRuntimeClass *CClassRegistry::find(const QByteArray &name) const
{
    {
        std::lock_guard lock(m_mutex);
        if (const CRuntimeClass *cls = m_classes.value(name))
            return cls;
    }
    // The lock is released by here, so find() never holds two registries' mutexes at once.
    return m_fallback ? m_fallback->find(name) : nullptr;
}
