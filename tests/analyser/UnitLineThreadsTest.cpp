// The units end to end: real transport on a pseudo-terminal, the simulated analyser on the
// far side.
#include "FakeCalibration.h"

#include "analyser/CDevicePump.h"
#include "analyser/CDeviceTest.h"
#include "analyser/CMervik.h"
#include "analyser/CParamTransfer.h"
#include "platform/Clock.h"
#include "sim/SimAnalyser.h"
#include "sim/SimUnits.h"

#include <gtest/gtest.h>

namespace {

class UnitLine : public testing::Test
{
protected:
    void SetUp() override
    {
        units.install(line);
        line.start();
        ASSERT_TRUE(mervik.Open(line.portPath().toUtf8().constData()));
    }
    // The line's thread answers through the units' handlers: it stops before the units
    // (declared after it) go.
    void TearDown() override { line.stop(); }

    SimAnalyser line{"AC"};
    SimUnits units{"AC"};
    CMervik mervik;
    CDeviceDriver *slot = &mervik;
    CDeviceTest test{&slot};
    CDevicePump pump{&slot};
    VirtualClock clock{0};
    ClockOverride useClock{clock};
};

} // namespace

TEST_F(UnitLine, CommandsAndWaitOverTheLine)
{
    QByteArray version;
    ASSERT_FALSE(test.ReadVersion(&version, true).Failed());
    EXPECT_EQ(version, "1.2.3");

    units.setStatusSequence('A', {1, 1, 1});
    EXPECT_EQ(test.WaitReady(100).nCode, 0);
    EXPECT_EQ(clock.tickMs(), 300u);

    test.SetTemperatureParam(-5);
    int setTemperature = 0;
    ASSERT_FALSE(test.ReadTemperatureParam(&setTemperature).Failed());
    EXPECT_EQ(setTemperature, -5);

    // A unit error travels as the status word with the unit's letter.
    units.setStatusSequence('C', {0x8005});
    EXPECT_EQ(pump.WaitReady(100).nCode, 0x438005);
}

TEST_F(UnitLine, BlocksWrittenVerifiedAndReadBack)
{
    units.setMemory('C', SimUnits::configuredImage('C'));
    FakeCalibration cali(patternBytes(12));
    test.TestParams().setCalibration(&cali);
    pump.PumpParams().sampleVolume = 640;
    // One write chunk goes unanswered once; the retry carries it.
    units.silence('C', 'C', 1);

    ASSERT_TRUE(CParamTransfer::WriteParamsToInstrument({&test, &pump}));
    EXPECT_EQ(units.memory('C').left(11), SimUnits::configuredImage('C').left(11));

    CDevicePump other(&slot);
    ASSERT_TRUE(CParamTransfer::LoadParamsFromInstrument({&other}));
    EXPECT_EQ(other.PumpParams().sampleVolume, 640);
    EXPECT_EQ(other.PumpParams().serialNumber(), "HM-C-00078");
}
