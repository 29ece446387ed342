#pragma once

#include "plugins/UploadModule.h"

// The exports of a plug-in that links one record at a time both ways (Harnet, Ferrow,
// Gallin): the upload plug-ins' module, and one function each under the begin and the
// end of both directions, since nothing stays open between calls.
#define HEMRA_LINK_EXPORTS(AppClass)                                                           \
    HEMRA_UPLOAD_MODULE(AppClass)                                                              \
    HEMRA_PLUGIN_EXPORT int GetDirect(void) { return 3; }                                      \
    HEMRA_PLUGIN_EXPORT int BeginUpload(int) { return 1; }                                     \
    HEMRA_PLUGIN_EXPORT int EndUpload(void) { return 1; }                                      \
    HEMRA_PLUGIN_EXPORT int BeginDownload(int) { return 1; }                                   \
    HEMRA_PLUGIN_EXPORT int EndDownload(void) { return 1; }                                    \
    HEMRA_PLUGIN_EXPORT int Upload(int testDataId, int showErrors)                             \
    { return TheApp().Upload(testDataId, showErrors); }                                   \
    HEMRA_PLUGIN_EXPORT int Download(int testDataId, int showErrors)                           \
    { return TheApp().Download(testDataId, showErrors); }
