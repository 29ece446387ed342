#pragma once

#include "sim/SimSerialPeer.h"

// The Wixor platelet-aggregation analyser: answers a call '1' with '0', and on the next
// '1' sends its stored records as one block behind a two-byte length (most significant
// first). A test may announce a length other than the block's, or stall part-way.
class SimWixor : public SimSerialPeer
{
public:
    using SimSerialPeer::SimSerialPeer;

    int answerCall = 1;            // answers the n-th call; 0: never answers
    uint8_t answer = '0';
    std::vector<uint8_t> block;
    int announced = -1;            // the length sent; -1: the block's own; -2: none
    int stallAfter = -1;           // sends only this many bytes of the block; -1: all

    int calls() const { return m_calls; }
    bool acknowledged() const { return m_acknowledged; }   // '2' came
    int cancels() const { return m_cancels; }              // 's' came

    // Appends one record: sample, type, flag, an unused byte, the value, and zeros up to
    // the record's length.
    void AddRecord(uint8_t sample, uint8_t type, int value, uint8_t flag = 0, int length = 6);

protected:
    void OnByte(uint8_t byte, quint64 nowMs) override;

private:
    int m_calls = 0;
    bool m_answered = false;
    bool m_acknowledged = false;
    int m_cancels = 0;
};
