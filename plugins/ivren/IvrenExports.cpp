/*
 * Applies the shared text export macro to Ivren's application class.
 */
#include "plugins/ivren/CIvrenApp.h"
#include "plugins/textexport/TextExportExports.h"

HEMRA_TEXT_EXPORT_MODULE(Ivren, CIvrenApp)
