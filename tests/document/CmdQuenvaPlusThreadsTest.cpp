// The capillary command set's workers on the simulated analyser in process: the
// capillary rinse reports its position, gives back the arm before it waits for the
// capillary unit, and AddSample chooses the sampling by the position's channel.
#include "QuenvaFixture.h"

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

using CmdQuenvaPlusThreads = QuenvaFixture;

// Clean (p, 1, 1) rinses the capillary on a worker and posts WM_CMD_CLEANED (p, 1) once
// the arm is back; a mixing of another position runs while the capillary unit is still
// busy with the rinse, which keeps the capillary locked until the unit is ready.
TEST_F(CmdQuenvaPlusThreads, MixingGoesOnDuringTheCapillaryWait)
{
    // The busy polls wait in real time, so the held unit does not spin.
    clock.setSleepHook([](quint32) { std::this_thread::sleep_for(1ms); });
    CCmdQuenvaPlus &cmd = start();
    cmd.PumpUnit()->PumpParams().capillaryRinseFillings = 1;   // the unit's one wait is the last
    sim.holdCapillaryBusy(true);
    cmd.Clean(3, true, true);
    ASSERT_TRUE(waitFor([&] { return posted.contains("504 3 1"); })) << posted.join(",").toStdString();
    doc->holes[5].nCode = 1;
    cmd.Mix(5);
    ASSERT_TRUE(waitFor([&] { return posted.contains("505 5 0"); })) << posted.join(",").toStdString();
    EXPECT_FALSE(cmd.lockCapillary.try_lock());
    sim.holdCapillaryBusy(false);
    ASSERT_TRUE(waitFor([&] {
        if (!cmd.lockCapillary.try_lock())
            return false;
        cmd.lockCapillary.unlock();
        return true;
    }));
    cmd.Shutdown();
    EXPECT_EQ(posted, (QStringList{"504 3 1", "505 5 0"}));
}

// A capillary-channel position goes into the capillary; on a model without the
// cone-plate cell a cone-plate position ends stopped, without WM_CMD_SAMPLE_ADDED.
TEST_F(CmdQuenvaPlusThreads, AddSampleByChannel)
{
    CCmdQuenvaPlus &cmd = start();
    doc->holes[2].nCode = kCapillaryChannel | 1;
    cmd.AddSample(2);
    ASSERT_TRUE(waitFor([&] { return posted.contains("501 2 0"); })) << posted.join(",").toStdString();
    cmd.Shutdown();
    QList<int> needle;
    for (const SimRequest &r : sim.requests('B', 'L'))
        needle << qint32(r.data.mid(2 + 16, 8).toUInt(nullptr, 16));
    EXPECT_EQ(needle.last(), 220);

    posted.clear();
    CCmdQuenvaPlus &capillaryOnly = start("BexanM");
    doc->holes[0].nCode = 1;
    capillaryOnly.AddSample(0);
    ASSERT_TRUE(waitFor([&] { return !posted.isEmpty(); }));
    capillaryOnly.Shutdown();
    EXPECT_EQ(posted, QStringList{QString("%1 0 0").arg(WM_CMD_STOPPED, 0, 16)});
    EXPECT_TRUE(sim.requests().isEmpty());
}

// An asynchronous rinse that fails before its completion message ends the position's
// sequence stopped, so that a caller waiting for WM_CMD_CLEANED is not left waiting; one
// that fails after it (the unit's last wait) posts nothing more.
TEST_F(CmdQuenvaPlusThreads, FailedRinseEndsStopped)
{
    CCmdQuenvaPlus &cmd = start();
    cmd.PumpUnit()->PumpParams().capillaryRinseFillings = 1;   // the unit's one wait is the last
    sim.silence('D', 'H', -1);
    cmd.Clean(3, true, true);
    ASSERT_TRUE(waitFor([&] { return !posted.isEmpty(); }));
    EXPECT_EQ(posted, QStringList{QString("%1 3 0").arg(WM_CMD_STOPPED, 0, 16)});

    posted.clear();
    sim.silence('D', 'H', 0);
    sim.silence('D', 'B', -1);
    cmd.Clean(4, true, true);
    ASSERT_TRUE(waitFor([&] { return posted.contains("504 4 1"); }));
    cmd.Shutdown();
    EXPECT_EQ(posted, QStringList{"504 4 1"});
}
