#include "plugins/LinkExports.h"
#include "plugins/harnet/CHarnetApp.h"

HEMRA_LINK_EXPORTS(Harnet::CHarnetApp)
