/*
 * Decides whether an exchange reaches the transport; the simulation test comes first, so a
 * simulated unit succeeds even without a driver.
 */
#include "analyser/CDeviceDriver.h"

CCommandResult TransactThrough(CDeviceDriver *driver, bool simulated, const char *request, int length,
                               char *reply, int replySize, int *replyLength)
{
    if (simulated)
        return CCommandResult(0);
    if (!driver)
        return CCommandResult(NoDriverCode);
    return driver->Transact(request, length, reply, replySize, replyLength);
}
