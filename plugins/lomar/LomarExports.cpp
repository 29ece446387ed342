#include "platform/PlugInModule.h"
#include "plugins/lomar/CLomarApp.h"

// Manual upload batches only: no automatic upload, no begin or end step, no download.
namespace {
struct Module
{
    Module() { PlugIn::Guarded(0, 0, [this] { app.InitInstance(); return 1; }); }
    Lomar::CLomarApp app;
} theModule;
} // namespace

HEMRA_PLUGIN_EXPORT const char *GetDesc(void) { return theModule.app.GetDesc(); }
HEMRA_PLUGIN_EXPORT int SetDBName(const char *path)
{
    return PlugIn::Guarded(0, 0, [&] { return theModule.app.SetDBName(path); });
}
HEMRA_PLUGIN_EXPORT int Upload(int testDataId, int flag)
{
    return PlugIn::Guarded(flag, 0, [&] { return theModule.app.UploadBindings(testDataId); });
}
