#pragma once

#include "platform/PlugInModule.h"
#include "plugins/CPlugInApp.h"

// The exports every upload plug-in shares over its application object (made on the first
// call, when InitInstance reads its settings): its description, the Data.mdb path and its
// configuration. Each plug-in adds its Upload (and AutoUpdate) over TheApp().
#define HEMRA_UPLOAD_MODULE(AppClass)                                                             \
    namespace {                                                                                   \
    AppClass &TheApp() { return PlugIn::ModuleApp<AppClass>(); }                                  \
    }                                                                                             \
    HEMRA_PLUGIN_EXPORT const char *GetDesc(void) { return TheApp().GetDesc(); }                  \
    HEMRA_PLUGIN_EXPORT int SetDBName(const char *path)                                           \
    { return PlugIn::Guarded(0, 0, [&] { return TheApp().SetDBName(path); }); }                   \
    HEMRA_PLUGIN_EXPORT void DoConfig(HWND parent)                                                \
    { PlugIn::Guarded(1, 0, [&] { TheApp().DoConfig(parent); return 1; }); }
