/*
 * Serialises four small classes whose fields are written and read in the same order, and registers
 * them by name for the archives of the tests.
 */
#include "ArchiveTestClasses.h"

IMPLEMENT_SERIAL(CPTRect, CObject, 1 | VERSIONABLE_SCHEMA)
IMPLEMENT_SERIAL(CPTLabel, CPTRect, 1 | VERSIONABLE_SCHEMA)
IMPLEMENT_SERIAL(CPTGroup, CObject, 2 | VERSIONABLE_SCHEMA)
IMPLEMENT_SERIAL(CStrictItem, CObject, 3)

void CPTRect::Serialize(CArchive &ar)
{
    if (ar.IsStoring())
        ar << x << y << width << height;
    else
        ar >> x >> y >> width >> height;
}

void CPTLabel::Serialize(CArchive &ar)
{
    CPTRect::Serialize(ar);
    if (ar.IsStoring())
        ar << text;
    else
        ar >> text;
}

void CPTGroup::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        // The children go first, so a partner among them is already numbered and is stored as a
        // reference, the form ReadObjectRef requires.
        ar.WriteObjectList(children);
        ar.WriteObject(partner);
        ar << version;
    } else {
        children = ar.ReadObjectList<CObject>();
        partner = ar.ReadObjectRef<CObject>();
        // Children with other schemas were read just above; the schema asked for here must still
        // be the group's own.
        if (ar.GetObjectSchema() >= 2)
            ar >> version;
    }
}

void CStrictItem::Serialize(CArchive &ar)
{
    if (ar.IsStoring())
        ar << value;
    else
        ar >> value;
}

const CClassRegistry &testClasses()
{
    static CClassRegistry *registry = [] {
        auto *r = new CClassRegistry;
        for (const CRuntimeClass *c : {RUNTIME_CLASS(CPTRect), RUNTIME_CLASS(CPTLabel), RUNTIME_CLASS(CPTGroup),
                                       RUNTIME_CLASS(CStrictItem)})
            r->add(c);
        return r;
    }();
    return *registry;
}
