#include "BusFixture.h"

#include "analyser/CDeviceTest.h"
#include "analyser/CmdMessages.h"
#include "analyser/CUserException.h"
#include "model/CPointArray.h"
#include "platform/CMailbox.h"
#include "platform/CMessageEvent.h"

#include <QCoreApplication>
#include <atomic>
#include <bit>
#include <limits>
#include <thread>

namespace {

using Script = SimUnits::TestScript;
using Points = QList<QPair<float, float>>;

Points pointsOf(const CPointArray &array)
{
    Points list;
    for (int i = 0; i < array.GetSize(); ++i)
        list.append({array[i].x, array[i].y});
    return list;
}

// The command layer's hidden window as far as the curve messages go.
class CurveWindow : public QObject
{
public:
    QList<std::tuple<UINT, WPARAM, LPARAM>> messages;

protected:
    void customEvent(QEvent *event) override
    {
        if (CMessageEvent *m = CMessageEvent::from(event))
            messages.append({m->message(), m->wParam(), m->lParam()});
    }
};

// Script states: `n` polls in one state, then the given ones.
Script stateFor(int polls, int state, const QList<QPair<int, int>> &then)
{
    Script s = Script::normalDecay(2);
    s.states.clear();
    for (int i = 0; i < polls; ++i)
        s.states.append({state, 21000});
    s.states += then;
    return s;
}

} // namespace

using BusRunTest = BusFixture;

