/*
 * Plays the device's side byte by byte: the call count decides when 'q' is answered, while 's'
 * sends the records and ending whether or not a call came before.
 */
#include "sim/SimVestro.h"

void SimVestro::OnByte(uint8_t byte, quint64)
{
    switch (byte) {
    case 'q':
        if (++m_calls == answerCall)
            Queue({answer});
        break;
    case 's':
        for (const Record &record : records)
            Queue(std::vector<uint8_t>(record.begin(), record.end()));
        Queue(ending);
        break;
    case 'u':
        m_acknowledged = true;
        break;
    case 0x7F:
        m_cancelled = true;
        StopSending();
        break;
    default:
        break;
    }
}
