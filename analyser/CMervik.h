#pragma once

#include "analyser/CDeviceDriver.h"
#include "analyser/LockRanks.h"
#include "platform/RankedMutex.h"

#include <atomic>
#include <functional>
#include <memory>

class CComm;

// The analyser transport: one synchronous exchange at a time over one serial port.
class CMervik : public CDeviceDriver
{
public:
    // The line's settings and per-byte read time-out.
    static constexpr quint32 BaudRate = 57600;
    static constexpr quint32 ByteTimeoutMs = 100;
    // However the peer trickles bytes, an exchange ends (as a time-out) after this long.
    static constexpr quint64 MaxExchangeMs = 1000;
    // After a timed-out exchange the line must stay quiet this long before the next
    // request, for at most SettleRounds late arrivals.
    static constexpr quint32 SettleQuietMs = ByteTimeoutMs;
    static constexpr int SettleRounds = 10;
    // A reply that trickles in (fewer than GatherBytes in a read) is read again only after
    // a short gather pause, not once per byte: at 57600 baud this lets about eleven bytes
    // collect, and costs at most this long after the reply's last byte.
    static constexpr quint32 GatherBytes = 8;
    static constexpr int GatherUs = 2000;
    // Bytes of the received text kept for the result's message.
    static constexpr int MaxReceivedText = 256;

    CMervik();
    // A port of another kind (tests); owned.
    explicit CMervik(std::unique_ptr<CComm> port);
    ~CMervik() override;

    bool EnumPorts(QStringList &names) override;
    bool Open(const char *portName) override;
    bool Close() override;
    // On a port that is not open nothing is written: the result is a write failure.
    CCommandResult Transact(const char *request, int length, char *reply, int replySize,
                            int *replyLength = nullptr) override;
    bool IsLineLost() const override { return m_lineLost; }
    bool Reopen() override;
    void SetLineWatch(std::function<void()> lost) override;

private:
    void SettleLine();
    bool OpenPort(const QByteArray &portName);
    // After a failed transfer: a vanished device closes the port and is told once.
    void CheckLine();

    std::unique_ptr<CComm> m_port;
    QByteArray m_portName;                 // of the last Open; guarded by m_exchangeLock
    std::atomic<bool> m_lineLost{false};
    std::atomic<bool> m_closed{false};     // closed on purpose: no reopening
    std::function<void()> m_lineWatch;     // set before exchanges begin
    // The last exchange timed out: its reply may still come. Guarded by m_exchangeLock.
    bool m_replyOutstanding = false;
    // Serialises whole exchanges (request and reply) of every thread on the port.
    RankedMutex m_exchangeLock{LockRankTransport, "transport"};
};
