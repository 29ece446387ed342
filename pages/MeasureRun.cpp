#include "pages/MeasureRun.h"

#include "analyser/CCmd.h"
#include "calibration/CCaliBox.h"
#include "platform/Clock.h"
#include "widgets/CWaitDlg.h"

#include <algorithm>
#include <chrono>

MeasureRun::MeasureRun(CCmd *cmd, CPointArray *points, quint32 code, CSendTest *sink)
    : m_cmd(cmd), m_points(points), m_code(code), m_sink(sink)
{
}

MeasureRun::~MeasureRun()
{
    Stop();
    Join();
}

void MeasureRun::Start()
{
    m_measuring = true;
    m_finished = false;
    m_succeeded = false;
    m_thread = std::thread([this] { Work(); });
}

void MeasureRun::Stop()
{
    m_measuring = false;
}

bool MeasureRun::Join()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_succeeded.load();
}

void MeasureRun::Work()
{
    while (m_measuring.load()) {
        if (m_cmd->RunTest(m_points, m_code, m_sink, nullptr)) {
            m_succeeded = true;
            break;
        }
        // A line that fails at once must not spin the worker.
        if (m_measuring.load())
            sleepMs(100);
    }
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_done.notify_all();
}

bool MeasureRun::WaitStep()
{
    std::unique_lock lock(m_mutex);
    return m_done.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_finished.load(); });
}

bool MeasureRun::RunBehind(CWaitDlg &wait, int msPerPercent)
{
    const quint64 start = tickMs();
    Start();
    bool cancelled = false;
    while (!WaitStep()) {
        if (wait.CheckCancelButton()) {
            cancelled = true;
            break;
        }
        const quint64 percent = (tickMs() - start) / quint64(std::max(1, msPerPercent));
        wait.SetPos(int(std::min<quint64>(percent, 100)));
    }
    Stop();
    const bool ok = Join();
    return ok && !cancelled;
}

CPointArray DecaySoFar(const CPointArray &raw, const CCaliBox *cali)
{
    CPointArray decay;
    if (raw.GetSize() < 2 || !cali)
        return decay;
    CPointArray copy = raw;
    cali->DecayRate(copy, decay);
    return decay;
}
