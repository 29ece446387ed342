/*
 * Gives the host plain C functions and passes the real work to the application object behind
 * TheApp. The begin and end calls keep no state and just answer 1, so each upload or download
 * stands by itself.
 */
#include "platform/PlugInModule.h"
#include "plugins/ferrow/CFerrowApp.h"

namespace {
Ferrow::CFerrowApp &TheApp() { return PlugIn::ModuleApp<Ferrow::CFerrowApp>(); }
} // namespace

// One function each under the begin and the end of both directions: nothing stays open
// between calls.
HEMRA_PLUGIN_EXPORT const char *GetDesc(void) { return TheApp().GetDesc(); }
HEMRA_PLUGIN_EXPORT int GetDirect(void) { return 3; }
HEMRA_PLUGIN_EXPORT int SetDBName(const char *path)
{ return PlugIn::Guarded(0, 0, [&] { return TheApp().SetDBName(path); }); }
// The lambda returns 1 only because Guarded passes a value through; it is dropped here.
HEMRA_PLUGIN_EXPORT void DoConfig(HWND parent)
{ PlugIn::Guarded(1, 0, [&] { TheApp().DoConfig(parent); return 1; }); }
HEMRA_PLUGIN_EXPORT int BeginUpload(int) { return 1; }
HEMRA_PLUGIN_EXPORT int EndUpload(void) { return 1; }
HEMRA_PLUGIN_EXPORT int BeginDownload(int) { return 1; }
HEMRA_PLUGIN_EXPORT int EndDownload(void) { return 1; }
// Needs no Guarded at this level, because CFerrowApp::Upload wraps its own work in it.
HEMRA_PLUGIN_EXPORT int Upload(int testDataId, int showErrors)
{ return TheApp().Upload(testDataId, showErrors); }
HEMRA_PLUGIN_EXPORT int Download(int testDataId, int showErrors)
{ return TheApp().Download(testDataId, showErrors); }
