#include "platform/PlugInModule.h"
#include "plugins/mervik/CMervikApp.h"

namespace {

struct Module
{
    Module() { PlugIn::Guarded(0, 0, [this] { app.InitInstance(); return 1; }); }
    Mervik::CMervikApp app;
} theModule;

} // namespace

// Manual batches only: no begin or end step, no automatic upload, no download.
HEMRA_PLUGIN_EXPORT const char *GetDesc(void) { return theModule.app.GetDesc(); }
HEMRA_PLUGIN_EXPORT int SetDBName(const char *path)
{
    return PlugIn::Guarded(0, 0, [&] { return theModule.app.SetDBName(path); });
}
HEMRA_PLUGIN_EXPORT void DoConfig(HWND parent)
{
    PlugIn::Guarded(1, 0, [&] { theModule.app.DoConfig(parent); return 1; });
}
HEMRA_PLUGIN_EXPORT int Upload(int testDataId, int flag)
{
    return PlugIn::Guarded(flag, 0, [&] { return theModule.app.SendFrame(testDataId, flag); });
}
