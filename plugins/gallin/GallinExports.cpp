/*
 * Applies the shared link export macro to Gallin's application class.
 */
#include "plugins/LinkExports.h"
#include "plugins/gallin/CGallinApp.h"

HEMRA_LINK_EXPORTS(Gallin::CGallinApp)
