#pragma once

#include "platform/CArchive.h"
#include "platform/CClassRegistry.h"

// Small serialisable classes named like the template objects, so that archives written by
// the tests have the shape of real template files.
class CPTRect : public CObject
{
    DECLARE_SERIAL(CPTRect)
public:
    float x = 0, y = 0, width = 0, height = 0;
    void Serialize(CArchive &ar) override;
};

class CPTLabel : public CPTRect
{
    DECLARE_SERIAL(CPTLabel)
public:
    QString text;
    void Serialize(CArchive &ar) override;
};

// Holds a list of owned children and one reference that it does not own.
class CPTGroup : public CObject
{
    DECLARE_SERIAL(CPTGroup)
public:
    std::vector<std::unique_ptr<CObject>> children;
    CObject *partner = nullptr;
    qint32 version = 0;   // read only from schema 2 on
    void Serialize(CArchive &ar) override;
};

// Schema 3, not versionable: any other stored schema is refused.
class CStrictItem : public CObject
{
    DECLARE_SERIAL(CStrictItem)
public:
    qint32 value = 0;
    void Serialize(CArchive &ar) override;
};

// The registry that the test archives use.
const CClassRegistry &testClasses();
