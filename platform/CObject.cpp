/*
 * Ends the chain of runtime classes and gives derived classes an empty record by default.
 */
#include "platform/CObject.h"

const CRuntimeClass CObject::runtimeClass = {"CObject", 0xFFFF, nullptr, nullptr};

CObject::~CObject() = default;

const CRuntimeClass *CObject::GetRuntimeClass() const
{
    return &runtimeClass;
}

void CObject::Serialize(CArchive &)
{
}
