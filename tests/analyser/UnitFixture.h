#pragma once

#include "analyser/CDeviceCapillary.h"
#include "analyser/CDevicePump.h"
#include "analyser/CDeviceTest.h"
#include "sim/SimUnitDriver.h"
#include "sim/SimUnits.h"

#include <gtest/gtest.h>

// The four units on the simulated analyser, in process.
class UnitFixture : public testing::Test
{
protected:
    SimUnits sim;
    SimUnitDriver driver{sim};
    CDeviceDriver *slot = &driver;
    CDeviceTest test{&slot};
    CDeviceMotor motor{&slot};
    CDevicePump pump{&slot};
    CDeviceCapillary capillary{&slot};

    // The last request's characters after '>' and before the CRC.
    QByteArray lastPayload() const
    {
        const QByteArray f = sim.requests().constLast().frame;
        return f.mid(1, f.size() - 6);
    }
    int count(char unit, char command) const
    {
        int n = 0;
        for (const SimRequest &r : sim.requests())
            n += r.unit == unit && r.command == command;
        return n;
    }
};
