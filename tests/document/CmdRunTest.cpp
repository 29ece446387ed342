// The command layer's run state machine on the UI thread: the real document, a command set
// whose sequences are scripted, and the completion messages posted to the command window.
#include "CmdFixture.h"

namespace {

const QList<double> kDownTo30 = {200, 150, 120, 100, 80, 60, 45, 30};

// A measured whole-blood curve, as the test worker would have left it.
void measured(CHole &hole)
{
    for (const CPointF &p : CaliFixture::rawCurve([](double s) { return CaliFixture::casson(2.0, 1.0, s); },
                                                  std::vector<double>(kDownTo30.begin(), kDownTo30.end())))
        hole.AddPoint(p.x, p.y);
}

// A capillary reading.
void measuredCapillary(CHole &hole)
{
    hole.AddPoint(1234.0f, 9999.0f);
}

} // namespace

using CmdRun = CmdFixture;

// Offers: the second only once the first is mixed, a third never while the newer one has
// started, and a newer one that has not started yields to an earlier position.
TEST_F(CmdRun, EnqueueTakesAtMostTwoAndTheSecondOnlyOnceTheFirstIsMixed)
{
    TestDoc &d = makeDoc("Bexan", false);
    ScriptedCmd &cmd = attach<ScriptedCmd>(d, calls);
    queueWaiting({1, 2, 3});

    cmd.Enqueue(1);
    cmd.Enqueue(2);   // 1 is still mixing
    EXPECT_EQ(deque(), QList<int>{1});
    EXPECT_EQ(states({1, 2}), (QList<int>{2, 1}));
    cmd.Enqueue(1);   // already taken
    EXPECT_EQ(calls, QStringList{"Mix 1"});

    cmd.post(WM_CMD_MIXED, 1);
    settle();
    EXPECT_EQ(states({1}), QList<int>{4});
    cmd.Enqueue(2);
    EXPECT_EQ(deque(), (QList<int>{1, 2}));
    cmd.Enqueue(3);   // 2 is mixing
    EXPECT_EQ(calls, (QStringList{"Mix 1", "AddSample 1", "Mix 2"}));

    // The newer one has not started (back to waiting): only an earlier position takes its
    // place, and its state stays.
    d.holes[2].nState = 1;
    cmd.Enqueue(3);
    EXPECT_EQ(deque(), (QList<int>{1, 2}));
    d.queue.RemoveAll();
    for (int p : {1, 3, 2})
        d.queue.Add(quint32(p));
    cmd.Enqueue(3);
    EXPECT_EQ(deque(), (QList<int>{1, 3}));
    EXPECT_EQ(states({2, 3}), (QList<int>{1, 2}));
    EXPECT_EQ(calls.last(), "Mix 3");
    EXPECT_TRUE(view.hints.contains({CHemraDoc::HINT_POSITION_STATE, 3}));
}

// On models with liquid sensors a low solution or a full waste container pauses the run,
// starts the alarm sound and opens the popup; the position is not taken.
TEST_F(CmdRun, EnqueueChecksTheLiquidSensors)
{
    const struct
    {
        quint32 liquid;
        bool read;
        bool paused;
    } cases[] = {{4, true, false}, {0, true, true}, {5, true, true}, {6, true, true},
                 {0, false, false}};   // no reading yet: no alarm
    for (const auto &c : cases) {
        SCOPED_TRACE(c.liquid);
        SCOPED_TRACE(c.read);
        calls.clear();
        TestDoc &d = makeDoc("Bexani", false);
        ScriptedCmd &cmd = attach<ScriptedCmd>(d, calls);
        screens.liquidAlarms = 0;
        queueWaiting({1});
        d.nLiquid = c.liquid;
        d.bLiquidRead = c.read;
        cmd.Enqueue(1);
        EXPECT_EQ(bool(d.bPaused), c.paused);
        EXPECT_EQ(d.seams.contains("AlarmOn"), c.paused);
        EXPECT_EQ(screens.liquidAlarms, c.paused ? 1 : 0);
        EXPECT_EQ(calls, c.paused ? QStringList{} : QStringList{"Mix 1"});
        EXPECT_EQ(d.holes[1].nState, c.paused ? 1 : 2);
    }
}

