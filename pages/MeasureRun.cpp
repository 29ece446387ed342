#include "pages/MeasureRun.h"

#include "analyser/CCmd.h"
#include "analyser/CException.h"
#include "calibration/CCaliBox.h"
#include "document/CHemraDoc.h"
#include "platform/Clock.h"
#include "widgets/CWaitDlg.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <algorithm>
#include <chrono>

namespace {
Q_LOGGING_CATEGORY(lcMeasure, "hemra.pages.measure")
}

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
    m_succeeded = false;
    m_finished = false;
    // A released or shutting-down command object runs nothing: a stopped run.
    if (!CommandHeld(m_cmd) || !m_cmd->StartMeasuringWorker([this](std::stop_token stop) { Work(stop); }))
        Finish();
}

void MeasureRun::Stop()
{
    m_measuring = false;
}

bool MeasureRun::Join()
{
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_finished.load(); });
    return m_succeeded.load();
}

void MeasureRun::StopPumping()
{
    Stop();
    while (!WaitStep())
        QCoreApplication::processEvents();
}

void MeasureRun::Work(std::stop_token stop)
{
    try {
        while (m_measuring.load() && !stop.stop_requested()) {
            if (m_cmd->RunTest(m_points, m_code, m_sink, nullptr)) {
                // A call that ended as the shut-down began does not count.
                m_succeeded = !stop.stop_requested();
                break;
            }
            // A line that fails at once must not spin the worker.
            if (m_measuring.load() && !stop.stop_requested())
                sleepMs(100);
        }
    } catch (const CException &e) {
        // The shut-down closed the line under the call (the silent user exception), or a
        // unit failed: the run ends as stopped.
        qCInfo(lcMeasure).noquote() << "measuring ended by an exception:" << e.ErrorMessage();
    } catch (...) {
        qCWarning(lcMeasure) << "measuring ended by an unknown exception";
    }
    Finish();
}

void MeasureRun::Finish()
{
    // Told under the lock: the waiter may destroy this object as soon as it sees the flag.
    std::lock_guard lock(m_mutex);
    m_finished = true;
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
    StopPumping();
    const bool ok = Join();
    return ok && !cancelled;
}

bool CommandHeld(const CCmd *cmd)
{
    const CHemraDoc *doc = CHemraDoc::instance();
    return cmd && !cmd->ShuttingDown() && (!doc || doc->pCmd.get() == cmd);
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
