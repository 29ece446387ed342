#include "BusFixture.h"

#include "analyser/CDeviceException.h"
#include "analyser/CDeviceTest.h"
#include "analyser/COverflowException.h"

using BusInit = BusFixture;

// The units are stopped, configured, homed and reset in a fixed order, then waited for.
TEST_F(BusInit, SendsTheInitialisationInOrder)
{
    auto cmd = connected("Bexan");
    cmd->InitInstrument();
    EXPECT_EQ(journal(), (QStringList{"AF", "AB", "AJ", "AM", "AE",         // test unit
                                      "BR", "BS", "BJ", "BE",               // motor unit
                                      "CR", "CE",                           // pump unit
                                      "AB", "BB", "CB"}));                  // waits
    // Values from the units' configured blocks: zero offset -3 with the PID, 36.5 °C,
    // sensitivity 150, all three axes homed.
    EXPECT_EQ(sim.lastData('A', 'J').left(4), "FFFD");
    EXPECT_EQ(sim.lastData('A', 'J').size(), 4 + 3 * 8);
    EXPECT_EQ(sim.lastData('A', 'M'), "016D");
    EXPECT_EQ(sim.lastData('B', 'R').toInt(nullptr, 16), 7);
    EXPECT_EQ(sim.lastData('C', 'R').toInt(nullptr, 16), 7);

    // Kp 0 sends the zero offset alone.
    cmd->TestUnit()->TestParams().kp = 0.0f;
    cmd->InitInstrument();
    EXPECT_EQ(sim.lastData('A', 'J'), "FFFD");
}

// A real test unit is given 100 ms to stop before it is configured; a simulated analyser,
// to which nothing is sent, is initialised without waiting.
TEST_F(BusInit, OnlyARealTestUnitIsGivenTimeToStop)
{
    for (bool simulated : {false, true}) {
        SCOPED_TRACE(simulated);
        options.bSim = simulated;
        auto cmd = connected("Bexan");
        const quint64 before = clock.tickMs();
        cmd->InitInstrument();
        EXPECT_EQ(clock.tickMs() - before >= 100, !simulated) << clock.tickMs() - before;
    }
}

// A step that still fails after ten tries raises; nine failures are absorbed.
TEST_F(BusInit, AStepFailingTenTimesRaises)
{
    for (int failures : {9, 10}) {
        SCOPED_TRACE(failures);
        auto cmd = connected("Bexan");
        sim.silence('B', 'S', failures);
        if (failures < 10) {
            EXPECT_NO_THROW(cmd->InitInstrument());
            continue;
        }
        try {
            cmd->InitInstrument();
            FAIL() << "no exception";
        } catch (const CDeviceException &e) {
            EXPECT_EQ(e.GetResult().nCode, TransportCode(TransportTimeout, 'B'));
            EXPECT_EQ(count('B', 'S'), 10);
            EXPECT_EQ(count('B', 'J'), 0);   // nothing after the failed step
        }
    }
}

// An overflowing cell stops the pump and the test unit and raises; a pump that stays busy
// ends the wait silently at its time-out.
TEST_F(BusInit, WaitPumpIdleOverflowAndTimeOut)
{
    auto cmd = connected("Bexan");
    sim.setOverflowWord(1);
    EXPECT_THROW(cmd->WaitPumpIdle(7, 0), COverflowException);
    EXPECT_EQ(journal(), (QStringList{"AP", "CF", "AF"}));

    sim.setOverflowWord(0);
    sim.setReply('C', 'Q', "02");
    sim.clearJournal();
    clock.setSleepHook([this](quint32) { clock.advance(10); });
    const quint64 start = clock.tickMs();
    cmd->WaitPumpIdle(2, 5000);
    EXPECT_GE(clock.tickMs() - start, 5000u);
    EXPECT_LT(clock.tickMs() - start, 5100u);
    // Bits outside the mask do not count as busy.
    sim.clearJournal();
    cmd->WaitPumpIdle(1, 0);
    EXPECT_EQ(journal(), (QStringList{"AP", "CQ"}));
}

// The needle's liquid search: no liquid is an answer, a failing wait is an error.
TEST_F(BusInit, SearchLiquidLevel)
{
    auto cmd = connected("Bexan");
    EXPECT_TRUE(cmd->SearchLiquidLevel(400, 3300));
    sim.setStatusSequence('B', {0x8107});
    EXPECT_FALSE(cmd->SearchLiquidLevel(400, 3300));
    sim.setStatusSequence('B', {0x8102});
    EXPECT_THROW(cmd->SearchLiquidLevel(400, 3300), CDeviceException);
}

// The cutting disc reports a lasting failure as false instead of raising.
TEST_F(BusInit, CuttingDiscFailureIsAResult)
{
    auto cmd = connected("Avrel");
    EXPECT_TRUE(cmd->SetCuttingDisc(true));
    EXPECT_EQ(sim.lastData('A', 'G'), "1" + QByteArray::number(1800, 16).toUpper().rightJustified(4, '0'));
    sim.silence('A', 'G', -1);
    EXPECT_FALSE(cmd->SetCuttingDisc(false));
}

// The documented orders pass the check; the arm taken while the test cell is held is
// caught.
TEST_F(BusInit, LockOrders)
{
    if (!RankedMutex::checking())
        GTEST_SKIP() << "this build does not check lock orders";
    QStringList violations;
    RankedMutex::setViolationHandler([&](const QString &m) { violations << m; });
    auto cmd = connected("Bexan");
    {
        // The document's maintenance order, with the initialisation inside it.
        std::vector<RankedMutex *> locks;
        cmd->CollectLocks(locks);
        ASSERT_EQ(locks.size(), 6u);
        EXPECT_EQ(locks.front(), &cmd->lockArm);
        for (RankedMutex *l : locks)
            l->lock();
        cmd->InitInstrument();
        for (auto it = locks.rbegin(); it != locks.rend(); ++it)
            (*it)->unlock();
        // Pool cleaning and capillary rinse orders.
        std::scoped_lock pool(cmd->lockTest);
        std::lock_guard fill(cmd->lockFill);
        std::lock_guard wash(cmd->lockWash);
        std::lock_guard capillary(cmd->lockCapillary);
    }
    EXPECT_TRUE(violations.isEmpty()) << violations.join('\n').toStdString();

    {
        std::lock_guard test(cmd->lockTest);
        cmd->ParkArm();
    }
    RankedMutex::setViolationHandler(nullptr);
    ASSERT_EQ(violations.size(), 1);
    EXPECT_TRUE(violations[0].contains("lockArm (rank 10) taken while holding lockTest (rank 20)"));
}
