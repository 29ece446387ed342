// "/Sim" units: nothing is sent, and what a read reports is the unit's default or the value
// last written to it, never bytes of the request decoded as a reply.
#include "BusFixture.h"

#include "analyser/CDeviceCapillary.h"
#include "analyser/CDeviceMotor.h"
#include "analyser/CDevicePump.h"
#include "analyser/CDeviceTest.h"

using SimulatedUnits = BusFixture;

namespace {
// Preset for the integer outputs. A read that reports success without writing its output leaves
// this value behind, and the comparison with zero or the default then fails.
constexpr int Unset = -7777;
}

// Every read of a fresh simulated analyser gives the block's default, or zero.
TEST_F(SimulatedUnits, ReadsGiveTheDefaults)
{
    options.bSim = true;
    auto cmd = connected("BexanPlus");
    CDeviceTest &test = *cmd->TestUnit();
    const CTestParams defaults;

    float kp = -1, ki = -1, kd = -1;
    int zeroOffset = Unset, setTemperature = Unset, t1 = Unset, t2 = Unset, state = Unset, value = Unset;
    EXPECT_FALSE(test.ReadTemperatureControl(&kp, &ki, &kd, &zeroOffset).Failed());
    EXPECT_EQ(kp, defaults.kp);
    EXPECT_EQ(ki, defaults.ki);
    EXPECT_EQ(kd, defaults.kd);
    EXPECT_EQ(zeroOffset, defaults.zeroOffset);
    EXPECT_FALSE(test.ReadTemperatureParam(&setTemperature).Failed());
    EXPECT_EQ(setTemperature, defaults.setTemperature);
    // Both temperatures read as the set temperature, so a simulated unit looks as if it had
    // already reached its target.
    EXPECT_FALSE(test.ReadTemperature(&t1, &t2).Failed());
    EXPECT_EQ(t1, defaults.setTemperature);
    EXPECT_EQ(t2, defaults.setTemperature);
    EXPECT_FALSE(test.ReadTestState(&state, &value).Failed());
    EXPECT_EQ(state, 0);
    EXPECT_EQ(value, 0);
    int shearBits = Unset, overflow = Unset;
    float time = -1, rate = -1;
    EXPECT_FALSE(test.ReadPoint(0, &shearBits, &time).Failed());
    EXPECT_EQ(shearBits, 0);
    EXPECT_EQ(time, 0.0f);
    EXPECT_FALSE(test.ReadOverflow(&overflow).Failed());
    EXPECT_EQ(overflow, 0);
    EXPECT_FALSE(test.ReadShearRate(&rate).Failed());
    EXPECT_EQ(rate, 0.0f);
    EXPECT_EQ(test.ReadStatus().nCode, 0);

    // The pump unit is also a CDeviceMotor, so one loop covers the motor reads of both. The casts
    // give the braced list a single element type, without which its type could not be deduced.
    for (CDeviceMotor *unit : {static_cast<CDeviceMotor *>(cmd->MotorUnit()), static_cast<CDeviceMotor *>(cmd->PumpUnit())}) {
        SCOPED_TRACE(char(unit->GetAddress()));
        int bits = Unset, x = Unset, y = Unset, z = Unset, a = Unset, b = Unset;
        EXPECT_FALSE(unit->ReadLiquidSensors(&bits).Failed());
        EXPECT_EQ(bits, 0);
        EXPECT_FALSE(unit->ReadPosition(&x, &y, &z).Failed());
        EXPECT_EQ(QList<int>({x, y, z}), QList<int>({0, 0, 0}));
        // ReadPosition has just left zeros here. Without this preset, ReadLastSteps could write
        // nothing and still pass.
        x = y = z = Unset;
        EXPECT_FALSE(unit->ReadLastSteps(&x, &y, &z).Failed());
        EXPECT_EQ(QList<int>({x, y, z}), QList<int>({0, 0, 0}));
        int v[9];
        std::fill(std::begin(v), std::end(v), Unset);
        EXPECT_FALSE(unit->ReadSpeedProfiles(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]).Failed());
        for (int i : v)
            EXPECT_EQ(i, 0);
        EXPECT_FALSE(unit->ReadSensor(&a, &b).Failed());
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 0);
    }
    int busy = Unset;
    EXPECT_FALSE(cmd->PumpUnit()->ReadPumpStatus(&busy).Failed());
    EXPECT_EQ(busy, 0);
    float reading = -1;
    EXPECT_FALSE(cmd->CapillaryUnit()->ReadMeasurement(&reading).Failed());
    EXPECT_EQ(reading, 0.0f);
    quint8 memory[8];
    // A non-zero fill, so the comparison with eight zero bytes shows that ReadMemory wrote the
    // whole buffer.
    std::fill(std::begin(memory), std::end(memory), quint8(0xA5));
    EXPECT_FALSE(test.ReadMemory(memory, 8, 0x0010).Failed());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(memory), 8), QByteArray(8, '\0'));
    // Checked last so that it covers every read above.
    EXPECT_TRUE(sim.requests().isEmpty());
}

