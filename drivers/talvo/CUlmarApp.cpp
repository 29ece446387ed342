#include "drivers/talvo/CUlmarApp.h"

#include "drivers/DriverExports.h"
#include "platform/CPrompter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

namespace {

constexpr quint32 kBaud = 9600;

} // namespace

CUlmarApp::CUlmarApp() = default;

CUlmarApp::~CUlmarApp()
{
    m_comm.Close();
    delete m_receiver.data();
}

int CUlmarApp::OpenDevice()
{
    if (!m_receiver)
        m_receiver = new QObject;   // made on the UI thread, where OpenDevice runs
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
    DeliverQueued();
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

void CUlmarApp::DeliverQueued()
{
    if (m_receiver)
        QCoreApplication::sendPostedEvents(m_receiver, QEvent::MetaCall);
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
    if (!m_receiver)
        return;
    if (step.showProgress)
        QMetaObject::invokeMethod(m_receiver, [this] { ShowProgress(); }, Qt::QueuedConnection);
    for (const DeviceResult &result : step.results)
        QMetaObject::invokeMethod(m_receiver, [this, result] { Deliver(result); }, Qt::QueuedConnection);
    if (step.report) {
        const QString text = *step.report;
        QMetaObject::invokeMethod(
            m_receiver, [text] { CPrompter::instance().messageBox(text, QStringLiteral("信息"), MB_OK); },
            Qt::QueuedConnection);
    }
    if (step.hideProgress)
        QMetaObject::invokeMethod(m_receiver, [this] { HideProgress(); }, Qt::QueuedConnection);
}

void CUlmarApp::Deliver(const DeviceResult &result)
{
    SendResult(result.sampleIndex, result);
}

namespace {

CUlmarApp theApp;

} // namespace

HEMRA_DRIVER_EXPORTS(theApp)
