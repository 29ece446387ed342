/*
 * Forwards the module's exported C functions to a single application object. Upload and Download
 * are passed on directly because they guard themselves, while the other calls that can raise are
 * guarded here.
 */
#include "platform/PlugInModule.h"
#include "plugins/harnet/CHarnetApp.h"

namespace {
Harnet::CHarnetApp &TheApp() { return PlugIn::ModuleApp<Harnet::CHarnetApp>(); }
} // namespace

HEMRA_PLUGIN_EXPORT const char *GetDesc(void) { return TheApp().GetDesc(); }
HEMRA_PLUGIN_EXPORT int GetDirect(void) { return 3; }
HEMRA_PLUGIN_EXPORT int SetDBName(const char *path)
{ return PlugIn::Guarded(0, 0, [&] { return TheApp().SetDBName(path); }); }
HEMRA_PLUGIN_EXPORT void DoConfig(HWND parent)
{ PlugIn::Guarded(0, 0, [&] { TheApp().DoConfig(parent); return 1; }); }
// Every record opens its own database and connection, so a batch needs no preparation or closing
// step.
HEMRA_PLUGIN_EXPORT int BeginUpload(int) { return 1; }
HEMRA_PLUGIN_EXPORT int EndUpload(void) { return 1; }
HEMRA_PLUGIN_EXPORT int BeginDownload(int) { return 1; }
HEMRA_PLUGIN_EXPORT int EndDownload(void) { return 1; }
HEMRA_PLUGIN_EXPORT int Upload(int testDataId, int showErrors)
{ return TheApp().Upload(testDataId, showErrors); }
HEMRA_PLUGIN_EXPORT int Download(int testDataId, int showErrors)
{ return TheApp().Download(testDataId, showErrors); }
