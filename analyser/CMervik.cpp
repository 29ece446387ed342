#include "analyser/CMervik.h"

#include "analyser/AnalyserFrame.h"
#include "analyser/AnalyserLog.h"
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
    std::lock_guard lock(m_exchangeLock);
    m_portName = portName;
    m_closed = false;
    return OpenPort(m_portName);
}

bool CMervik::OpenPort(const QByteArray &portName)
{
    if (!m_port->Open(portName.constData()))
        return false;
    DCB *dcb = m_port->GetDCB();
    m_port->InitDCB(dcb, BaudRate, 8, NOPARITY, ONESTOPBIT);
    if (!m_port->SetCommState(dcb)) {
        m_port->Close();
        return false;
    }
    const COMMTIMEOUTS timeouts {0, 0, ByteTimeoutMs, 0, ByteTimeoutMs};
    if (!m_port->SetCommTimeouts(&timeouts))
        return false;
    m_lineLost = false;
    m_replyOutstanding = false;
    return true;
}

// Not under the exchange lock: an exchange in progress is woken and fails at once.
bool CMervik::Close()
{
    m_closed = true;
    return m_port->Close();
}

bool CMervik::Reopen()
{
    std::lock_guard lock(m_exchangeLock);
    if (!m_lineLost)
        return m_port->IsOpen();
    if (m_closed || m_portName.isEmpty() || !OpenPort(m_portName))
        return false;
    // A Close that came meanwhile wins.
    if (m_closed) {
        m_port->Close();
        m_lineLost = true;
        return false;
    }
    qCInfo(lcAnalyser).noquote() << "port" << QString::fromUtf8(m_portName) << "opened again";
    return true;
}

void CMervik::SetLineWatch(std::function<void()> lost) { m_lineWatch = std::move(lost); }

void CMervik::CheckLine()
{
    if (!m_port->IsLineLost())
        return;
    m_port->Close();
    if (m_lineLost.exchange(true))
        return;
    qCWarning(lcAnalyser).noquote() << "the line to the analyser is lost; port" << QString::fromUtf8(m_portName)
                                    << "closed";
    if (m_lineWatch)
        m_lineWatch();
}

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
    // A lost line, or one closed at shut-down: nothing is written. The caller's repeats
    // and the shut-down decide what that means.
    if (!m_port->IsOpen()) {
        result.nCode = TransportCode(TransportWriteFailed, unit);
        return result;
    }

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
        CheckLine();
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
    if (result.Failed())
        CheckLine();
    if (result.Failed()) {
        qCInfo(lcAnalyser).noquote() << QString::asprintf("exchange failed 0x%08X:", unsigned(result.nCode))
                                     << EscapeWireBytes(result.strSent) << "->"
                                     << EscapeWireBytes(result.strReceived);
    } else {
        qCDebug(lcAnalyser).noquote() << "received" << EscapeWireBytes(result.strReceived);
    }
    return result;
}
