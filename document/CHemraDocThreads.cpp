// The connection, the monitor, alarm-sound, maintenance and initialisation threads.

#include "document/CHemraDoc.h"

#include "analyser/CCmd485.h"
#include "analyser/CDevicePump.h"
#include "analyser/CDeviceTest.h"
#include "analyser/CUserException.h"
#include "document/CommandLocks.h"
#include "document/CommandSetFactory.h"
#include "document/IDocumentDialogs.h"
#include "document/IDocumentHost.h"
#include "model/ModelTable.h"
#include "platform/CMailbox.h"
#include "platform/Sound.h"

#include <climits>
#include <optional>
#include <utility>
#include <mutex>

namespace {

constexpr UINT WM_IDLEUPDATECMDUI = 0x363;
constexpr UINT WM_RESUME_QUEUE = 0x510;

constexpr int kAlarmHz = 2000;
constexpr int kAlarmBeepMs = 500;
constexpr auto kAlarmWait = std::chrono::milliseconds(200);

// Waits in real time until the time is over or a stop is requested; true on the stop.
// The platform clock is not used: its virtual form would run ahead under a test.
bool WaitForStop(std::stop_token stop, std::chrono::milliseconds time)
{
    std::mutex mutex;   // only for the condition variable's wait
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    return wake.wait_for(lock, stop, time, [&] { return stop.stop_requested(); });
}

} // namespace

std::unique_ptr<CCmd> CHemraDoc::NewCommandSet()
{
    return CreateCommandSet(*GetCurrentModel(), m_host.GetBusOptions());
}

bool CHemraDoc::Connect()
{
    WaitCursor cursor(pDialogs);
    std::unique_ptr<CCmd> cmd = NewCommandSet();
    if (!cmd)
        return false;
    SetCommand(std::move(cmd));
    auto *bus = dynamic_cast<CCmd485 *>(pCmd.get());
    if (bus)
        bus->SetCalibration(pCalibration.get());
    try {
        pCmd->Connect(0);
    } catch (const CException &e) {
        if (!dynamic_cast<const CUserException *>(&e))
            e.ReportError();
        ShutDownCommand();
        return false;
    }
    LoadDeviceParams(false);
    OnInitInstrument();
    StartMonitor();
    return true;
}

void CHemraDoc::StartMonitor()
{
    auto *bus = dynamic_cast<CCmd485 *>(pCmd.get());
    CDeviceTest *test = bus && GetCurrentModel()->bConePlate ? bus->TestUnit() : nullptr;
    CDevicePump *pump = bus ? bus->PumpUnit() : nullptr;
    // Nothing is read from a simulated analyser, and its line is never lost.
    if (m_host.IsSimulated())
        bus = nullptr, test = nullptr, pump = nullptr;
    StopThread(hMonitor);
    hMonitor = std::jthread([this, bus, test, pump](std::stop_token stop) { MonitorThread(stop, bus, test, pump); });
}

void CHemraDoc::OnInitInstrument()
{
    auto *bus = dynamic_cast<CCmd485 *>(pCmd.get());
    if (!bus)
        return;
    try {
        // After a lost line the port is reopened and the units initialised as at
        // connection; while it stays away the operator is told again, through the command
        // layer's boxes (never one over another) and never from a thread that holds the
        // unit locks (the initialisation thread only posts it).
        if (bus->LineLost()) {
            if (!bus->RestoreLine()) {
                bus->ReportLineLost();
                bInitialised = false;
                return;
            }
        } else {
            bus->InitInstrument();
        }
        bInitialised = true;
    } catch (const CUserException &) {
        // The line was closed (shut-down): nothing to tell, and nobody to answer.
        bInitialised = false;
    } catch (const CException &e) {
        bus->ReportFailure(e);
        bInitialised = false;
    }
}

void CHemraDoc::MonitorThread(std::stop_token stop, CCmd485 *bus, CDeviceTest *test, CDevicePump *pump)
{
    std::optional<std::chrono::steady_clock::time_point> lastTry;
    try {
        while (!WaitForStop(stop, monitorInterval)) {
            if (bus && bus->LineLost()) {
                // Quietly, now and then: the port is reopened once the device is back.
                const auto now = std::chrono::steady_clock::now();
                if (!lastTry || now - *lastTry >= lineRetryInterval) {
                    lastTry = now;
                    bus->RecoverLine();
                }
                continue;
            }
            if (test) {
                int tenths = INT_MIN;
                const CCommandResult r = test->ReadTemperature(&tenths, nullptr);
                // A short reply leaves the value unread.
                if (!r.Failed() && tenths != INT_MIN) {
                    const float celsius = float(tenths) / 10.0f;
                    if (celsius >= -10.0f && celsius <= 50.0f)
                        fTemperature = celsius;
                }
            }
            if (pump) {
                int bits = 0;
                // A failed read keeps the last reading.
                if (!pump->ReadLiquidSensors(&bits).Failed()) {
                    nLiquid = quint32(bits);
                    bLiquidRead = true;
                }
            }
        }
    } catch (const CException &) {
        // The line is gone: the monitor ends quietly.
    }
}

