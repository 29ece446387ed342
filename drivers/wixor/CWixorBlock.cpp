#include "drivers/wixor/CWixorBlock.h"

namespace {

// Both mean "no value": nothing is sent for such a record.
constexpr int kNoValue = 0xFFFF;
constexpr int kNoValueToo = 60000;
constexpr uint8_t kRawFlag = 0x80;   // type 3: the value is sent as it stands

} // namespace

int CWixorBlock::RecordLength(uint8_t type)
{
    if (type == 0)
        return 18;
    if (type <= 16)
        return 6;
    if (type >= 0x80 && type <= 0x85)
        return 16;
    return 0;
}

CWixorBlock::Walk CWixorBlock::Read(const uint8_t *block, size_t length)
{
    Walk walk;
    size_t offset = 0;
    while (offset < length) {
        const uint8_t *record = block + offset;
        // The type is the record's second byte: a record cut short before it or before
        // its value is no record.
        const size_t left = length - offset;
        const int size = left >= 2 ? RecordLength(record[1]) : 0;
        if (size == 0 || left < size_t(size)) {
            walk.error = true;
            return walk;
        }
        const uint8_t type = record[1];
        const int v = record[4] * 256 + record[5];
        offset += size_t(size);
        if (v == kNoValue || v == kNoValueToo)
            continue;
        int value = v * 10;
        if (type == 3)
            value = record[2] < kRawFlag ? v / 10 : v;
        else if (type == 4 || type == 5)
            value = v;
        walk.values.push_back({record[0], value});
    }
    return walk;
}
