// The test runs of the bus connection: the rotational decay test on the cone-plate cell
// and the single capillary reading.

#include "analyser/AnalyserLog.h"
#include "analyser/CCmd485.h"
#include "analyser/CDeviceCapillary.h"
#include "analyser/CDeviceException.h"
#include "analyser/CDeviceTest.h"
#include "analyser/CmdMessages.h"
#include "analyser/CSendTest.h"
#include "model/CPointArray.h"
#include "model/ModelTable.h"
#include "platform/Clock.h"
#include "platform/CMailbox.h"
#include "platform/TraceStatus.h"

#include <bit>
#include <cmath>

namespace {

// The rotor must reach the measuring state within this time of the start.
constexpr quint64 AccelerationLimitMs = 40000;
// A point that cannot be read for this long ends the run.
constexpr quint64 PointReadLimitMs = 15000;
// Also the pause after a failed point read, so a struggling unit is asked about once a second.
constexpr quint32 PollMs = 1000;
// A test unit reports at most this many points.
constexpr int MaxPoints = 100;
// 'B' answers that are not "ready" before the start gives up.
constexpr int StartAttempts = 5;
// The y value that marks a capillary reading.
constexpr float CapillaryMark = 9999.0f;

// The demonstration curve of the simulated analyser: (time s, shear rate 1/s).
constexpr CPointF DemoCurve[] = {{0, 210}, {5, 200},  {10, 190}, {15, 180}, {20, 170},
                                 {25, 150}, {30, 130}, {35, 100}, {40, 60},  {45, 30}};

// The order matters: the run treats every state below StateTesting as still on the way to
// measuring.
enum TestState { StateIdle = 0, StateAccelerating = 1, StateStabilising = 2, StateTesting = 3, StateDone = 4 };

// The text goes through "%s", so a percent sign in it is not taken as a format.
void trace(const QString &text) { TraceStatus("%s", text.toUtf8().constData()); }

// Returns false so that a run can report and end in one statement; error may be null.
bool fail(QString *error, const QString &text)
{
    trace(text);
    if (error)
        *error = text;
    return false;
}

// The bits travel, not a rounded number: 210.0f becomes 0x43520000, and the receiver has to turn
// them back into a float.
WPARAM floatBits(float value) { return WPARAM(std::bit_cast<quint32>(value)); }

} // namespace

// Where the points of one run go: the caller's array or the command window, and the sink.
class CCmd485::CurveOutput
{
public:
    // The array and the sink are only borrowed and must outlive the run. The window is shared, so
    // it stays alive during the run even when SetCommandWindow replaces it.
    CurveOutput(CPointArray *points, CSendTest *sink, std::shared_ptr<CMailbox> window)
        : m_points(points), m_sink(sink), m_window(std::move(window)) {}

    // Empties the array alone; the window and the sink keep their curve until restart.
    void clearArray()
    {
        if (m_points)
            m_points->RemoveAll();
    }
    // The curve restarts: the array is emptied, or the clearing message posted.
    void restart(WPARAM wParam, LPARAM lParam)
    {
        if (m_points)
            m_points->RemoveAll();
        else
            post(WM_CMD_CLEAR_CURVE, wParam, lParam);
        if (m_sink)
            m_sink->Clear(1);
    }
    void deliver(float x, float y)
    {
        if (m_points)
            m_points->Add(x, y);
        else
            post(WM_CMD_LIVE_POINT, floatBits(y), LPARAM(floatBits(x)));
        // The sink gets the point in both cases. In the posted message y travels in WPARAM and x
        // in LPARAM.
        if (m_sink)
            m_sink->AddPoint(x, y);
    }

private:
    void post(UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (m_window)
            m_window->post(message, wParam, lParam);
    }

    CPointArray *m_points;
    CSendTest *m_sink;
    std::shared_ptr<CMailbox> m_window;
};