void CHemraDoc::OnLineState(bool up)
{
    bInitialised = up;
    if (up) {
        m_statusLine = QString::fromUtf8(kLineBackText);
        ReleaseStoppedPositions();
    }
    PostIdleUpdate();
}

QString CHemraDoc::TakeStatusLine()
{
    return std::exchange(m_statusLine, QString());
}

void CHemraDoc::SetAlarmSound(bool on)
{
    if (!on) {
        pAlarmThread.request_stop();
        return;
    }
    if (bAlarmRunning)
        return;
    StopThread(pAlarmThread);   // the one that has ended
    bAlarmRunning = true;
    pAlarmThread = std::jthread([this](std::stop_token stop) { AlarmSoundThread(stop); });
    PostIdleUpdate();
}

void CHemraDoc::AlarmSoundThread(std::stop_token stop)
{
    while (!WaitForStop(stop, kAlarmWait))
        Beep(kAlarmHz, kAlarmBeepMs);
    bAlarmRunning = false;
    PostIdleUpdate();
}

bool CHemraDoc::StartMaintenance(int operation)
{
    if (!pCmd || bMaintRunning)
        return false;
    StopThread(pMaintThread);   // the one that has ended
    bMaintRunning = true;
    pMaintThread = std::jthread([this, operation](std::stop_token stop) { MaintenanceThread(stop, operation); });
    return true;
}

void CHemraDoc::MaintenanceThread(std::stop_token stop, int operation)
{
    try {
        RunMaintenance(operation);
    } catch (const CUserException &) {
    } catch (const CException &e) {
        // At shut-down nobody is left to answer.
        if (!stop.stop_requested())
            e.ReportError();
    }
    bMaintRunning = false;
    PostIdleUpdate();
}

void CHemraDoc::RunMaintenance(int operation)
{
    CCmd &cmd = *pCmd;
    const CModelInfo &model = *GetCurrentModel();
    switch (operation) {
    case 0:
        cmd.CleanNeedle(0);
        break;
    case 1: {
        CommandLocks locks(cmd);
        for (int i = 0; i < 3; ++i)
            cmd.Clean(-1, false, false);
        break;
    }
    case 2:
        cmd.Drain(0);
        break;
    case 3: {
        CommandLocks locks(cmd);
        if (model.bAutoSampler) {
            if (model.bCapillary) {
                for (int i = 0; i < 3; ++i)
                    cmd.Clean(-1, true, false);
            }
            if (model.bConePlate) {
                for (int i = 0; i < 3; ++i)
                    cmd.Clean(-1, false, false);
            }
        }
        if (model.bConePlate)
            cmd.CleanNeedle(0);
        break;
    }
    case 4:
        cmd.Clean(-1, true, false);
        break;
    default:
        break;
    }
}

void CHemraDoc::StartInitThread()
{
    if (!pCmd || bInitRunning)
        return;
    StopThread(pInitThread);   // the one that has ended
    bInitRunning = true;
    pInitThread = std::jthread([this](std::stop_token stop) { InitThread(stop); });
}

void CHemraDoc::InitThread(std::stop_token)
{
    try {
        CommandLocks locks(*pCmd);
        OnInitInstrument();
        if (GetCurrentModel()->bConePlate)
            pCmd->Clean(-1, false, false);
        bInitDone = true;
    } catch (const CException &) {
        // The queue resumes all the same; the next first entry initialises again.
    }
    bInitRunning = false;
    PostIdleUpdate();
    PostResumeQueue();
}

void CHemraDoc::SetMainWindow(std::shared_ptr<CMailbox> window)
{
    std::lock_guard lock(m_mainWindowMutex);
    m_mainWindow = std::move(window);
}

std::shared_ptr<CMailbox> CHemraDoc::MainWindow() const
{
    std::lock_guard lock(m_mainWindowMutex);
    return m_mainWindow;
}

void CHemraDoc::PostIdleUpdate()
{
    if (std::shared_ptr<CMailbox> window = MainWindow())
        window->post(WM_IDLEUPDATECMDUI, 1, 0);
}

void CHemraDoc::PostResumeQueue()
{
    if (std::shared_ptr<CMailbox> window = MainWindow())
        window->post(WM_RESUME_QUEUE, 0, 0);
}
