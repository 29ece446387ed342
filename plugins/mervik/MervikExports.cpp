#include "plugins/UploadModule.h"
#include "plugins/mervik/CMervikApp.h"

// Manual batches only: no begin or end step, no automatic upload, no download.
HEMRA_UPLOAD_MODULE(Mervik::CMervikApp)

HEMRA_PLUGIN_EXPORT int Upload(int testDataId, int flag)
{
    return PlugIn::Guarded(flag, 0, [&] { return TheApp().SendFrame(testDataId, flag); });
}
