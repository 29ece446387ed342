/*
 * Drives the fixture's four unit objects against simulated units in the same process and checks
 * both directions of the exchange: the characters a command sends and the values its reply is
 * turned into. A test scripts the simulator first, with setReply, silence or setStatusSequence,
 * then makes the call, then looks at the result code, the outputs and the journal of requests. The
 * later tests cover failure codes, repeated tries and waiting, the last on a virtual clock. The
 * fixture is built anew for each test, so scripts and journal entries do not carry over.
 */
#include "UnitFixture.h"

#include "analyser/AnalyserFrame.h"
#include "analyser/CDeviceException.h"
#include "platform/Clock.h"

#include <cstring>
#include <functional>

namespace {

// ReadPoint hands over the shear value as the raw bits of a float in an int. Copying the bytes
// reinterprets them without breaking the aliasing rules: 0x42C80000 becomes 100.0.
float floatOf(int bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

} // namespace


using UnitCommand = UnitFixture;

// Every command is sent as its request table gives it.
TEST_F(UnitCommand, RequestsAreEncodedAsTheUnitsExpect)
{
    const quint8 bytes[] = {0x12, 0xAB};
    quint8 readBuffer[8];
    // In a request the first two numbers of a profile take four hex digits each and the third
    // takes two: {200, 1200, 40} becomes 00C8 04B0 28.
    const SpeedProfile x{200, 1200, 40}, yz{100, 600, 40};
    // Numbers travel as fixed-width upper-case hex, high digits first, with negatives in two's
    // complement: -5 is FFFB. Floats go as their IEEE bits, 1.0 being 3F800000.
    // SetTemperatureControl puts the offset ahead of the three gains and sends the offset alone
    // when its last argument is true. The shear rate goes in hundredths, truncated: 12.349 gives
    // 1234, which is 04D2. MoveTo sends all three positions, even for an axis outside its mask.
    const struct
    {
        // Each lambda has its own type; std::function lets them share one table.
        std::function<CCommandResult()> send;
        const char *payload;   // unit letter, command letter, parameters
    } cases[] = {
        {[&] { return test.ReadStatus(); }, "AB"},
        {[&] { return test.Reset(); }, "AE"},
        {[&] { return pump.Stop(); }, "CF"},
        {[&] { return test.SetCuttingDisc(true, 2000); }, "AG107D0"},
        {[&] { return test.StartTest(5); }, "AH1"},
        {[&] { return test.StartTest(0); }, "AH0"},
        {[&] { return test.SetTemperatureControl(1.0f, 0.5f, 0, -3, false); },
         "AJFFFD3F8000003F00000000000000"},
        {[&] { return test.SetTemperatureControl(1.0f, 0, 0, 12, true); }, "AJ000C"},
        {[&] { return test.SetTemperatureParam(-5); }, "AMFFFB"},
        {[&] { return test.ReadPoint(7, nullptr, nullptr); }, "AO0007"},
        {[&] { return test.SetShearRate(12.349f); }, "AS04D2"},
        {[&] { return motor.ReleaseMotors(true); }, "BG1"},
        {[&] { return motor.SetSpeeds(7, x, yz, yz); }, "BJ0700C804B028006402582800640258" "28"},
        {[&] { return motor.MoveTo(6, -1, 10, 20); }, "BL06FFFFFFFF0000000A00000014"},
        {[&] { return motor.SearchLevel(0, 4000); }, "BN0000000000000FA0"},
        {[&] { return motor.SetValves(0xFF); }, "BOFF"},
        {[&] { return motor.HomeAxes(7); }, "BR0007"},
        {[&] { return motor.SetSensorSensitivity(150); }, "BS0096"},
        {[&] { return pump.SetPumpValves(3, 5, 2, 1); }, "CP03121"},
        {[&] { return pump.HomeAxes(3); }, "CR0003"},
        {[&] { return test.WriteMemory(bytes, 2, 0x0123); }, "AC01230212AB"},
        {[&] { return motor.ReadMemory(readBuffer, 8, 11); }, "BD000B08"},
        {[&] { return capillary.StartMeasurement(); }, "DI"},
        {[&] { return capillary.CommandH(); }, "DH"},
        {[&] { return capillary.CommandL(); }, "DL"},
        // The reads carry no parameters.
        {[&] { return capillary.ReadVersion(nullptr, false); }, "DA"},
        {[&] { return test.ReadTestState(nullptr, nullptr); }, "AI"},
        {[&] { return test.ReadTemperatureControl(nullptr, nullptr, nullptr, nullptr); }, "AK"},
        {[&] { return test.ReadTemperature(nullptr, nullptr); }, "AL"},
        {[&] { return test.ReadTemperatureParam(nullptr); }, "AN"},
        {[&] { return test.ReadOverflow(nullptr); }, "AP"},
        {[&] { return test.ReadShearRate(nullptr); }, "AR"},
        {[&] { return motor.ReadLiquidSensors(nullptr); }, "BH"},
        {[&] { return motor.ReadLastSteps(nullptr, nullptr, nullptr); }, "BI"},
        {[&] { return motor.ReadSpeeds(nullptr, nullptr, nullptr); }, "BK"},
        {[&] { return motor.ReadPosition(nullptr, nullptr, nullptr); }, "BM"},
        {[&] { return motor.ReadSensor(nullptr, nullptr); }, "BS"},
        {[&] { return pump.ReadPumpStatus(nullptr); }, "CQ"},
        {[&] { return capillary.ReadMeasurement(nullptr); }, "DG"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.payload);
        // The reads are called with null outputs and must still succeed.
        EXPECT_FALSE(c.send().Failed());
        EXPECT_EQ(lastPayload(), QByteArray(c.payload));
    }
    // A request without parameters is 8 bytes: '>', unit, command, CRC, CR.
    test.ReadStatus();
    const QByteArray status = sim.requests().constLast().frame;
    // One character for '>', two for the letters, four for the CRC and one for CR. lastPayload()
    // relies on this frame: it drops the first character and the last five, so 8 - 6 leaves the
    // two letters.
    EXPECT_EQ(status.size(), 8);
    EXPECT_TRUE(sim.requests().constLast().crcOk);
}

// setReply takes only the characters that follow the letters. The replies are chosen to show the
// width, sign and scale of each field.
TEST_F(UnitCommand, RepliesAreDecoded)
{
    sim.setReply('A', 'R', "04D2");
    float rate = 0;
    EXPECT_FALSE(test.ReadShearRate(&rate).Failed());
    EXPECT_FLOAT_EQ(rate, 12.34f);

    // A signed 16-bit field: 0xFFFB is 65531, and 65531 - 65536 gives -5.
    sim.setReply('A', 'N', "FFFB");
    int setTemperature = 0;
    test.ReadTemperatureParam(&setTemperature);
    EXPECT_EQ(setTemperature, -5);

    // The time count is unsigned: 0xFFFFFFFF at 8 MHz is about 536.87 s.
    sim.setReply('A', 'O', "42C80000FFFFFFFF");
    int shear = 0;
    float time = 0;
    test.ReadPoint(1, &shear, &time);
    EXPECT_FLOAT_EQ(floatOf(shear), 100.0f);
    EXPECT_NEAR(time, 536.87, 0.01);

    // Two digits of state are followed by four of value.
    sim.setReply('A', 'I', "040123");
    int state = 0, value = 0;
    EXPECT_FALSE(test.ReadTestState(&state, &value).Failed());
    EXPECT_EQ(state, 4);
    EXPECT_EQ(value, 0x123);

    sim.setReply('A', 'L', "FF9C0170");
    int t1 = 0, t2 = 0;
    test.ReadTemperature(&t1, &t2);
    EXPECT_EQ(t1, -100);
    EXPECT_EQ(t2, 368);

    sim.setReply('B', 'S', "FFFE0010");
    int a = 0, b = 0;
    motor.ReadSensor(&a, &b);
    EXPECT_EQ(a, -2);
    EXPECT_EQ(b, 16);

    // This field is unsigned, so FFFF reads as 65535, whereas the motor's sensor fields above are
    // signed.
    sim.setReply('D', 'G', "FFFF");
    float reading = 0;
    capillary.ReadMeasurement(&reading);
    EXPECT_EQ(reading, 65535.0f);

    sim.setReply('A', 'P', "0001");
    int overflow = 0;
    test.ReadOverflow(&overflow);
    EXPECT_EQ(overflow, 1);

    // The number is passed on as it came, not reduced to 0 or 1.
    sim.setReply('C', 'Q', "05");
    int busy = 0;
    pump.ReadPumpStatus(&busy);
    EXPECT_EQ(busy, 5);

    // No reply is scripted from here on; the expected numbers are the simulator's own.
    int x = 0, y = 0, z = 0;
    motor.ReadLastSteps(&x, &y, &z);
    EXPECT_EQ(QList<int>({x, y, z}), QList<int>({100, 200, 300}));
    int bits = 0;
    motor.ReadLiquidSensors(&bits);
    EXPECT_EQ(bits, 5);
}

// What a unit was told, it gives back: the set and read commands meet in the unit.
TEST_F(UnitCommand, SettingsComeBackFromTheUnit)
{
    test.SetTemperatureControl(1.5f, 0.25f, 4.0f, -7, false);
    float kp = 0, ki = 0, kd = 0;
    int offset = 0;
    ASSERT_FALSE(test.ReadTemperatureControl(&kp, &ki, &kd, &offset).Failed());
    EXPECT_EQ(offset, -7);
    EXPECT_FLOAT_EQ(kp, 1.5f);
    EXPECT_FLOAT_EQ(ki, 0.25f);
    EXPECT_FLOAT_EQ(kd, 4.0f);

    test.SetShearRate(50.0f);
    float rate = 0;
    test.ReadShearRate(&rate);
    EXPECT_FLOAT_EQ(rate, 50.0f);

    // All nine numbers differ, so a swapped axis or field would show.
    const SpeedProfile x{220, 1300, 45}, y{110, 650, 41}, z{120, 610, 42};
    pump.SetSpeeds(7, x, y, z);
    SpeedProfile rx, ry, rz;
    ASSERT_FALSE(pump.ReadSpeeds(&rx, &ry, &rz).Failed());
    EXPECT_EQ(rx, x);
    EXPECT_EQ(ry, y);
    EXPECT_EQ(rz, z);

    // Axes outside the mask keep their place.
    motor.MoveTo(7, 5, 6, 7);
    // Mask 6 is binary 110, y and z. The -1 for x is sent too, but the unit must keep 5.
    motor.MoveTo(6, -1, -20, 30);
    int px = 0, py = 0, pz = 0;
    motor.ReadPosition(&px, &py, &pz);
    EXPECT_EQ(QList<int>({px, py, pz}), QList<int>({5, -20, 30}));
}

TEST_F(UnitCommand, ShortAndFailedRepliesLeaveOutputsUntouched)
{
    // A 9-byte reply to 'I' fails with the unit's bad-frame code.
    sim.setReply('A', 'I', "4");
    int state = -1, value = -1;
    // A transport failure has the top bit set, the unit's letter in bits 16 to 23 and the kind of
    // failure in the low word. 'A' is 0x41 and 2 is a bad frame, hence 0x80410002; a time-out ends
    // in 1.
    EXPECT_EQ(test.ReadTestState(&state, &value).nCode, int(0x80410002));
    EXPECT_EQ(state, -1);

    // 'L' without temperatures succeeds and writes nothing.
    sim.setReply('A', 'L', "");
    int t1 = -1;
    EXPECT_FALSE(test.ReadTemperature(&t1, nullptr).Failed());
    EXPECT_EQ(t1, -1);

    // A silent capillary unit: time-out with its letter, the caller's value kept.
    sim.silence('D', 'G', 1);
    float reading = 3.5f;
    EXPECT_EQ(capillary.ReadMeasurement(&reading).nCode, int(0x80440001));
    EXPECT_EQ(reading, 3.5f);

    // A memory reply with fewer bytes than asked for is a bad frame, not a block.
    sim.setReply('B', 'D', "0102");
    quint8 data[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(motor.ReadMemory(data, 8, 0).nCode, int(0x80420002));
    // Two good bytes did arrive, but the length is checked before anything is copied to the
    // caller.
    EXPECT_EQ(data[0], 9);
}

TEST_F(UnitCommand, VersionIsKeptAndParsed)
{
    // A two-digit middle part shows that the parts are split at the dots and read as whole
    // numbers.
    sim.setVersion('B', "2.10.7");
    QByteArray text;
    ASSERT_FALSE(motor.ReadVersion(&text, true).Failed());
    EXPECT_EQ(text, "2.10.7");
    EXPECT_EQ(motor.GetVersion(), "2.10.7");
    EXPECT_EQ(motor.VersionMinor(), 10u);
    EXPECT_EQ(motor.VersionBuild(), 7u);

    // A reply without text fails without a unit letter and keeps what was kept.
    sim.setVersion('B', "");
    EXPECT_EQ(motor.ReadVersion(&text, true).nCode, int(0x80000002));
    EXPECT_EQ(motor.GetVersion(), "2.10.7");
}

TEST_F(UnitCommand, StatusWithBit15IsAUnitError)
{
    sim.setReply('B', 'B', "8107");
    // Bit 15 of 0x8107 is set, so the letter 'B' (0x42) is placed above the word, giving 0x428107.
    // The top bit stays clear, which keeps unit errors positive and apart from transport failures.
    // A word without bit 15, such as 0001, is returned unchanged.
    EXPECT_EQ(motor.ReadStatus().nCode, 0x428107);
    sim.setReply('C', 'B', "0001");
    EXPECT_EQ(pump.ReadStatus().nCode, 1);
}

TEST_F(UnitCommand, TenTriesThenTheException)
{
    // Nine tries go unanswered and the tenth succeeds; the call then returns 8, not 0, so callers
    // cannot take a non-zero code as failure here.
    sim.silence('A', 'E', 9);
    EXPECT_EQ(CDeviceDesc::RepeatOrThrow([&] { return test.Reset(); }).nCode, 8);
    EXPECT_EQ(count('A', 'E'), 10);

    // Otherwise the second count would include the first ten requests and come to 20.
    sim.clearJournal();
    sim.silence('A', 'E', 10);
    try {
        CDeviceDesc::RepeatOrThrow([&] { return test.Reset(); });
        FAIL() << "no exception";
    } catch (const CDeviceException &e) {
        EXPECT_EQ(e.GetResult().nCode, int(0x80410001));
    }
    EXPECT_EQ(count('A', 'E'), 10);
}

TEST_F(UnitCommand, WithoutDriverOrSimulated)
{
    // The units hold the address of this pointer, not the driver itself, so changing it takes
    // effect on the next command.
    slot = nullptr;
    EXPECT_EQ(pump.Reset().nCode, int(0x80000004));
    slot = &driver;
    pump.SetSimulated(true);
    EXPECT_EQ(pump.Reset().nCode, 0);
    // The driver was back in place for the second Reset, so it is the simulated flag that kept the
    // command from it.
    EXPECT_EQ(driver.exchanges(), 0);
}

// WaitReady polls on the platform clock: busy sleeps, other statuses ask again at once,
// transport failures are tolerated four times in a row.
TEST_F(UnitCommand, WaitReady)
{
    // Sleeping on this clock only moves its tick count, so the waits take no real time. The
    // override is declared after the clock and is therefore destroyed first.
    VirtualClock clock(0);
    ClockOverride use(clock);
    int sleeps = 0;
    clock.setSleepHook([&](quint32) { ++sleeps; });

    // Two busy answers, then ready once the sequence is used up: two sleeps of 100 ms make 200.
    sim.setStatusSequence('A', {1, 1});
    EXPECT_EQ(test.WaitReady(100).nCode, 0);
    EXPECT_EQ(sleeps, 2);
    EXPECT_EQ(clock.tickMs(), 200u);

    sleeps = 0;
    sim.setStatusSequence('A', {2, 2, 2});
    EXPECT_EQ(test.WaitReady(100).nCode, 0);
    EXPECT_EQ(sleeps, 0);

    sim.silence('A', 'B', 4);
    EXPECT_EQ(test.WaitReady(100).nCode, 0);
    sim.silence('A', 'B', 5);
    EXPECT_EQ(test.WaitReady(100).nCode, int(0x80410001));

    sim.silence('A', 'B', 0);
    // A busy answer is slept through, then the unit error ends the wait at once.
    sim.setStatusSequence('B', {1, 0x8003});
    EXPECT_EQ(motor.WaitReady(100).nCode, 0x428003);
}

// A unit that stays busy is asked again after every sleep until it comes ready.
TEST_F(UnitCommand, WaitReadyOnAUnitThatStaysBusy)
{
    VirtualClock clock(0);
    ClockOverride use(clock);
    // 600 busy answers cost 600 sleeps of 100 ms, 60000 in all, and the ready answer is request
    // 601.
    sim.setStatusSequence('C', QList<int>(600, 1));
    EXPECT_EQ(pump.WaitReady(100).nCode, 0);
    EXPECT_EQ(clock.tickMs(), 60000u);
    EXPECT_EQ(count('C', 'B'), 601);
}
