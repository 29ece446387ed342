/*
 * Runs the opening handshake with an instrument and offers the polling tools for the transfer that
 * follows. Begin opens the line, shows the dialog, and repeats the call byte until something
 * arrives; after it succeeds, the caller loops over Cancelled, Waiting, the reads and Idle. The
 * destructor closes port and dialog however the transfer ended.
 */
#include "drivers/TransferSession.h"

#include "brontil/base/CComm.h"
#include "drivers/CProgressDlg.h"
#include "platform/CPrompter.h"
#include "platform/Clock.h"

namespace {

// Short enough that Cancel answers at once; at 1200 baud a byte takes 8 ms.
constexpr quint32 kPollMs = 10;

} // namespace

TransferSession::TransferSession(CComm &port, const Protocol &protocol, const QString &caption)
    : m_port(port), m_protocol(protocol), m_caption(caption)
{
}

TransferSession::~TransferSession()
{
    m_port.Close();
    // The dialog may already have been deleted along with its owner, in which case the pointer is
    // null. Otherwise DestroyWindow enables the owner again before the dialog is deleted.
    if (m_pProgress) {
        m_pProgress->DestroyWindow();
        delete m_pProgress.data();
    }
}

bool TransferSession::Begin(int portNumber)
{
    if (!m_port.Open(portNumber)) {
        Fail(QStringLiteral("打开串口失败!"));
        return false;
    }
    DCB dcb;
    m_port.InitDCB(&dcb, m_protocol.baud, 8, NOPARITY, ONESTOPBIT);
    m_port.SetCommState(&dcb);
    // A freshly opened port starts empty, so bytes left from an earlier transfer cannot
    // pass for the instrument's answer.
    m_port.ClearInQueue();

    m_pProgress = new CProgressDlg(QStringLiteral("等待传输..."));
    m_pProgress->Create(CProgressDlg::SafeOwner());

    Send(m_protocol.call);
    quint64 called = Now();
    while (Waiting() == 0) {
        // Checked on every pass, because this is also where the user interface gets its events.
        if (Cancelled())
            return false;
        // The timer restarts with each call byte, so with 10 ms steps the next one goes out just
        // after 5000 ms.
        if (Since(called) > kWaitMs) {
            Send(m_protocol.call);
            called = Now();
        }
        Idle();
    }
    uint8_t answer = 0;
    // A single byte decides: anything but ready ends the transfer instead of being skipped.
    if (!Read(&answer, 1) || answer != m_protocol.ready) {
        Fail(QStringLiteral("传输数据失败!"));
        return false;
    }
    Send(m_protocol.start);
    // The events handled while waiting may have removed the dialog, hence the test.
    if (m_pProgress)
        m_pProgress->SetStatus(QStringLiteral("正在传输..."));
    return !Cancelled();
}

bool TransferSession::Cancelled()
{
    if (!m_port.IsOpen())
        return true;
    // A dialog gone with its owner leaves no way to cancel: take that as a cancel.
    if (m_pProgress && !m_pProgress->CheckCancelButton())
        return !m_port.IsOpen();
    Send(m_protocol.cancel);
    return true;
}

void TransferSession::Idle()
{
    sleepMs(kPollMs);
}

quint32 TransferSession::Waiting()
{
    return m_port.GetBytesInQueue();
}

bool TransferSession::Read(void *buffer, quint32 count)
{
    quint32 done = 0;
    // A short read counts as a failure, even when the port itself reports success.
    return m_port.Read(buffer, count, &done) && done == count;
}

bool TransferSession::ReadSome(void *buffer, quint32 count, quint32 *done)
{
    return m_port.ReadSome(buffer, count, done);
}

void TransferSession::Send(uint8_t byte)
{
    m_port.Write(&byte, 1);
}

quint64 TransferSession::Now()
{
    return tickMs();
}

quint64 TransferSession::Since(quint64 tick)
{
    const quint64 now = tickMs();
    // Answers 0 for a tick not yet reached; the unsigned difference would otherwise wrap to a huge
    // time.
    return now > tick ? now - tick : 0;
}

void TransferSession::Fail(const QString &text)
{
    CPrompter::instance().messageBox(text, m_caption, MB_OK | MB_ICONSTOP);
}

void TransferSession::Inform(const QString &text)
{
    CPrompter::instance().messageBox(text, m_caption, MB_OK);
}