// What was written to a simulated unit is what it reads back.
TEST_F(SimulatedUnits, ReadsGiveWhatWasWritten)
{
    options.bSim = true;
    auto cmd = connected("BexanPlus");
    CDeviceTest &test = *cmd->TestUnit();
    ASSERT_FALSE(test.SetTemperatureControl(1.5f, 0.25f, -3.0f, -12, false).Failed());
    ASSERT_FALSE(test.SetTemperatureParam(381).Failed());
    ASSERT_FALSE(test.SetShearRate(12.5f).Failed());
    // The offset alone keeps the PID.
    ASSERT_FALSE(test.SetTemperatureControl(0, 0, 0, 7, true).Failed());
    float kp = 0, ki = 0, kd = 0, rate = 0;
    int zeroOffset = 0, setTemperature = 0, t1 = 0;
    ASSERT_FALSE(test.ReadTemperatureControl(&kp, &ki, &kd, &zeroOffset).Failed());
    // The second SetTemperatureControl passed zeros with its last argument true. The gains of the
    // first call must survive that, while the offset goes from -12 to 7.
    EXPECT_EQ(kp, 1.5f);
    EXPECT_EQ(ki, 0.25f);
    EXPECT_EQ(kd, -3.0f);
    EXPECT_EQ(zeroOffset, 7);
    ASSERT_FALSE(test.ReadTemperatureParam(&setTemperature).Failed());
    EXPECT_EQ(setTemperature, 381);
    // Either output may be null; the other is still written.
    ASSERT_FALSE(test.ReadTemperature(&t1, nullptr).Failed());
    EXPECT_EQ(t1, 381);
    ASSERT_FALSE(test.ReadShearRate(&rate).Failed());
    EXPECT_EQ(rate, 12.5f);

    CDeviceMotor &motor = *cmd->MotorUnit();
    // The first argument is an axis mask with bit 0 for x, bit 1 for y and bit 2 for z. 5 is
    // binary 101, so x and z move and the 99 given for y is ignored.
    ASSERT_FALSE(motor.MoveTo(5, 1200, 99, -300).Failed());
    // Mask 2 selects y alone. The nine numbers are minimum, maximum and step for x, y and z in
    // turn, so only 400, 5000 and 6 are stored and the maximum of x stays 0.
    ASSERT_FALSE(motor.SetSpeedProfiles(2, 1, 2, 3, 400, 5000, 6, 7, 8, 9).Failed());
    int x = 0, y = 0, z = 0;
    ASSERT_FALSE(motor.ReadPosition(&x, &y, &z).Failed());
    EXPECT_EQ(QList<int>({x, y, z}), QList<int>({1200, 0, -300}));
    // Mask 1 homes x alone: x returns to 0 and z keeps -300.
    ASSERT_FALSE(motor.HomeAxes(1).Failed());
    ASSERT_FALSE(motor.ReadPosition(&x, &y, &z).Failed());
    EXPECT_EQ(QList<int>({x, y, z}), QList<int>({0, 0, -300}));
    SpeedProfile sx, sy, sz;
    ASSERT_FALSE(motor.ReadSpeeds(&sx, &sy, &sz).Failed());
    EXPECT_EQ(sx.maximum, 0);
    EXPECT_EQ(sy.minimum, 400);
    EXPECT_EQ(sy.maximum, 5000);
    EXPECT_EQ(sy.step, 6);

    // A block written to the unit's memory loads back from it.
    test.TestParams().setTemperature = 365;
    // This is 2 to the power 22, which a float holds exactly, so the value can be compared with
    // EXPECT_EQ after the round trip.
    test.TestParams().clockFrequency = 4194304.0f;
    ASSERT_TRUE(cmd->SaveParamsToStream(nullptr));
    // Without the reset, the checks below would pass on the values assigned above even if the load
    // did nothing.
    test.TestParams().reset();
    ASSERT_TRUE(cmd->LoadParamsFromStream(nullptr));
    EXPECT_EQ(test.TestParams().setTemperature, 365);
    EXPECT_EQ(test.TestParams().clockFrequency, 4194304.0f);
    EXPECT_TRUE(sim.requests().isEmpty());
}
