#include "platform/PlugInModule.h"
#include "plugins/ferrow/CFerrowApp.h"

namespace {
struct Module
{
    Module() { PlugIn::Guarded(0, 0, [this] { app.InitInstance(); return 1; }); }
    Ferrow::CFerrowApp app;
} theModule;
} // namespace

// One function each under the begin and the end of both directions: nothing stays open
// between calls.
HEMRA_PLUGIN_EXPORT const char *GetDesc(void) { return theModule.app.GetDesc(); }
HEMRA_PLUGIN_EXPORT int GetDirect(void) { return 3; }
HEMRA_PLUGIN_EXPORT int SetDBName(const char *path)
{ return PlugIn::Guarded(0, 0, [&] { return theModule.app.SetDBName(path); }); }
HEMRA_PLUGIN_EXPORT void DoConfig(HWND parent)
{ PlugIn::Guarded(1, 0, [&] { theModule.app.DoConfig(parent); return 1; }); }
HEMRA_PLUGIN_EXPORT int BeginUpload(int) { return 1; }
HEMRA_PLUGIN_EXPORT int EndUpload(void) { return 1; }
HEMRA_PLUGIN_EXPORT int BeginDownload(int) { return 1; }
HEMRA_PLUGIN_EXPORT int EndDownload(void) { return 1; }
HEMRA_PLUGIN_EXPORT int Upload(int testDataId, int showErrors)
{ return theModule.app.Upload(testDataId, showErrors); }
HEMRA_PLUGIN_EXPORT int Download(int testDataId, int showErrors)
{ return theModule.app.Download(testDataId, showErrors); }
