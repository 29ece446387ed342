/*
 * Drives a transfer from single received bytes. A '1' counts as a call until the answerCall-th one
 * is answered; from then on each '1' sends the length and block again. A '2' or 's' is recorded,
 * and 's' also stops sending, but neither goes back to counting calls.
 */
#include "sim/SimWixor.h"

#include <algorithm>

void SimWixor::AddRecord(uint8_t sample, uint8_t type, int value, uint8_t flag, int length)
{
    // The length must be at least 6, since the value's low byte sits at index 5; a value of 300 is
    // stored as 1, 44.
    std::vector<uint8_t> record(size_t(length), 0);
    record[0] = sample;
    record[1] = type;
    record[2] = flag;
    record[4] = uint8_t(value >> 8);
    record[5] = uint8_t(value & 0xFF);
    block.insert(block.end(), record.begin(), record.end());
}

void SimWixor::OnByte(uint8_t byte, quint64)
{
    switch (byte) {
    case '1':
        if (m_answered) {
            const int length = announced == -1 ? int(block.size()) : announced;
            if (length >= 0)
                Queue({uint8_t(length >> 8), uint8_t(length & 0xFF)});
            const size_t sent = stallAfter < 0 ? block.size() : std::min(block.size(), size_t(stallAfter));
            Queue(std::vector<uint8_t>(block.begin(), block.begin() + std::ptrdiff_t(sent)));
        } else if (++m_calls == answerCall) {
            m_answered = true;
            Queue({answer});
        }
        break;
    case '2':
        m_acknowledged = true;
        break;
    case 's':
        ++m_cancels;
        StopSending();
        break;
    default:
        break;
    }
}
