#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Wixor's block of typed records, apart from the port: each record carries one value,
// which the module sends as a plain value (x 100 of what the host stores).
class CWixorBlock
{
public:
    static constexpr int kBufferSize = 0x11000;

    struct Value
    {
        int sample;   // the record's byte 0
        int value;
    };
    struct Walk
    {
        std::vector<Value> values;   // in block order, records without a value left out
        bool error = false;          // a record of an unknown type, or one cut short
    };

    // The values of the records in the block's bytes, up to the first bad record.
    static Walk Read(const uint8_t *block, size_t length);
    // A record's length by its type; 0 for a type outside the protocol.
    static int RecordLength(uint8_t type);
};
