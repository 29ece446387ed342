// The autosampler command set's workers on the simulated analyser in process: mixing and
// sampling report to the command window; the sampling gives back the test unit before it
// rinses the needle.
#include "CmdFixture.h"

#include "analyser/CCmdPimbra.h"
#include "analyser/CDevicePump.h"
#include "analyser/CMotorParams.h"
#include "analyser/CDeviceMotor.h"

#include <chrono>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

class CmdPimbraThreads : public CmdFixture
{
protected:
    CCmdPimbra &start(const char *model)
    {
        TestDoc &d = makeDoc(model, false);
        CCmdPimbra &cmd = attach<CCmdPimbra>(d, options, factory());
        cmd.Connect();
        sim.clearJournal();
        cmd.MotorUnit()->MotorParams().plasmaUseSensor = 0;
        CPumpParams &p = cmd.PumpUnit()->PumpParams();
        p.aspirateUlPerStep = p.dispenseUlPerStep = p.samplingUlPerStep = 0.5f;
        cmd.pWnd->PushInterceptor([this](UINT message, WPARAM wParam, LPARAM) {
            posted << QString("%1 %2").arg(message, 0, 16).arg(qint64(wParam));
            return true;
        });
        return cmd;
    }
    QStringList posted;
};

// Mix and AddSample run on workers and post their completions.
TEST_F(CmdPimbraThreads, WorkersPostTheirCompletions)
{
    CCmdPimbra &cmd = start("Bexan");
    doc->holes[4].nCode = 0;
    cmd.Mix(4);
    ASSERT_TRUE(waitFor([&] { return posted.contains("505 4"); })) << posted.join(",").toStdString();
    cmd.AddSample(4);
    ASSERT_TRUE(waitFor([&] { return posted.contains("501 4"); })) << posted.join(",").toStdString();
    cmd.Shutdown();
}

// Once the sample is in the cell the test unit is free while the needle rinse still waits
// for the washing fluidics.
TEST_F(CmdPimbraThreads, TestUnitFreeDuringTheNeedleRinse)
{
    CCmdPimbra &cmd = start("Bexan");
    doc->holes[0].nCode = 1;
    std::unique_lock wash(cmd.lockWash);
    cmd.AddSample(0);
    ASSERT_TRUE(waitFor([&] { return posted.contains("501 0"); }));
    std::atomic<bool> tookTest{false};
    std::thread tester([&] {
        std::lock_guard test(cmd.lockTest);
        tookTest = true;
    });
    tester.join();
    EXPECT_TRUE(tookTest);
    for (const QString &text : status.texts())
        EXPECT_FALSE(text.startsWith("[清洗针]")) << text.toStdString();
    wash.unlock();
    cmd.Shutdown();
}

// Without a test unit the asynchronous cleaning washes nothing and still posts
// WM_CMD_CLEANED.
TEST_F(CmdPimbraThreads, NoTestUnitStillCleaned)
{
    CCmdPimbra &cmd = start("BexanM");
    cmd.Clean(3, true, true);
    ASSERT_TRUE(waitFor([&] { return posted.contains("504 3"); }));
    EXPECT_TRUE(sim.requests().isEmpty());
    cmd.Shutdown();
}

// A unit that fails gives one report, and the position is still cleaned.
TEST_F(CmdPimbraThreads, FailedWashReportsOnceAndCleans)
{
    CCmdPimbra &cmd = start("Bexan");
    sim.silence('C', 'O', -1);
    cmd.Clean(2, false, true);
    ASSERT_TRUE(waitFor([&] { return posted.contains("504 2"); }));
    cmd.Shutdown();
    settle();
    EXPECT_EQ(prompter().messages().size(), 1);
}

// The demonstration runs until its box is closed, and Demo returns once its worker has
// ended: the arm is free. Without a cone-plate cell it does nothing.
TEST_F(CmdPimbraThreads, DemoEndsWithItsBox)
{
    CCmdPimbra &cmd = start("Bexan");
    cmd.Demo();
    EXPECT_EQ(prompter().messages(), QStringList{"正在演示, 按确定停止!"});
    EXPECT_FALSE(cmd.bDemoRunning);
    EXPECT_TRUE(cmd.lockArm.try_lock());
    cmd.lockArm.unlock();
    cmd.Shutdown();

    prompter().clear();
    CCmdPimbra &none = start("BexanM");
    none.Demo();
    EXPECT_TRUE(prompter().messages().isEmpty());
    EXPECT_TRUE(sim.requests().isEmpty());
    none.Shutdown();
}
