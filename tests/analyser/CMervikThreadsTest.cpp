#include "analyser/AnalyserFrame.h"
#include "analyser/CDeviceMotor.h"
#include "analyser/CMervik.h"
#include "analyser/CUserException.h"
#include "analyser/ReplyAssembler.h"
#include "brontil/base/CComm.h"
#include "platform/Clock.h"
#include "sim/SimAnalyser.h"
#include "sim/SimUnits.h"
#include "support/LineWait.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

using Fault = SimAnalyser::Fault;

class CMervikTest : public testing::Test
{
protected:
    void SetUp() override
    {
        sim.start();
        ASSERT_TRUE(driver.Open(sim.portPath().toUtf8().constData()));
    }
    // Handlers may use a test's locals: the line's thread ends with the test.
    void TearDown() override { sim.stop(); }

    // One exchange the way the unit objects make it: the request's buffer takes the reply.
    CCommandResult exchange(char unit, char command, int *replyLength = nullptr)
    {
        const int length = FormatFrame(buffer, unit, "%c", command);
        return driver.Transact(buffer, length, buffer, FrameBufferSize, replyLength);
    }

    SimAnalyser sim {"AB"};
    CComm *port = new CComm;   // owned by the driver; lets a test look at the line
    CMervik driver {std::unique_ptr<CComm>(port)};
    char buffer[FrameBufferSize] = {};
};

} // namespace

TEST_F(CMervikTest, ExchangeReturnsTheReplyLengthAndBothFrames)
{
    sim.setHandler('A', 'B', [](const SimRequest &) { return std::optional<QByteArray>("8001"); });
    int replyLength = -1;
    const CCommandResult result = exchange('A', 'B', &replyLength);
    const QByteArray expected = SimAnalyser::buildFrame('A', 'B', "8001");
    EXPECT_EQ(result.nCode, expected.size());
    EXPECT_EQ(replyLength, expected.size());
    EXPECT_EQ(QByteArray(buffer), expected);   // NUL-terminated after the CR
    EXPECT_EQ(result.strSent, ">AB4443\r");
    EXPECT_EQ(result.strReceived, expected);

    const QList<SimRequest> journal = sim.journal();
    ASSERT_EQ(journal.size(), 1);
    EXPECT_TRUE(journal[0].crcOk);
    EXPECT_EQ(journal[0].unit, 'A');
    EXPECT_EQ(journal[0].command, 'B');
}

TEST_F(CMervikTest, RepliesAreJudgedByTheAcceptanceRules)
{
    const int ok = SimAnalyser::buildFrame('B', 'B').size();
    const int timeout = TransportCode(TransportTimeout, 'B');
    const int bad = TransportCode(TransportBadFrame, 'B');
    struct Case { Fault fault; int amount; int expected; const char *why; };
    const Case cases[] = {
        {Fault::None, 0, ok, "clean reply"},
        {Fault::Silence, 0, timeout, "silence"},
        {Fault::WrongCrc, 0, bad, "wrong CRC"},
        {Fault::LowerCaseCrc, 0, ok, "lower-case CRC digits"},
        {Fault::ShortReply, 0, bad, "short reply"},
        {Fault::NoCr, 0, timeout, "missing CR"},
        {Fault::NoiseBefore, 49, ok, "49 noise bytes"},
        {Fault::NoiseBefore, 50, bad, "50 noise bytes: '>' is the 51st"},
        {Fault::FalseStart, 0, ok, "a second '>' restarts the frame"},
        {Fault::SplitReply, 3, ok, "reply in two parts"},
        {Fault::OtherUnit, 0, bad, "reply for another unit"},
        {Fault::OtherCommand, 0, bad, "reply to another command"},
    };
    for (const Case &c : cases) {
        sim.setFault(c.fault, 1, c.amount);
        const CCommandResult result = exchange('B', 'B');
        EXPECT_EQ(result.nCode, c.expected) << c.why;
        if (c.fault == Fault::Silence) {
            EXPECT_TRUE(result.strReceived.isEmpty());
        }
        if (c.fault == Fault::FalseStart) {
            EXPECT_EQ(result.strReceived.count('>'), 2);
        }
        if (c.fault == Fault::NoiseBefore) {
            // Every byte read is kept in the text, up to the one that ended the exchange.
            EXPECT_EQ(result.strReceived.size(), c.expected == ok ? c.amount + ok : ReplyAssembler::MaxNoiseBytes + 1);
        }
    }
}

TEST_F(CMervikTest, AbsentUnitTimesOutWithItsLetter)
{
    const CCommandResult result = exchange('C', 'B');
    EXPECT_EQ(result.nCode, int(0x80430001u));
    EXPECT_TRUE(result.strReceived.isEmpty());
}

