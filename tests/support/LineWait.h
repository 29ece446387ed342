#pragma once

#include "brontil/base/CComm.h"

#include <chrono>

// Waits until the port's input queue holds at least count bytes: what a peer writes passes
// the kernel's line handoff first, which lags under load. False when the limit runs out.
inline bool WaitForQueued(CComm &port, quint32 count, int limitMs = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (port.GetBytesInQueue() < count) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Short steps: a byte landing between the count and the wait does not wake it.
        port.WaitEvent(10, EV_RXCHAR);
    }
    return true;
}
