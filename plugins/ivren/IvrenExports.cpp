#include "plugins/ivren/CIvrenApp.h"
#include "plugins/textexport/TextExportExports.h"

namespace Ivren {
namespace {

// The module's one application object: made when the library loads, gone when it unloads.
struct Module
{
    Module() { PlugIn::Guarded(0, 0, [this] { app.InitInstance(); return 1; }); }
    ~Module() { PlugIn::Guarded(0, 0, [this] { app.ExitInstance(); return 1; }); }
    CIvrenApp app;
} theModule;

} // namespace
} // namespace Ivren

HEMRA_TEXT_EXPORT_EXPORTS(Ivren::theModule.app)
