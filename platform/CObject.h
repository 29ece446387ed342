#pragma once

#include "platform/CRuntimeClass.h"

class CArchive;

// Base of every class that an archive stores as an object with its class tag. A class
// becomes serialisable with DECLARE_SERIAL / IMPLEMENT_SERIAL and is entered into a
// CClassRegistry so that a reader can create it by name.
class CObject
{
public:
    static const CRuntimeClass runtimeClass;

    CObject() = default;
    CObject(const CObject &) = default;
    CObject &operator=(const CObject &) = default;
    virtual ~CObject();

    virtual const CRuntimeClass *GetRuntimeClass() const;
    // Writes or reads the object's record (without its class tag).
    virtual void Serialize(CArchive &ar);

    bool IsKindOf(const CRuntimeClass *cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
};
