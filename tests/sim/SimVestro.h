#pragma once

#include "sim/SimSerialPeer.h"

#include <array>

// The Vestro sedimentation and haematocrit analyser: answers a call 'q' with 'r', and
// on 's' sends its stored records of nine digits and the end mark 't','t'.
class SimVestro : public SimSerialPeer
{
public:
    using Record = std::array<uint8_t, 9>;
    using SimSerialPeer::SimSerialPeer;

    int answerCall = 1;            // answers the n-th call; 0: never answers
    uint8_t answer = 'r';
    std::vector<Record> records;
    std::vector<uint8_t> ending = {'t', 't'};   // after the records

    int calls() const { return m_calls; }
    bool acknowledged() const { return m_acknowledged; }   // 'u' came
    bool cancelled() const { return m_cancelled; }         // 0x7F came

protected:
    void OnByte(uint8_t byte, quint64 nowMs) override;

private:
    int m_calls = 0;
    bool m_acknowledged = false;
    bool m_cancelled = false;
};
