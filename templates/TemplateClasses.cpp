/*
 * Names the object classes a template may hold and builds the groups of objects that the object
 * bar's tools drop on a page. One table of runtime classes fills both the registry a caller passes
 * and the private one behind TemplateClassRegistry(). The Create functions all go through Add,
 * which constructs an object, places it and appends it to the caller's list, which then owns it.
 */
#include "templates/TemplateClasses.h"

#include "platform/CClassRegistry.h"
#include "templates/TemplateObjects.h"

namespace {

// Both registries are filled from this table, so a new template class must be entered here or
// TemplateClassRegistry() will not hold it.
const CRuntimeClass *const kClasses[] = {
    RUNTIME_CLASS(CPTBase),          RUNTIME_CLASS(CPTLine),           RUNTIME_CLASS(CPTRect),
    RUNTIME_CLASS(CPTCircle),        RUNTIME_CLASS(CPTImage),          RUNTIME_CLASS(CPTTextBase),
    RUNTIME_CLASS(CPTLabel),         RUNTIME_CLASS(CPTAnalyseResult),  RUNTIME_CLASS(CPTComName),
    RUNTIME_CLASS(CPTPrintTime),     RUNTIME_CLASS(CPTFieldValue),     RUNTIME_CLASS(CPTFieldNormal),
    RUNTIME_CLASS(CPTFieldUnit),     RUNTIME_CLASS(CPTFieldShearRate), RUNTIME_CLASS(CPTFieldVisc),
    RUNTIME_CLASS(CPTFieldViscNormal), RUNTIME_CLASS(CPTFieldChart),
};

// The returned pointer does not own the object. It is taken before the move empties the
// unique_ptr, and it stays good when the vector grows, because the unique_ptrs move and the
// objects do not.
template <class T> T *Add(PTObjectList &list, float x, float y, float w, float h)
{
    auto object = std::make_unique<T>();
    object->SetBoundsXYWH(x, y, w, h, 0);
    T *raw = object.get();
    list.push_back(std::move(object));
    return raw;
}

template <class T> void AddField(PTObjectList &list, const QString &name, float x, float y, float w, float h)
{
    Add<T>(list, x, y, w, h)->SetItemName(name);
}

void AddLabel(PTObjectList &list, const QString &text, float x, float y)
{
    Add<CPTLabel>(list, x, y, 40, 8)->SetText(text);
}

} // namespace

void RegisterTemplateClasses(CClassRegistry *registry)
{
    CClassRegistry &target = registry ? *registry : CClassRegistry::global();
    for (const CRuntimeClass *cls : kClasses)
        target.add(cls);
}

const CClassRegistry &TemplateClassRegistry()
{
    // Built once, on the first call, and never deleted, so the returned reference stays good until
    // the process ends.
    static const CClassRegistry *registry = [] {
        // No fallback: a template file can name no class but these.
        auto *own = new CClassRegistry;
        for (const CRuntimeClass *cls : kClasses)
            own->add(cls);
        return own;
    }();
    return *registry;
}

void CreateInfoItemObjects(PTObjectList &list, const QString &name, float x, float y)
{
    AddLabel(list, name + QStringLiteral(":"), x, y);
    AddField<CPTFieldValue>(list, name, x + 40, y, 40, 8);
}

// Four cells of 40 mm in one row: with x = 10 the label starts at 10, the value at 50, the unit at
// 90 and the normal range at 130, ending at 170.
void CreateResultItemObjects(PTObjectList &list, const QString &name, float x, float y)
{
    AddLabel(list, name + QStringLiteral(":"), x, y);
    AddField<CPTFieldValue>(list, name, x + 40, y, 40, 8);
    AddField<CPTFieldUnit>(list, name, x + 80, y, 40, 8);
    AddField<CPTFieldNormal>(list, name, x + 120, y, 40, 8);
}

void CreateViscObjects(PTObjectList &list, const QString &name, float x, float y)
{
    AddField<CPTFieldShearRate>(list, name, x, y, 40, 8);
    AddField<CPTFieldVisc>(list, name, x + 40, y, 40, 8);
    AddField<CPTFieldViscNormal>(list, name, x + 80, y, 40, 8);
}

void CreateChartObject(PTObjectList &list, const QString &name, float x, float y)
{
    AddField<CPTFieldChart>(list, name, x, y, 80, 50);
}

void CreateComNameObject(PTObjectList &list, const QString &, float x, float y)
{
    Add<CPTComName>(list, x, y, 80, 20);
}

// The name goes into the label only; the result object is not bound to an item.
void CreateAnalyseResultObjects(PTObjectList &list, const QString &name, float x, float y)
{
    AddLabel(list, name + QStringLiteral(":"), x, y);
    Add<CPTAnalyseResult>(list, x + 40, y, 80, 40);
}

void CreatePrintTimeObjects(PTObjectList &list, const QString &, float x, float y)
{
    AddLabel(list, QStringLiteral("报告时间:"), x, y);
    Add<CPTPrintTime>(list, x + 40, y, 40, 8);
}