TEST_F(CMervikTest, ReplyFillingTheBufferWithoutCrIsABadFrame)
{
    sim.setHandler('A', 'A', [](const SimRequest &) { return std::optional<QByteArray>(QByteArray(120, '1')); });
    int replyLength = 0;
    EXPECT_EQ(exchange('A', 'A', &replyLength).nCode, TransportCode(TransportBadFrame, 'A'));
    EXPECT_EQ(replyLength, FrameBufferSize);
}

TEST_F(CMervikTest, LateReplyTimesOutAndIsDiscardedByTheNextExchange)
{
    int calls = 0;
    sim.setHandler('A', 'B', [&](const SimRequest &) { return std::optional<QByteArray>(QByteArray::number(++calls)); });
    sim.setFault(Fault::LateReply, 1);
    EXPECT_EQ(exchange('A', 'B').nCode, TransportCode(TransportTimeout, 'A'));
    ASSERT_TRUE(sim.releaseLate());
    // The whole stale reply must be in the line's input queue before the next exchange.
    const qsizetype stale = SimAnalyser::buildFrame('A', 'B', "1").size();
    ASSERT_TRUE(WaitForQueued(*port, quint32(stale)));
    const CCommandResult next = exchange('A', 'B');
    EXPECT_EQ(next.strReceived, SimAnalyser::buildFrame('A', 'B', "2"));
}

TEST_F(CMervikTest, PeerThatNeverCompletesAFrameCannotHoldTheLine)
{
    // Every '>' restarts the frame, so neither the noise nor the buffer limit ends this.
    sim.setFault(Fault::Flood, 1, 4 * ReplyAssembler::MaxExchangeBytes);
    const CCommandResult flooded = exchange('A', 'B');
    EXPECT_EQ(flooded.nCode, TransportCode(TransportTimeout, 'A'));
    EXPECT_EQ(flooded.strReceived.size(), CMervik::MaxReceivedText);

    // A slow trickle ends on the exchange's time limit (virtual time moves per byte sent).
    VirtualClock clock;
    ClockOverride use(clock);
    sim.setByteHook([&] { clock.advance(100); });
    sim.setFault(Fault::Trickle, 1, 200);
    const CCommandResult trickled = exchange('A', 'B');
    EXPECT_EQ(trickled.nCode, TransportCode(TransportTimeout, 'A'));
    EXPECT_LT(trickled.strReceived.size(), 100) << "ended by time, not by the byte limit";
    // The simulator may still be trickling and moving the clock: let it finish before the
    // clock goes out of scope.
    sim.stop();
}

TEST_F(CMervikTest, TransportFailuresOfTheLine)
{
    int lost = 0;
    driver.SetLineWatch([&] { ++lost; });
    // The analyser goes away: the write fails, the line counts as lost (once) and the port
    // is closed.
    sim.hangUp();
    EXPECT_EQ(exchange('A', 'B').nCode, TransportCode(TransportWriteFailed, 'A'));
    EXPECT_TRUE(driver.IsLineLost());
    EXPECT_EQ(lost, 1);
    // A closed port is a line error, not the shut-down's exception; nothing is written.
    const CCommandResult closed = exchange('A', 'B');
    EXPECT_EQ(closed.nCode, TransportCode(TransportWriteFailed, 'A'));
    EXPECT_EQ(lost, 1);
    // The device is still gone: it does not open again.
    EXPECT_FALSE(driver.Reopen());
    EXPECT_TRUE(driver.Close());
    EXPECT_EQ(exchange('A', 'B').nCode, TransportCode(TransportWriteFailed, 'A'));
    CMervik never;
    EXPECT_EQ(never.Transact(">AB4443\r", 8, buffer, FrameBufferSize).nCode, TransportCode(TransportWriteFailed, 'A'));
    EXPECT_FALSE(never.IsLineLost());
}

