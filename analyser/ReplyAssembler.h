#pragma once

#include <QtGlobal>

// Collects a reply frame from the bytes of one exchange, one byte at a time: skips noise
// before '>', restarts the frame at every '>', ends at CR. Pure: the caller reads the bytes.
class ReplyAssembler
{
public:
    enum class Step
    {
        More,       // keep reading
        Complete,   // a CR ended the reading; judge kept() with AcceptReply
        Failed      // give up with failure()
    };

    // More than this many noise bytes before a frame starts fail the exchange.
    static constexpr int MaxNoiseBytes = 50;
    // A peer that never completes a frame cannot hold the line: after this many bytes the
    // exchange ends as a time-out ('>' restarts a frame, so the other limits never end it).
    static constexpr int MaxExchangeBytes = 512;

    // The kept frame goes into buffer (size bytes, the caller's reply buffer).
    ReplyAssembler(char *buffer, int size) : m_buffer(buffer), m_size(size) {}

    Step feed(char byte);

    const char *kept() const { return m_buffer; }
    int keptLength() const { return m_kept; }
    int bytesSeen() const { return m_seen; }
    // The transport failure number (TransportBadFrame or TransportTimeout) after Failed.
    int failure() const { return m_failure; }

private:
    char *m_buffer;
    int m_size;
    int m_kept = 0;
    int m_seen = 0;
    int m_failure = 0;
};
