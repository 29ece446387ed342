/*
 * Takes one byte per call and reports whether to go on; the running count m_seen never restarts,
 * while m_kept falls back to 0 on noise and at '>'.
 */
#include "analyser/ReplyAssembler.h"

#include "analyser/AnalyserFrame.h"
#include "analyser/CCommandResult.h"

ReplyAssembler::Step ReplyAssembler::feed(char byte)
{
    ++m_seen;
    if (m_seen > MaxNoiseBytes && m_kept == 0) {
        m_failure = TransportBadFrame;
        return Step::Failed;
    }
    if (m_seen > MaxExchangeBytes) {
        m_failure = TransportTimeout;
        return Step::Failed;
    }
    if (byte == FrameStart)
        m_kept = 0;
    if (m_size <= 0) {
        m_failure = TransportBadFrame;
        return Step::Failed;
    }
    m_buffer[m_kept++] = byte;
    if (m_kept == 1 && byte != FrameStart)
        m_kept = 0;
    // A CR also completes with no frame begun, and keptLength() is then 0. It is tested before the
    // size limit, so the CR may take the buffer's last byte.
    if (byte == FrameEnd)
        return Step::Complete;
    if (m_kept >= m_size) {
        m_failure = TransportBadFrame;
        return Step::Failed;
    }
    return Step::More;
}
