#pragma once

#include "platform/PlugInModule.h"
#include "plugins/CPlugInApp.h"

// The C exports of a text-export plug-in over its application object. Upload and
// download need no module state switch here: each module's state is its own object.
#define HEMRA_TEXT_EXPORT_EXPORTS(app)                                                            \
    HEMRA_PLUGIN_EXPORT const char *GetDesc(void) { return (app).GetDesc(); }                     \
    HEMRA_PLUGIN_EXPORT int GetDirect(void) { return NETDEVICE_UPLOAD; }                          \
    HEMRA_PLUGIN_EXPORT int SetDBName(const char *path)                                           \
    { return PlugIn::Guarded(0, 0, [&] { return (app).SetDBName(path); }); }                      \
    HEMRA_PLUGIN_EXPORT void DoConfig(HWND parent)                                                \
    { PlugIn::Guarded(1, 0, [&] { (app).DoConfig(parent); return 1; }); }                         \
    HEMRA_PLUGIN_EXPORT int BeginUpload(int flag) { return (app).BeginUpload(flag); }             \
    HEMRA_PLUGIN_EXPORT int Upload(int testDataId, int flag) { return (app).Upload(testDataId, flag); } \
    HEMRA_PLUGIN_EXPORT int EndUpload(void) { return (app).EndUpload(); }                         \
    HEMRA_PLUGIN_EXPORT int BeginDownload(int) { return 0; }                                      \
    HEMRA_PLUGIN_EXPORT int Download(int, int) { return 0; }                                      \
    HEMRA_PLUGIN_EXPORT int EndDownload(void) { return 0; }                                       \
    HEMRA_PLUGIN_EXPORT int Import(const char *operatorName, int showMessages)                    \
    { return (app).Import(operatorName, showMessages); }

// The module's one application object (made on the first call, ended when the module
// unloads) with the exports over it.
#define HEMRA_TEXT_EXPORT_MODULE(ns, AppClass)                                                    \
    HEMRA_TEXT_EXPORT_EXPORTS(PlugIn::ModuleApp<ns::AppClass>())
