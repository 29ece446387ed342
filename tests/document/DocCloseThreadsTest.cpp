#include "DocFixture.h"

#include "analyser/CMervik.h"
#include "sim/SimAnalyser.h"

#include <thread>

using DocClose = DocFixture;

// A running test is only stopped when the operator says so; closing then closes the
// command object's line, joins the threads that use it and deletes it, in that order.
TEST_F(DocClose, AsksWhileTestingThenClosesJoinsAndDeletes)
{
    TestDoc &d = makeDoc("Bexan");
    d.queue.Add(2);
    d.holes[2].nState = 4;
    prompter().answer(IDNO);
    EXPECT_FALSE(d.CanCloseFrame());
    EXPECT_EQ(prompter().messages(), QStringList{"正在测试, 确实要退出吗?"});
    EXPECT_EQ(prompter().calls()[0].type, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_TRUE(calls.isEmpty());

    std::atomic<bool> running{false};
    d.pMaintThread = std::jthread([&](std::stop_token stop) {
        running = true;
        while (!stop.stop_requested())
            std::this_thread::yield();
        calls << "thread ended";
    });
    while (!running)
        std::this_thread::yield();
    prompter().answer(IDYES);
    EXPECT_TRUE(d.CanCloseFrame());
    EXPECT_EQ(calls, (QStringList{"Close", "thread ended", "Deleted"}));
    EXPECT_EQ(d.pCmd, nullptr);
}

// On the serial line: a thread in an exchange with a silent test unit is woken by the
// close and has ended before the bus connection is deleted.
TEST_F(DocClose, ThreadInAnExchangeEndsBeforeTheConnectionGoes)
{
    SimAnalyser line("AC");
    SimUnits units("AC");
    units.install(line);
    units.setTestScript(SimUnits::TestScript::neverAccelerates());
    units.silence('A', 'I', -1);
    line.start();
    options.bFixedPort = true;
    options.strPort = line.portPath();

    TestDoc &d = makeDoc("Avrel", false);
    auto bus = std::make_unique<CCmd485>(options);
    bus->Connect();
    units.clearJournal();
    CCmd485 *running = bus.get();
    d.pCmd = std::move(bus);

    std::atomic<RunOutcome> outcome{RunOutcome::Running};
    d.pMaintThread = std::jthread([running, &outcome] {
        try {
            running->RunTest(nullptr, 0, nullptr, nullptr);
            outcome = RunOutcome::Returned;
        } catch (const CUserException &) {
            outcome = RunOutcome::UserException;
        }
    });
    const auto polled = [&] {
        for (const SimRequest &r : units.requests())
            if (r.command == 'I')
                return true;
        return false;
    };
    while (!polled())
        std::this_thread::yield();

    EXPECT_TRUE(d.CanCloseFrame());
    EXPECT_EQ(outcome, RunOutcome::UserException);
    EXPECT_EQ(d.pCmd, nullptr);
    line.stop();
}
