#pragma once

#include <QtGlobal>

class CObject;

// Marks a schema as versionable: such a class reads records of any stored schema and asks
// the archive which one it is reading (CArchive::GetObjectSchema).
constexpr quint32 VERSIONABLE_SCHEMA = 0x80000000u;

// What an archive needs to know of a serialisable class: the name and schema stored in the
// file, how to make an empty object of it, and its base class for the kind checks.
struct CRuntimeClass
{
    const char *m_lpszClassName;
    quint32 m_wSchema;                 // the schema, possibly with VERSIONABLE_SCHEMA
    CObject *(*m_pfnCreateObject)();   // null for a class that cannot be created by name
    const CRuntimeClass *m_pBaseClass; // null for CObject

    quint16 schema() const { return static_cast<quint16>(m_wSchema & 0xFFFF); }
    bool isVersionable() const { return (m_wSchema & VERSIONABLE_SCHEMA) != 0; }
    bool IsDerivedFrom(const CRuntimeClass *base) const;
    // A new object of the class, or null when the class cannot be created by name.
    CObject *CreateObject() const;
};

#define RUNTIME_CLASS(ClassName) (&ClassName::runtimeClass)

// In the class body of a serialisable class.
#define DECLARE_SERIAL(ClassName)                                        \
public:                                                                  \
    static const CRuntimeClass runtimeClass;                             \
    static CObject *CreateObject();                                      \
    const CRuntimeClass *GetRuntimeClass() const override;

// In the class's .cpp. The schema may carry VERSIONABLE_SCHEMA.
#define IMPLEMENT_SERIAL(ClassName, BaseClassName, wSchema)              \
    IMPLEMENT_SERIAL_NAMED(ClassName, BaseClassName, wSchema, #ClassName)

// The same, for a class whose name in the files differs from its C++ name (two modules'
// classes that share a stored name, or a class inside a namespace).
#define IMPLEMENT_SERIAL_NAMED(ClassName, BaseClassName, wSchema, storedName) \
    CObject *ClassName::CreateObject() { return new ClassName; }         \
    const CRuntimeClass ClassName::runtimeClass = {                      \
        storedName, (wSchema), &ClassName::CreateObject, RUNTIME_CLASS(BaseClassName)}; \
    const CRuntimeClass *ClassName::GetRuntimeClass() const { return RUNTIME_CLASS(ClassName); }
