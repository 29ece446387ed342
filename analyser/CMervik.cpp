#include "analyser/CMervik.h"

#include "analyser/AnalyserFrame.h"
#include "analyser/AnalyserLog.h"
#include "analyser/CUserException.h"
#include "analyser/ReplyAssembler.h"
#include "brontil/base/CComm.h"
#include "platform/Clock.h"

#include <chrono>
#include <cstring>
#include <thread>

CMervik::CMervik() : m_port(std::make_unique<CComm>()) {}

CMervik::CMervik(std::unique_ptr<CComm> port) : m_port(std::move(port)) {}

CMervik::~CMervik() = default;

bool CMervik::EnumPorts(QStringList &names) { return CComm::EnumPort(names); }

bool CMervik::Open(const char *portName)
{
    if (!m_port->Open(portName))
        return false;
    DCB *dcb = m_port->GetDCB();
    m_port->InitDCB(dcb, BaudRate, 8, NOPARITY, ONESTOPBIT);
    if (!m_port->SetCommState(dcb)) {
        m_port->Close();
        return false;
    }
    const COMMTIMEOUTS timeouts {0, 0, ByteTimeoutMs, 0, ByteTimeoutMs};
    return m_port->SetCommTimeouts(&timeouts);
}

bool CMervik::Close() { return m_port->Close(); }

// A unit that answers after its exchange timed out would have its late frame taken as the
// reply to the next request of the same letters: wait for the line to fall quiet first.
void CMervik::SettleLine()
{
    for (int round = 0; round < SettleRounds; ++round) {
        m_port->ClearInQueue();
        if (!m_port->WaitEvent(SettleQuietMs, EV_RXCHAR))
            return;
    }
}

CCommandResult CMervik::Transact(const char *request, int length, char *reply, int replySize, int *replyLength)
{
    const char unit = length > 1 ? request[1] : '\0';
    const char command = length > 2 ? request[2] : '\0';
    CCommandResult result;

    std::lock_guard lock(m_exchangeLock);
    if (!m_port->IsOpen())
        throw CUserException();

    if (m_replyOutstanding)
        SettleLine();
    m_port->ClearInQueue();
    // The reply may land in the request's own buffer: keep the request first.
    result.strSent = QByteArray(request, int(strnlen(request, size_t(length))));
    qCDebug(lcAnalyser).noquote() << "send" << EscapeWireBytes(result.strSent);
    // The time limit counts from before the write: the reply can start at once.
    const quint64 started = tickMs();
    if (!m_port->Write(request, quint32(length))) {
        result.nCode = TransportCode(TransportWriteFailed, unit);
        qCInfo(lcAnalyser).noquote() << "write failed:" << EscapeWireBytes(result.strSent);
        return result;
    }

    ReplyAssembler assembler(reply, replySize);
    ReplyAssembler::Step step = ReplyAssembler::Step::More;
    // What the port holds is taken in one call; bytes after the frame's CR are stale and
    // would be cleared by the next exchange anyway.
    char chunk[ReplyAssembler::MaxExchangeBytes];
    quint32 got = 0;
    while (step == ReplyAssembler::Step::More) {
        if (!m_port->ReadSome(chunk, sizeof chunk, &got))
            break;
        for (quint32 i = 0; i < got && step == ReplyAssembler::Step::More; ++i) {
            if (tickMs() - started >= MaxExchangeMs) {
                step = ReplyAssembler::Step::Failed;
                break;
            }
            if (result.strReceived.size() < MaxReceivedText)
                result.strReceived.append(chunk[i]);
            step = assembler.feed(chunk[i]);
        }
        // Real time, not the platform clock: this paces system calls, it is no protocol
        // wait, and virtual time must not move with it.
        if (step == ReplyAssembler::Step::More && got < GatherBytes)
            std::this_thread::sleep_for(std::chrono::microseconds(GatherUs));
    }

    const int kept = assembler.keptLength();
    if (replyLength)
        *replyLength = kept;
    if (kept < replySize)
        reply[kept] = '\0';

    if (step == ReplyAssembler::Step::Failed)
        result.nCode = TransportCode(assembler.failure() ? assembler.failure() : TransportTimeout, unit);
    else
        result.nCode = AcceptReply(reply, kept, unit, command);

    m_replyOutstanding = result.nCode == TransportCode(TransportTimeout, unit);
    if (result.Failed()) {
        qCInfo(lcAnalyser).noquote() << QString::asprintf("exchange failed 0x%08X:", unsigned(result.nCode))
                                     << EscapeWireBytes(result.strSent) << "->"
                                     << EscapeWireBytes(result.strReceived);
    } else {
        qCDebug(lcAnalyser).noquote() << "received" << EscapeWireBytes(result.strReceived);
    }
    return result;
}