// A mixed position behind the front waits, unless a capillary model can sample its
// channel beside the front's; a position mixed while paused goes back to waiting and the
// syringe keeps its air cushion until the next sample is added.
TEST_F(CmdRun, MixedPositionsWaitSampleOrGoBack)
{
    const struct
    {
        const char *model;
        SampleCode code;   // of the position behind the front (cone-plate)
        bool sampled;
    } cases[] = {{"Bexan", 0, false}, {"BexanPlus", 0x10001, true}, {"BexanPlus", 0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.code));
        calls.clear();
        TestDoc &d = makeDoc(c.model, false);
        ScriptedCmd &cmd = attach<ScriptedCmd>(d, calls);
        d.nLiquid = 4;   // solutions present, waste not full
        queueWaiting({1});
        queueWaiting({2}, c.code);
        cmd.Enqueue(1);
        cmd.post(WM_CMD_MIXED, 1);
        settle();
        cmd.Enqueue(2);
        cmd.post(WM_CMD_MIXED, 2);
        settle();
        EXPECT_EQ(d.holes[2].nState, c.sampled ? 4 : 3);
        EXPECT_EQ(calls.contains("AddSample 2"), c.sampled);
    }

    calls.clear();
    TestDoc &d = makeDoc("Bexan", false);
    ScriptedCmd &cmd = attach<ScriptedCmd>(d, calls);
    queueWaiting({1, 2});
    cmd.Enqueue(1);
    d.bPaused = true;
    view.hints.clear();
    cmd.post(WM_CMD_MIXED, 1);
    cmd.post(WM_CMD_MIXED, 77);   // no such position on this model: ignored
    settle();
    EXPECT_EQ(d.holes[1].nState, 1);
    EXPECT_TRUE(deque().isEmpty());
    EXPECT_TRUE(cmd.bAirCushionHeld);
    EXPECT_TRUE(view.hints.isEmpty());
    EXPECT_EQ(calls, QStringList{"Mix 1"});

    d.SetPaused(false);   // offers 1 and 2 again: 1 is mixed without a new cushion
    EXPECT_EQ(calls, (QStringList{"Mix 1", "Mix 1"}));
    EXPECT_TRUE(cmd.bAirCushionHeld);
    cmd.post(WM_CMD_MIXED, 1);
    cmd.post(WM_CMD_SAMPLE_ADDED, 1);
    settle();
    EXPECT_FALSE(cmd.bAirCushionHeld);
    EXPECT_EQ(d.holes[1].nState, 5);
    // The next position is mixed while this one is tested.
    EXPECT_EQ(calls.mid(2), (QStringList{"AddSample 1", "Mix 2", "StartTest 0 1"}));
}

// nAutoCleanAfter 3, nAutoCleanTimes 3: from the third sample of a series (each within 30
// minutes of its predecessor) every sample is cleaned three times; a gap of 1,800,001 ms
// starts a new series; capillary plasma never counts.
TEST_F(CmdRun, AutomaticMultipleCleaningAfterASeries)
{
    TestDoc &d = makeDoc("BexanPlus", false);
    ScriptedCmd &cmd = attach<ScriptedCmd>(d, calls);
    d.nAutoCleanAfter = 3;
    d.nAutoCleanTimes = 3;

    // Tests a position to the end and cleans it until the command layer lets it go; the
    // cleanings asked for it.
    const auto runOne = [&](int position, SampleCode code, quint64 gapMs) {
        clock.advance(gapMs);
        CHole &hole = d.holes[size_t(position)];
        hole.nCode = code;
        hole.nSerial = position;
        hole.nState = 5;
        d.queue.Add(quint32(position));
        cmd.runDeque.push_back(position);
        if (SampleChannel(code) == kCapillaryChannel)
            measuredCapillary(hole);
        else
            measured(hole);
        calls.clear();
        cmd.post(WM_CMD_TEST_DONE, WPARAM(position));
        settle();
        EXPECT_EQ(hole.nState, 6);
        QStringList cleanings;
        for (int i = 0; i < 10 && cmd.IsQueued(position); ++i) {
            cleanings << calls.filter("Clean");
            calls.clear();
            cmd.post(WM_CMD_CLEANED, WPARAM(position));
            settle();
        }
        EXPECT_FALSE(cmd.IsQueued(position));
        return cleanings;
    };

    const QStringList once = {"Clean %1 0 1"};
    const QStringList thrice = {"Clean %1 0 1", "Clean %1 0 1", "Clean %1 0 1"};
    const auto at = [](QStringList list, int p) {
        for (QString &s : list)
            s = s.arg(p);
        return list;
    };
    EXPECT_EQ(runOne(1, 0, 600000), at(once, 1));
    EXPECT_EQ(runOne(2, 0, 600000), at(once, 2));
    EXPECT_EQ(runOne(3, 0x10001, 60000), QStringList{"Clean 3 1 1"});   // capillary plasma
    EXPECT_EQ(runOne(4, 0, 600000), at(thrice, 4));
    EXPECT_EQ(runOne(5, 0, 1800000), at(thrice, 5));
    EXPECT_EQ(runOne(6, 0, 1800001), at(once, 6));   // a new series
    EXPECT_EQ(cmd.nSamplesInRow, 1);
    EXPECT_EQ(runOne(7, 0, 1000), at(once, 7));
    EXPECT_EQ(runOne(8, 1, 1000), at(thrice, 8));   // cone-plate plasma counts
}