bool CCmd485::RunTest(CPointArray *points, quint32 code, CSendTest *sink, QString *error)
{
    if (error)
        error->clear();
    CurveOutput out(points, sink, m_window);
    // The low half of the code is the kind, and a non-zero high half asks for the capillary.
    // 0x00010002 runs the capillary where there is one, else a rotational test of kind 2;
    // 0x00010000 has kind 0 and is always rotational.
    const int kind = int(code & 0xFFFF);
    if (kind != 0 && (code >> 16) != 0 && m_model->bCapillary && m_capillary)
        return RunCapillary(out, error);
    return RunRotational(out, kind, error);
}

bool CCmd485::RunRotational(CurveOutput &out, int kind, QString *error)
{
    // Held for the whole run, pauses included, so no other sequence uses the test unit in between.
    std::lock_guard test(lockTest);
    CDeviceTest *unit = m_test.get();
    if (!unit)
        return true;
    if (bDemo) {
        out.restart(1, 0);
        for (const CPointF &p : DemoCurve)
            out.deliver(p.x, p.y);
        return true;
    }

    // Point times are divided by the block's clock: without one every time would be
    // infinite or NaN, so the run does not start.
    const float clock = unit->TestParams().clockFrequency;
    // Written as a negation so that NaN is refused along with zero and negative values; isfinite
    // refuses infinity.
    if (!(clock > 0) || !std::isfinite(clock))
        return fail(error, QStringLiteral("测试组件参数中的时钟频率无效(%1 Hz), 不能测试.").arg(double(clock)));

    trace(QStringLiteral("[测试] - 发送测试指令"));
    // A unit still busy with an earlier test is stopped first.
    for (int attempt = 1;; ++attempt) {
        // Code 0 alone counts as ready. There are at most five looks with four stops between them;
        // the fifth bad answer ends the run.
        const CCommandResult status = Repeat([&] { return unit->ReadStatus(); });
        if (status.nCode == 0)
            break;
        if (attempt >= StartAttempts)
            return fail(error, FormatCommandResult(status));
        Repeat([&] { return unit->Stop(); });
    }
    const CCommandResult started = Repeat([&] { return unit->StartTest(kind); });
    if (started.Failed())
        return fail(error, FormatCommandResult(started));
    // Done only once the start is accepted, so a refused start leaves the caller's earlier points
    // in place.
    out.clearArray();

    // No state has the value -1, so the first one polled is always traced.
    int lastState = -1;
    const quint64 t0 = tickMs();
    // Counts the points delivered so far and is also the number of the next one to read; it is
    // kept from poll to poll.
    int k = 0;
    CPointF previous{0, 0};
    for (;;) {
        Pause(PollMs);
        int state = 0;
        int value = 0;
        const CCommandResult polled = Repeat([&] { return unit->ReadTestState(&state, &value); });
        if (polled.Failed())
            return fail(error, FormatCommandResult(polled));
        if (state < StateTesting && tickMs() - t0 > AccelerationLimitMs)
            return fail(error, QStringLiteral("加速超时!"));
        if (state == StateIdle)
            return fail(error, QStringLiteral("仪器测试状态显示为[空闲]. 可能是因为仪器复位导致."));
        // Acceleration is traced at every poll because its shear rate keeps changing, the other
        // states only on entry. The value depends on the state: before testing it is the shear
        // rate in hundredths, 21000 for 210; from testing on it is a number of points.
        if (state != lastState || state == StateAccelerating) {
            switch (state) {
            case StateAccelerating:
                trace(QString::asprintf("[测试] - 正在加速, 当前切变率%g", value / 100.0));
                break;
            case StateStabilising:
                trace(QString::asprintf("[测试] - 正在稳速, 当前切变率%g", value / 100.0));
                break;
            case StateTesting:
                trace(QString::asprintf("[测试] - 正在测试, 共%d个点, 已读取%d个.", value, k));
                break;
            case StateDone:
                trace(QString::asprintf("[测试] - 测试完成, 共%d个点, 已读取%d个.", value, k));
                break;
            }
        }
        lastState = state;
        if (state != StateTesting && state != StateDone)
            continue;

        const int total = value;
        // Checked before the loop, so the point number also fits the short that ReadPoint takes.
        if (total > MaxPoints) {
            return fail(error, QStringLiteral("测试状态错误: 返回测试点数为%1, 当前状态为[%2]")
                                   .arg(total)
                                   .arg(state == StateTesting ? QStringLiteral("测试")
                                                              : QStringLiteral("完成")));
        }
        // The limit runs from the last good read, not from the start of the test: each poll and
        // each point begins it anew.
        quint64 tp = tickMs();
        // Only points not yet delivered are read: with k at 3 and a total of 5, these are numbers
        // 3 and 4.
        while (k < total) {
            int shearBits = 0;
            float time = 0;
            const CCommandResult read =
                Repeat([&] { return unit->ReadPoint(short(k), &shearBits, &time); });
            if (read.Failed()) {
                // A lost line ends the run at once instead of using up the limit.
                if (tickMs() - tp >= PointReadLimitMs || LineLost())
                    return fail(error, FormatCommandResult(read));
                Pause(PollMs);
                continue;
            }
            tp = tickMs();
            if (!std::isfinite(time))
                return fail(error, QStringLiteral("测试返回时间错误: 第%1点时间无效").arg(k + 1));
            // The unit delivers the rate as raw float bits in an integer, so they are
            // reinterpreted, not converted: 0x43520000 is 210.
            const float rate = std::bit_cast<float>(quint32(shearBits));
            // Times must rise and rates must fall strictly: after (5, 200) a point (10, 200) is
            // refused. The negated comparisons also refuse a NaN rate. The first point has nothing
            // to be compared with.
            if (k > 0) {
                if (!(time > previous.x)) {
                    return fail(error, QString::asprintf("测试返回时间错误, 上次(%d)时间(%g)>=本次(%d)时间(%g)",
                                                         k, double(previous.x), k + 1, double(time)));
                }
                if (!(rate < previous.y)) {
                    return fail(error, QString::asprintf("测试返回切变率错误, 上次(%d)切变率(%g)<=本次(%d)切变率(%g)",
                                                         k, double(previous.y), k + 1, double(rate)));
                }
            } else {
                // The old curve gives way only when the first new point is there, so a run that
                // fails earlier leaves it on display.
                out.restart(WPARAM(-1), 1);
            }
            out.deliver(time, rate);
            previous = CPointF{time, rate};
            ++k;
        }
        if (state == StateDone) {
            // Asked after the last point, so that a failure reported at the end still fails the
            // run; the delivered points stay.
            const CCommandResult done = Repeat([&] { return unit->ReadStatus(); });
            if (done.Failed())
                return fail(error, FormatCommandResult(done));
            return true;
        }
    }
}

bool CCmd485::RunCapillary(CurveOutput &out, QString *error)
{
    // This lock alone is taken, so a rotational test can run at the same time. RunTest has already
    // checked that the unit exists.
    std::lock_guard capillary(lockCapillary);
    CDeviceCapillary *unit = m_capillary.get();
    out.restart(0, 0);
    trace(QStringLiteral("[测试] - 发送测试指令"));
    // Only a unit failure becomes an error text; the silent exception of a closing connection
    // passes through to the caller.
    try {
        RepeatOrThrow([&] { return unit->StartMeasurement(); });
        unit->WaitReady(100);
        float reading = 1.0f;
        RepeatOrThrow([&] { return unit->ReadMeasurement(&reading); });
        // The reading goes in as x and the mark as y: 5.2 arrives as (5.2, 9999), and the y value
        // tells it from a curve point.
        out.deliver(reading, CapillaryMark);
        return true;
    } catch (const CDeviceException &e) {
        return fail(error, FormatCommandResult(e.GetResult()));
    }
}
