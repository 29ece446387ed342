/*
 * Turns a failed command result into an exception that carries it.
 */
#include "analyser/CDeviceException.h"

void ThrowDeviceException(const CCommandResult &result) { throw CDeviceException(result); }

void ThrowIfFailed(const CCommandResult &result)
{
    if (result.Failed())
        ThrowDeviceException(result);
}