// A normal decay: the points reach the array and the sink in order, the sink's curve is
// cleared before the first point, and the test unit is asked for its status at the end.
TEST_F(BusRunTest, NormalDecayDeliversItsPointsInOrder)
{
    auto cmd = connected("Avrel");
    const Script script = Script::normalDecay(8);
    sim.setTestScript(script);
    CPointArray points;
    points.Add(7, 7);   // a curve of an earlier run
    RecordingSink sink;
    QString error = QStringLiteral("old");

    ASSERT_TRUE(cmd->RunTest(&points, 0, &sink, &error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(pointsOf(points), script.points);
    EXPECT_EQ(sink.points, script.points);
    EXPECT_EQ(sink.log, "C" + QString(8, 'P'));
    EXPECT_EQ(sink.clears, QList<int>{1});
    // Start, then one poll a second until all points are read; 'B' closes the run.
    EXPECT_EQ(journal().mid(0, 2), (QStringList{"AB", "AH"}));
    EXPECT_EQ(sim.lastData('A', 'H'), "0");
    EXPECT_EQ(journal().constLast(), "AB");
    EXPECT_EQ(count('A', 'O'), 8);
    EXPECT_EQ(sim.testPolls(), 5);
}

// Without an array the points are posted to the command window as float bit patterns,
// after a clearing message (-1, 1).
TEST_F(BusRunTest, PostsPointsToTheCommandWindowWithoutAnArray)
{
    auto cmd = connected("Avrel");
    CurveWindow window;
    cmd->SetCommandWindow(CMailbox::of(&window));
    sim.setTestScript(Script::normalDecay(2));

    ASSERT_TRUE(cmd->RunTest(nullptr, 1, nullptr, nullptr));
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_EQ(sim.lastData('A', 'H'), "1");
    using M = std::tuple<UINT, WPARAM, LPARAM>;
    const auto bits = [](float f) { return std::bit_cast<quint32>(f); };
    EXPECT_EQ(window.messages, (QList<M>{{WM_CMD_CLEAR_CURVE, WPARAM(-1), 1},
                                         {WM_CMD_LIVE_POINT, bits(210.0f), LPARAM(bits(0.0f))},
                                         {WM_CMD_LIVE_POINT, bits(208.0f), LPARAM(bits(0.5f))}}));
}

// Each way a run fails, with the text the caller gets.
TEST_F(BusRunTest, FailuresNameTheirReason)
{
    const QString idle = QStringLiteral("仪器测试状态显示为[空闲]. 可能是因为仪器复位导致.");
    const struct
    {
        const char *name;
        Script script;
        QString error;   // empty: the run succeeds
        int pointsRead;
    } cases[] = {
        {"never accelerates", Script::neverAccelerates(), QStringLiteral("加速超时!"), 0},
        {"stabilising 41 s", stateFor(41, 2, {{4, 2}}), QStringLiteral("加速超时!"), 0},
        {"testing after 40 s", stateFor(40, 2, {{4, 2}}), {}, 2},
        {"reset mid-test", Script::resetMidTest(), idle, 3},
        {"equal times", Script::wrongTime(),
         QStringLiteral("测试返回时间错误, 上次(1)时间(1.5)>=本次(2)时间(1.5)"), 1},
        {"rising shear rate", Script::wrongShearRate(),
         QStringLiteral("测试返回切变率错误, 上次(2)切变率(180)<=本次(3)切变率(185)"), 2},
        {"101 points", stateFor(1, 2, {{4, 101}}),
         QStringLiteral("测试状态错误: 返回测试点数为101, 当前状态为[完成]"), 0},
        {"101 points while testing", stateFor(0, 3, {{3, 101}}),
         QStringLiteral("测试状态错误: 返回测试点数为101, 当前状态为[测试]"), 0},
        {"100 points", Script::normalDecay(100), {}, 100},
        {"done without points", stateFor(0, 4, {{4, 0}}), {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto cmd = connected("Avrel");
        sim.setTestScript(c.script);
        RecordingSink sink;
        CPointArray points;
        QString error;
        EXPECT_EQ(cmd->RunTest(&points, 0, &sink, &error), c.error.isEmpty());
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(points.GetSize(), c.pointsRead);
        EXPECT_EQ(sink.points.size(), c.pointsRead);
        // Points that fail their check are read but never delivered.
        const int expectedReads = c.error.startsWith(QStringLiteral("测试返回")) ? c.pointsRead + 1 : c.pointsRead;
        EXPECT_EQ(count('A', 'O'), expectedReads);
        // A failed run leaves the unit as it is: no stop.
        EXPECT_EQ(count('A', 'F'), 0);
    }
}

// A test unit still busy is stopped before the start; five busy answers give up with
// the formatted status.
TEST_F(BusRunTest, BusyUnitIsStoppedFourTimesThenTheRunFails)
{
    auto cmd = connected("Avrel");
    sim.setTestScript(Script::normalDecay(2));
    sim.setStatusSequence('A', {1, 1, 0});
    EXPECT_TRUE(cmd->RunTest(nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(journal().mid(0, 6), (QStringList{"AB", "AF", "AB", "AF", "AB", "AH"}));

    sim.clearJournal();
    sim.setStatusSequence('A', {1, 1, 1, 1, 1});
    QString error;
    EXPECT_FALSE(cmd->RunTest(nullptr, 0, nullptr, &error));
    EXPECT_EQ(count('A', 'F'), 4);
    EXPECT_EQ(count('A', 'H'), 0);
    EXPECT_TRUE(error.contains(QStringLiteral("不明错误."))) << error.toStdString();
}

// A point that cannot be read is asked for again each second, for up to 15 s.
TEST_F(BusRunTest, UnreadablePointIsRetriedForFifteenSeconds)
{
    auto cmd = connected("Avrel");
    sim.setTestScript(Script::normalDecay(4));
    sim.silence('A', 'O', 10 * 5);   // five rounds of ten tries: 4 s of retries
    CPointArray points;
    EXPECT_TRUE(cmd->RunTest(&points, 0, nullptr, nullptr));
    EXPECT_EQ(points.GetSize(), 4);

    sim.silence('A', 'O', -1);
    QString error;
    const quint64 start = clock.tickMs();
    EXPECT_FALSE(cmd->RunTest(&points, 0, nullptr, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("通讯超时"))) << error.toStdString();
    EXPECT_LE(clock.tickMs() - start, 4000u + 16000u + 1000u);
}

// The capillary channel gives one reading marked with y = 9999; a silent capillary unit
// fails with the formatted time-out after the curve was cleared.
TEST_F(BusRunTest, CapillaryReadingIsOnePoint)
{
    auto cmd = connected("AvrelPlus");
    CPointArray points;
    points.Add(1, 2);
    RecordingSink sink;
    QString error;
    ASSERT_TRUE(cmd->RunTest(&points, 0x10001, &sink, &error));
    EXPECT_EQ(pointsOf(points), (Points{{1234.0f, 9999.0f}}));
    EXPECT_EQ(sink.log, "CP");
    EXPECT_EQ(journal(), (QStringList{"DI", "DB", "DG"}));

    // The capillary plasma code on the cone-plate channel, or whole blood, is rotational.
    sim.clearJournal();
    sim.setTestScript(Script::normalDecay(2));
    EXPECT_TRUE(cmd->RunTest(&points, 0x10000, nullptr, nullptr));
    EXPECT_EQ(count('D', 'I'), 0);

    sim.setUnitPresent('D', false);
    points.Add(1, 2);
    EXPECT_FALSE(cmd->RunTest(&points, 0x10001, &sink, &error));
    EXPECT_TRUE(points.IsEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("通讯超时"))) << error.toStdString();
}

// "/Sim" delivers the ten built-in points and sends nothing.
TEST_F(BusRunTest, SimulatedAnalyserGivesTheBuiltInCurve)
{
    options.bSim = true;
    auto cmd = connected("Avrel");
    RecordingSink sink;
    CPointArray points;
    ASSERT_TRUE(cmd->RunTest(&points, 0, &sink, nullptr));
    const Points demo{{0, 210}, {5, 200}, {10, 190}, {15, 180}, {20, 170},
                      {25, 150}, {30, 130}, {35, 100}, {40, 60},  {45, 30}};
    EXPECT_EQ(pointsOf(points), demo);
    EXPECT_EQ(sink.points, demo);
    EXPECT_EQ(sink.clears, QList<int>{1});
    EXPECT_TRUE(sim.requests().isEmpty());
}

// A test block whose clock is 0 (or not a number) would give every point an infinite or
// NaN time: the run fails before the test starts, with a message, and no point is given.
TEST_F(BusRunTest, ClockOfZeroFailsTheRunBeforeAnyPoint)
{
    for (const float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(bad);
        auto cmd = connected("Avrel");
        cmd->TestUnit()->TestParams().clockFrequency = bad;
        sim.setTestScript(Script::normalDecay(5));
        RecordingSink sink;
        CPointArray points;
        QString error;
        EXPECT_FALSE(cmd->RunTest(&points, 0, &sink, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("时钟频率"))) << error.toStdString();
        EXPECT_TRUE(points.IsEmpty());
        EXPECT_TRUE(sink.points.isEmpty());
        EXPECT_EQ(count('A', 'H'), 0);
    }
}
