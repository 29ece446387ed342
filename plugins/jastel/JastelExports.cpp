/*
 * Applies the shared text export macro to Jastel's application class.
 */
#include "plugins/jastel/CJastelApp.h"
#include "plugins/textexport/TextExportExports.h"

HEMRA_TEXT_EXPORT_MODULE(Jastel, CJastelApp)
