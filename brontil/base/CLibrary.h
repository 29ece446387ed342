#pragma once

#include "platform/CModule.h"

// A shared object loaded for the lifetime of the object (a bare name is searched for as
// dlopen does). Not copyable: the library is freed exactly once.
class CLibrary
{
public:
    // A null or empty name loads nothing.
    explicit CLibrary(const char *name);
    ~CLibrary() = default;
    CLibrary(const CLibrary &) = delete;
    CLibrary &operator=(const CLibrary &) = delete;

    // The exported function, nullptr when missing or nothing is loaded.
    void *GetProcAddress(const char *name) const { return m_module.symbol(name); }
    // The module handle (nullptr when nothing is loaded).
    operator void *() const { return m_module.handle(); }

private:
    CModule m_module;
};
