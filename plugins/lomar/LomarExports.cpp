#include "plugins/UploadModule.h"
#include "plugins/lomar/CLomarApp.h"

// Manual upload batches only: no automatic upload, no begin or end step, no download.
HEMRA_UPLOAD_MODULE(Lomar::CLomarApp)

HEMRA_PLUGIN_EXPORT int Upload(int testDataId, int flag)
{
    return PlugIn::Guarded(flag, 0, [&] { return TheApp().UploadBindings(testDataId); });
}
