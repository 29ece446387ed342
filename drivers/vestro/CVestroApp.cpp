/*
 * Starting the device pulls in what the instrument has stored: records are read off the port one
 * at a time, decoded by CVestroRecord and handed to SendResult. The stream carries no count, so
 * its end shows as silence with two end bytes left waiting. The session object lives exactly as
 * long as one RunTransfer call.
 */
#include "drivers/vestro/CVestroApp.h"

#include "drivers/DriverExports.h"
#include "drivers/TransferSession.h"
#include "drivers/vestro/CVestroRecord.h"

namespace {

constexpr TransferSession::Protocol kProtocol {1200, 'q', 'r', 's', 0x7F};
constexpr uint8_t kEnd = 't';
constexpr uint8_t kEndAcknowledged = 'u';

} // namespace

int CVestroApp::OpenDevice()
{
    // A second start while a transfer runs (its wait dialog handles events) is refused.
    if (!IsOpen())
        RunTransfer();
    return 0;
}

void CVestroApp::RunTransfer()
{
    TransferSession session(m_comm, kProtocol, ApplicationName());
    if (!session.Begin(GetComPort()))
        return;
    // Restarted after each whole record, so the limit covers the gap between records, not the
    // whole transfer.
    quint64 idle = TransferSession::Now();
    for (;;) {
        // Waiting for all nine bytes keeps the reads aligned on record boundaries.
        if (session.Waiting() >= CVestroRecord::kSize) {
            uint8_t bytes[CVestroRecord::kSize];
            if (!session.Read(bytes, sizeof bytes)) {
                session.Fail(QStringLiteral("传输数据失败!"));
                return;
            }
            DeviceResult result;
            switch (CVestroRecord::Decode(bytes, &result)) {
            case CVestroRecord::Status::Result:
                SendResult(result.sampleIndex, result);
                break;
            case CVestroRecord::Status::NoResult:
                break;
            // Results sent before the bad record stay sent.
            case CVestroRecord::Status::BadDigit:
                session.Fail(QStringLiteral("传输数据失败!"));
                return;
            }
            idle = TransferSession::Now();
        } else if (TransferSession::Since(idle) > TransferSession::kWaitMs) {
            // Two end bytes never fill a record, so they are looked for only after kWaitMs without
            // one.
            uint8_t end[2] = {0, 0};
            if (session.Waiting() >= 2 && session.Read(end, 2) && end[0] == kEnd && end[1] == kEnd) {
                session.Send(kEndAcknowledged);
                session.Inform(QStringLiteral("传输完成!"));
            } else {
                session.Fail(QStringLiteral("传输超时!"));
            }
            return;
        }
        if (session.Cancelled())
            return;
        if (session.Waiting() < CVestroRecord::kSize)
            session.Idle();
    }
}

namespace {

CVestroApp theApp;

} // namespace

HEMRA_DRIVER_EXPORTS(theApp)
