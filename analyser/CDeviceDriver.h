#pragma once

#include "analyser/CCommandResult.h"

#include <QStringList>
#include <functional>

// The transport that carries one request frame to the analyser and brings back its reply.
class CDeviceDriver
{
public:
    virtual ~CDeviceDriver() = default;

    virtual bool EnumPorts(QStringList &names) = 0;
    virtual bool Open(const char *portName) = 0;
    virtual bool Close() = 0;
    // Sends length bytes of request and reads the reply into the buffer; replyLength (may be
    // null) gets the kept count. The code is the reply length, or a transport failure.
    virtual CCommandResult Transact(const char *request, int length, char *reply, int replySize,
                                    int *replyLength = nullptr) = 0;

    // The line went away (the device vanished or hung up) and the port was closed; it
    // stays closed, failing every exchange at once, until Reopen opens the port of the
    // last Open again. A Close ends that: the port is not reopened before the next Open.
    virtual bool IsLineLost() const { return false; }
    virtual bool Reopen() { return false; }
    // Called once each time the line is found lost, on the thread of that exchange.
    virtual void SetLineWatch(std::function<void()> lost) { (void)lost; }
};

// What a unit object's exchange does before the driver: with the simulated analyser
// nothing is sent and the result is 0; without a driver (not connected) it is
// NoDriverCode; otherwise the driver's own result.
CCommandResult TransactThrough(CDeviceDriver *driver, bool simulated, const char *request, int length,
                               char *reply, int replySize, int *replyLength = nullptr);
