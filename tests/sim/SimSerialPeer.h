#pragma once

#include <QtGlobal>
#include <cstdint>
#include <deque>
#include <vector>

class Pty;

// An instrument on the master side of a pseudo-terminal, run step by step by the test's
// virtual clock (Poll from its sleep hook): the product, waiting on that clock, is idle
// while the peer reads what the product sent and answers. Bytes the peer sends are paced
// a few per step, as a serial line would, and each step waits until the product's side
// has them, so every run is the same.
class SimSerialPeer
{
public:
    struct Received
    {
        uint8_t byte;
        quint64 atMs;   // virtual time the peer saw it
    };

    explicit SimSerialPeer(Pty &pty) : m_pty(pty) {}
    virtual ~SimSerialPeer() = default;

    // One step at virtual time nowMs: takes the product's bytes, then sends what is due.
    void Poll(quint64 nowMs);
    // Takes what the product sent last (after its transfer ended).
    void Drain();

    const std::vector<Received> &received() const { return m_received; }
    std::vector<uint8_t> receivedBytes() const;
    // Bytes sent at most per step (a 9600-baud line moves about 10 in 10 ms).
    int bytesPerStep = 64;

protected:
    virtual void OnByte(uint8_t byte, quint64 nowMs) = 0;
    void Queue(const std::vector<uint8_t> &bytes);
    // Stops sending what is queued and not yet sent (the instrument stalls).
    void StopSending() { m_outbound.clear(); }

private:
    void TakeInput(quint64 nowMs, int waitMs);
    bool Write(const uint8_t *bytes, size_t count);

    Pty &m_pty;
    std::vector<Received> m_received;
    std::deque<uint8_t> m_outbound;
};
