/*
 * Starting the device fetches one length-prefixed block and turns it into values for the host.
 * ReceiveBlock fills m_buffer and m_nReceived, then RunTransfer acknowledges the block, has
 * CWixorBlock split it and sends the values. ReceiveBlock reports its own failures, so its caller
 * just returns.
 */
#include "drivers/wixor/CWixorApp.h"

#include "drivers/DriverExports.h"
#include "drivers/wixor/CWixorBlock.h"

#include <algorithm>

namespace {

constexpr TransferSession::Protocol kProtocol {9600, '1', '0', '1', 's'};
constexpr uint8_t kBlockReceived = '2';

} // namespace

// Holds 0x11000 = 69632 bytes, more than the 65535 that a two-byte length can announce, so a block
// always fits.
CWixorApp::CWixorApp() : m_buffer(CWixorBlock::kBufferSize, 0) {}

int CWixorApp::OpenDevice()
{
    // A second start while a transfer runs (its wait dialog handles events) is refused.
    if (!IsOpen())
        RunTransfer();
    return 0;
}

bool CWixorApp::ReceiveBlock(TransferSession &session)
{
    m_nReceived = 0;
    const quint64 asked = TransferSession::Now();
    while (session.Waiting() < 2) {
        if (TransferSession::Since(asked) > TransferSession::kWaitMs) {
            session.Fail(QStringLiteral("传输超时!"));
            return false;
        }
        if (session.Cancelled())
            return false;
        session.Idle();
    }
    uint8_t size[2] = {0, 0};
    if (!session.Read(size, 2)) {
        session.Fail(QStringLiteral("传输数据失败!"));
        return false;
    }
    // High byte first: 0x01 0x2C gives 1 * 256 + 44 = 300.
    const int length = size[0] * 256 + size[1];
    // Restarted whenever bytes arrive: a long block may take longer than kWaitMs as long as it
    // keeps coming.
    quint64 lastBytes = TransferSession::Now();
    while (m_nReceived < length) {
        if (session.Cancelled())
            return false;
        const quint32 waiting = session.Waiting();
        if (waiting > 0) {
            // Capped at what the block still lacks, so bytes after it are not read into the
            // buffer.
            const quint32 want = std::min<quint32>(quint32(length - m_nReceived), waiting);
            quint32 done = 0;
            if (session.ReadSome(m_buffer.data() + m_nReceived, want, &done) && done > 0) {
                m_nReceived += int(done);
                lastBytes = TransferSession::Now();
            }
            continue;
        }
        if (TransferSession::Since(lastBytes) > TransferSession::kWaitMs) {
            session.Fail(QStringLiteral("传输超时!"));
            return false;
        }
        session.Idle();
    }
    return true;
}

void CWixorApp::RunTransfer()
{
    TransferSession session(m_comm, kProtocol, ApplicationName());
    if (!session.Begin(GetComPort()) || !ReceiveBlock(session))
        return;
    // Confirms that the block arrived in full, not that its records are good: they are examined
    // only afterwards.
    session.Send(kBlockReceived);
    // Values found before a bad record are still sent, and the failure is reported after them.
    const CWixorBlock::Walk walk = CWixorBlock::Read(m_buffer.data(), size_t(m_nReceived));
    for (const CWixorBlock::Value &value : walk.values)
        SendValue(value.sample, value.value);
    if (walk.error)
        session.Fail(QStringLiteral("收到的数据里有错误! 请重新传输!"));
    else
        session.Inform(QStringLiteral("传输完成!"));
}

namespace {

CWixorApp theApp;

} // namespace

HEMRA_DRIVER_EXPORTS(theApp)
HEMRA_DRIVER_TYPE_EXPORT(theApp)
