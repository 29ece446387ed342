#pragma once

#include "platform/CRuntimeClass.h"

#include <QByteArray>
#include <QHash>
#include <mutex>

// The classes a reader may create by the name stored in an archive. The workstation enters
// its classes into the global registry at start; a module whose classes share names with
// another module's (two plug-ins each with their own "CBindItem") keeps a registry of its
// own, falling back to the global one, and gives it to its archives.
class CClassRegistry
{
public:
    explicit CClassRegistry(const CClassRegistry *fallback = nullptr);
    CClassRegistry(const CClassRegistry &) = delete;
    CClassRegistry &operator=(const CClassRegistry &) = delete;

    static CClassRegistry &global();

    // Enters a class; a class of the same name entered before is replaced.
    void add(const CRuntimeClass *cls);
    // The class of that name here or in the fallback, or null.
    const CRuntimeClass *find(const QByteArray &name) const;

private:
    const CClassRegistry *m_fallback;
    mutable std::mutex m_mutex;   // protects m_classes: modules register while others read
    QHash<QByteArray, const CRuntimeClass *> m_classes;
};
