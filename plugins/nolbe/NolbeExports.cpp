#include "plugins/UploadModule.h"
#include "plugins/nolbe/CNolbeApp.h"

// Upload only, automatic when asked: no begin or end step, no download.
HEMRA_UPLOAD_MODULE(Nolbe::CNolbeApp)

HEMRA_PLUGIN_EXPORT int AutoUpdate(void) { return TheApp().AutoUpdate(); }
HEMRA_PLUGIN_EXPORT int Upload(int testDataId, int flag)
{
    return PlugIn::Guarded(flag, 0, [&] { return TheApp().UploadToTarget(testDataId); });
}
