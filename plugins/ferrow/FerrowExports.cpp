#include "plugins/LinkExports.h"
#include "plugins/ferrow/CFerrowApp.h"

HEMRA_LINK_EXPORTS(Ferrow::CFerrowApp)