// A position whose sequence ended without its completion message can be cancelled: it
// leaves the run and the next waiting position is offered. Without the mark it cannot.
TEST_F(CmdRun, StoppedPositionCanBeCancelled)
{
    TestDoc &d = makeDoc("Bexan", false);
    ScriptedCmd &cmd = attach<ScriptedCmd>(d, calls);
    queueWaiting({1, 2});
    cmd.Enqueue(1);
    cmd.post(WM_CMD_MIXED, 1);
    cmd.post(WM_CMD_SAMPLE_ADDED, 1);
    settle();
    ASSERT_EQ(d.holes[1].nState, 5);
    ASSERT_EQ(deque(), (QList<int>{1, 2}));

    d.CancelTest(1);   // its worker may still run
    EXPECT_EQ(d.holes[1].nState, 5);

    cmd.post(WM_CMD_STOPPED, 1);
    settle();
    calls.clear();
    view.hints.clear();
    d.CancelTest(1);
    EXPECT_EQ(d.holes[1].nState, 0);
    EXPECT_EQ(d.queue.Find(1), -1);
    EXPECT_EQ(deque(), QList<int>{2});
    EXPECT_TRUE(view.hints.contains({CHemraDoc::HINT_POSITION_STATE, 1}));
    EXPECT_FALSE(d.holes[1].bStopped);

    // Single position: position 0 stays queued; its state and the pane's mode go to 0.
    TestDoc &single = makeDoc("Avrel", false);
    ScriptedCmd &one = attach<ScriptedCmd>(single, calls);
    single.queue.Add(0);
    single.holes[0].nState = 5;
    single.nMode = 1;
    one.post(WM_CMD_STOPPED, 0);
    settle();
    view.hints.clear();
    single.CancelTest(0);
    EXPECT_EQ(single.holes[0].nState, 0);
    EXPECT_EQ(single.nMode, 0);
    EXPECT_EQ(single.queue.Find(0), 0);
    EXPECT_TRUE(view.hints.contains({CHemraDoc::HINT_POSITION_STATE, 0}));
}

// Once the line is back, a position stopped in its run leaves the run and the queue, still
// showing that it stopped, and the run goes on with the next; 取消测试 then frees it.
TEST_F(CmdRun, StoppedPositionLeavesTheRunWhenTheLineIsBack)
{
    TestDoc &d = makeDoc("Bexan", false);
    ScriptedCmd &cmd = attach<ScriptedCmd>(d, calls);
    queueWaiting({1, 2});
    cmd.Enqueue(1);
    cmd.post(WM_CMD_MIXED, 1);
    cmd.post(WM_CMD_STOPPED, 1);
    settle();
    ASSERT_TRUE(CHemraDoc::IsStopped(d.holes[1]));
    ASSERT_EQ(deque(), QList<int>{1});
    calls.clear();

    cmd.OnLineState(true);
    EXPECT_EQ(deque(), QList<int>{2});
    EXPECT_EQ(calls, QStringList{"Mix 2"});
    EXPECT_EQ(d.queue.Find(1), -1);
    EXPECT_EQ(d.holes[1].nState, 4);
    EXPECT_TRUE(CHemraDoc::IsStopped(d.holes[1]));

    d.CancelTest(1);
    EXPECT_EQ(d.holes[1].nState, 0);
    EXPECT_FALSE(d.holes[1].bStopped);
    EXPECT_EQ(deque(), QList<int>{2});
}

// A caller that drives the sequences itself takes the messages it wants; the others wait
// and reach the command layer once it is done.
TEST_F(CmdRun, InterceptorTakesMessagesAndReleasesTheRest)
{
    TestDoc &d = makeDoc("Bexan", false);
    ScriptedCmd &cmd = attach<ScriptedCmd>(d, calls);
    queueWaiting({1});
    cmd.Enqueue(1);
    QList<UINT> taken;
    cmd.pWnd->PushInterceptor([&](UINT message, WPARAM, LPARAM) {
        if (message != WM_CMD_TEST_DONE)
            return false;
        taken << message;
        return true;
    });
    cmd.post(WM_CMD_TEST_DONE, 1);
    cmd.post(WM_CMD_MIXED, 1);
    settle();
    EXPECT_EQ(taken, QList<UINT>{WM_CMD_TEST_DONE});
    EXPECT_EQ(d.holes[1].nState, 2);
    cmd.pWnd->PopInterceptor();
    settle();
    EXPECT_EQ(d.holes[1].nState, 4);
    EXPECT_EQ(calls.last(), "AddSample 1");
}

// Live points reach the document as the floats they were posted as.
TEST_F(CmdRun, LivePointsAndClearing)
{
    TestDoc &d = makeDoc("Bexan", false);
    ScriptedCmd &cmd = attach<ScriptedCmd>(d, calls);
    d.queue.Add(1);
    cmd.post(WM_CMD_LIVE_POINT, std::bit_cast<quint32>(150.5f), std::bit_cast<quint32>(2.25f));
    cmd.post(WM_CMD_CLEAR_CURVE, 1, 0);
    settle();
    ASSERT_EQ(view.readings.size(), 1);
    EXPECT_EQ(view.readings[0].x, 2.25f);
    EXPECT_EQ(view.readings[0].y, 150.5f);
}