// The adapter is pulled and plugged in again at the same path: the lost line is closed and
// told once, nothing is written while it is away, and Reopen takes the same path again.
TEST_F(CMervikTest, LostLineReopensAtTheSamePath)
{
    ASSERT_TRUE(driver.Open(sim.stablePath().toUtf8().constData()));
    int lost = 0;
    driver.SetLineWatch([&] { ++lost; });
    EXPECT_FALSE(exchange('A', 'B').Failed());

    sim.unplug();
    EXPECT_TRUE(exchange('A', 'B').Failed());
    EXPECT_TRUE(driver.IsLineLost());
    EXPECT_FALSE(port->IsOpen());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(exchange('A', 'B').nCode, TransportCode(TransportWriteFailed, 'A'));
    EXPECT_FALSE(driver.Reopen());
    EXPECT_EQ(lost, 1);

    sim.replug();
    ASSERT_TRUE(driver.Reopen());
    EXPECT_FALSE(driver.IsLineLost());
    EXPECT_EQ(port->GetDevicePath(), sim.stablePath());
    EXPECT_FALSE(exchange('A', 'B').Failed());
    // Only the exchanges on an open line reached the analyser: before and after.
    EXPECT_EQ(sim.journal().size(), 2);

    // A Close on purpose is no loss: the port is not reopened.
    EXPECT_TRUE(driver.Close());
    EXPECT_FALSE(driver.Reopen());
    EXPECT_EQ(lost, 1);
}

TEST_F(CMervikTest, SimulatedAnalyserSwitchAndMissingDriver)
{
    std::memcpy(buffer, "untouched", 10);
    const CCommandResult simulated = TransactThrough(&driver, true, ">AB4443\r", 8, buffer, FrameBufferSize);
    EXPECT_EQ(simulated.nCode, 0);
    EXPECT_TRUE(simulated.strSent.isEmpty());
    EXPECT_TRUE(simulated.strReceived.isEmpty());
    EXPECT_STREQ(buffer, "untouched");

    const CCommandResult none = TransactThrough(nullptr, false, ">AB4443\r", 8, buffer, FrameBufferSize);
    EXPECT_EQ(none.nCode, int(0x80000004u));

    // Only the real exchange reaches the analyser.
    EXPECT_EQ(TransactThrough(&driver, false, ">AB4443\r", 8, buffer, FrameBufferSize).nCode, 8);
    EXPECT_EQ(sim.journal().size(), 1);
}

TEST_F(CMervikTest, ExchangesOfSeveralThreadsNeverInterleave)
{
    sim.setHandler('A', 'E', [](const SimRequest &) { return std::optional<QByteArray>("0123456789ABCDEF"); });
    sim.setHandler('B', 'F', [](const SimRequest &) { return std::optional<QByteArray>("FEDCBA9876543210"); });
    std::atomic<int> failures {0};
    auto worker = [&](char unit, char command) {
        char own[FrameBufferSize];
        for (int i = 0; i < 50; ++i) {
            const int length = FormatFrame(own, unit, "%c", command);
            if (driver.Transact(own, length, own, FrameBufferSize).Failed())
                ++failures;
        }
    };
    std::thread a(worker, 'A', 'E');
    std::thread b(worker, 'B', 'F');
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(sim.journal().size(), 100);
}

// Memory reads of every chunk size from addresses all over a unit's memory, with a fault
// on one reply in seven: late replies (past the time-out), silence, bad CRCs, noise, split
// and short frames, replies naming another command. A read either fails or brings exactly
// the bytes of its own address and count; late replies to earlier reads never pass.
TEST_F(CMervikTest, NoReadTakesAnotherReadsReplyUnderMixedFaults)
{
    sim.stop();
    SimAnalyser line {"B"};
    SimUnits units {"B"};
    QByteArray image(SimUnits::MemorySize, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char((i * 37 + 11) & 0xFF);
    units.setMemory('B', image);
    units.install(line);
    line.start();
    CMervik mervik;
    ASSERT_TRUE(mervik.Open(line.portPath().toUtf8().constData()));
    CDeviceDriver *slot = &mervik;
    CDeviceMotor motor {&slot};

    const Fault faults[] = {Fault::AfterTimeout, Fault::Silence,    Fault::WrongCrc,
                            Fault::NoiseBefore,  Fault::SplitReply, Fault::ShortReply,
                            Fault::OtherCommand, Fault::AfterTimeout};
    int wrong = 0;
    int failed = 0;
    int late = 0;
    constexpr int Reads = 400;
    for (int i = 0; i < Reads; ++i) {
        const int count = 1 + (i / 2 * 5) % 8;   // pairs of reads of one size
        const int address = (i * 97) % (SimUnits::MemorySize - 8);
        if (i % 7 == 3) {
            const Fault fault = faults[(i / 7) % std::size(faults)];
            late += fault == Fault::AfterTimeout;
            line.setFault(fault, 1, fault == Fault::NoiseBefore ? 5 : 0);
        }
        quint8 data[8] = {};
        if (motor.ReadMemory(data, count, address).Failed()) {
            ++failed;
            continue;
        }
        wrong += QByteArray(reinterpret_cast<const char *>(data), count) != image.mid(address, count);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(late, 8);
    EXPECT_GT(failed, 0);
    EXPECT_LT(failed, Reads / 5);
    mervik.Close();
    line.stop();
}
