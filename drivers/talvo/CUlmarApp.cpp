#include "drivers/talvo/CUlmarApp.h"

#include "drivers/DriverExports.h"
#include "platform/CMailbox.h"
#include "platform/CMessageEvent.h"
#include "platform/CPrompter.h"

#include <functional>

namespace {

constexpr quint32 kBaud = 9600;
// Wakes the UI thread for the queued steps. Through the platform's messages, whose
// hand-over the thread checker sees; the steps themselves pass under the mutex.
constexpr UINT kRunPending = 0x401;

// The module's object on the UI thread that the monitor thread wakes.
class PendingReceiver : public QObject
{
public:
    explicit PendingReceiver(std::function<void()> run) : m_run(std::move(run)) {}

    bool event(QEvent *event) override
    {
        if (CMessageEvent::from(event)) {
            m_run();
            return true;
        }
        return QObject::event(event);
    }

private:
    std::function<void()> m_run;
};

} // namespace

CUlmarApp::CUlmarApp() = default;

CUlmarApp::~CUlmarApp()
{
    m_comm.Close();
    delete m_receiver.data();
}

int CUlmarApp::OpenDevice()
{
    if (!m_receiver) {
        // Made on the UI thread, where OpenDevice runs.
        m_receiver = new PendingReceiver([this] { RunPending(); });
        m_hReceiver = CMailbox::handleOf(m_receiver);
    }
    m_comm.Close();
    if (!m_comm.Open(GetComPort()))
        return 0;
    DCB dcb;
    m_comm.InitDCB(&dcb, kBaud, 8, NOPARITY, ONESTOPBIT);
    m_comm.SetCommState(&dcb);
    m_frame.Clear();
    m_comm.SetOwner([this](CComm *port, quint32 events, quint32 inQueue) { OnCommEvent(port, events, inQueue); });
    if (!m_comm.StartMonitor(EV_RXCHAR)) {
        m_comm.Close();
        return 0;
    }
    return 1;
}

int CUlmarApp::CloseDevice()
{
    // The monitor never waits for this thread, so stopping it is bounded.
    m_comm.StopMonitor();
    m_comm.Close();
    RunPending();
    HideProgress();   // a frame cut short by the close
    return 1;
}

void CUlmarApp::ShowProgress()
{
    if (m_pProgress)
        return;
    m_pProgress = new CProgressDlg(QStringLiteral("仪器数据正在传输,请不要取出标本!"));
    m_pProgress->Create(nullptr);
}

void CUlmarApp::HideProgress()
{
    if (!m_pProgress)
        return;
    m_pProgress->DestroyWindow();
    delete m_pProgress.data();
}

void CUlmarApp::RunPending()
{
    // One step at a time: the report's message box runs a loop of its own, in which a
    // later wake-up carries on with the next steps in their order.
    for (;;) {
        CTalvoFrame::Step step;
        {
            std::lock_guard lock(m_pendingMutex);
            if (m_pending.empty())
                return;
            step = std::move(m_pending.front());
            m_pending.pop_front();
        }
        if (step.showProgress)
            ShowProgress();
        for (const DeviceResult &result : step.results)
            SendResult(result.sampleIndex, result);
        if (step.report)
            CPrompter::instance().messageBox(*step.report, QStringLiteral("信息"), MB_OK);
        if (step.hideProgress)
            HideProgress();
    }
}

void CUlmarApp::OnCommEvent(CComm *port, quint32, quint32 inQueue)
{
    // The instrument sends one byte and waits for its echo: a burst is line noise.
    if (inQueue > 1) {
        port->ClearInQueue();
        return;
    }
    if (inQueue == 0)
        return;
    uint8_t byte = 0;
    quint32 done = 0;
    if (!port->Read(&byte, 1, &done) || done != 1)
        return;
    CTalvoFrame::Step step = m_frame.Handle(byte);
    if (step.echo)
        port->Write(&byte, 1);
    if (!step.showProgress && !step.hideProgress && !step.report && step.results.empty())
        return;
    {
        std::lock_guard lock(m_pendingMutex);
        m_pending.push_back(std::move(step));
    }
    PostMessage(m_hReceiver, kRunPending, 0, 0);
}

namespace {

CUlmarApp theApp;

} // namespace

HEMRA_DRIVER_EXPORTS(theApp)
