#pragma once

#include "analyser/CDeviceDriver.h"

class SimUnits;

// The simulated units in process: a transport that hands each request straight to
// SimUnits and its reply back, judged as the serial transport judges it. A silent unit is
// an immediate time-out, so retries cost no time.
class SimUnitDriver : public CDeviceDriver
{
public:
    explicit SimUnitDriver(SimUnits &units) : m_units(units) {}

    bool EnumPorts(QStringList &names) override;
    bool Open(const char *) override { return true; }
    bool Close() override { return true; }
    CCommandResult Transact(const char *request, int length, char *reply, int replySize,
                            int *replyLength = nullptr) override;

    int exchanges() const { return m_exchanges; }

private:
    SimUnits &m_units;
    int m_exchanges = 0;
};
