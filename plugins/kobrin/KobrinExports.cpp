#include "plugins/UploadModule.h"
#include "plugins/kobrin/CKobrinApp.h"

#include "platform/PlugInModule.h"

// Manual batches only: no automatic upload, and no download behind the download exports.
HEMRA_UPLOAD_MODULE(Kobrin::CKobrinApp)

HEMRA_PLUGIN_EXPORT int GetDirect(void) { return NETDEVICE_UPLOAD; }
HEMRA_PLUGIN_EXPORT int EndDownload(void) { return NETDEVICE_UPLOAD; }
HEMRA_PLUGIN_EXPORT int BeginDownload(int) { return 1; }
HEMRA_PLUGIN_EXPORT int Download(int, int) { return 1; }

// A batch's failures show their own messages; the guard catches only what escapes them.
HEMRA_PLUGIN_EXPORT int BeginUpload(int flag)
{
    return PlugIn::Guarded(1, 0, [&] { return TheApp().BeginUpload(flag); });
}
HEMRA_PLUGIN_EXPORT int Upload(int testDataId, int flag)
{
    return PlugIn::Guarded(flag, 0, [&] { return TheApp().Upload(testDataId, flag); });
}
HEMRA_PLUGIN_EXPORT int EndUpload(void)
{
    return PlugIn::Guarded(1, 0, [&] { return TheApp().EndUpload(); });
}
