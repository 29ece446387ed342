#include "plugins/jastel/CJastelApp.h"
#include "plugins/textexport/TextExportExports.h"

namespace Jastel {
namespace {

// The module's one application object: made when the library loads, gone when it unloads.
struct Module
{
    Module() { PlugIn::Guarded(0, 0, [this] { app.InitInstance(); return 1; }); }
    ~Module() { PlugIn::Guarded(0, 0, [this] { app.ExitInstance(); return 1; }); }
    CJastelApp app;
} theModule;

} // namespace
} // namespace Jastel

HEMRA_TEXT_EXPORT_EXPORTS(Jastel::theModule.app)
