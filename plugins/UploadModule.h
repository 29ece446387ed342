#pragma once

#include "platform/PlugInModule.h"
#include "plugins/CPlugInApp.h"

// The module object and the exports every upload plug-in shares: its application object
// made when the library loads (InitInstance reads its settings), its description, the
// Data.mdb path and its configuration. Each plug-in adds its Upload (and AutoUpdate).
#define HEMRA_UPLOAD_MODULE(AppClass)                                                             \
    namespace {                                                                                   \
    struct Module                                                                                 \
    {                                                                                             \
        Module() { PlugIn::Guarded(0, 0, [this] { app.InitInstance(); return 1; }); }             \
        AppClass app;                                                                             \
    } theModule;                                                                                  \
    }                                                                                             \
    HEMRA_PLUGIN_EXPORT const char *GetDesc(void) { return theModule.app.GetDesc(); }             \
    HEMRA_PLUGIN_EXPORT int SetDBName(const char *path)                                           \
    { return PlugIn::Guarded(0, 0, [&] { return theModule.app.SetDBName(path); }); }              \
    HEMRA_PLUGIN_EXPORT void DoConfig(HWND parent)                                                \
    { PlugIn::Guarded(1, 0, [&] { theModule.app.DoConfig(parent); return 1; }); }
