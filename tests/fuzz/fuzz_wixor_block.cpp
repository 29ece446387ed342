// Arbitrary bytes as one Wixor block: the walk stays inside the block and stops at the
// first bad record.
#include "drivers/wixor/CWixorBlock.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy of exactly the block's length, so reading past it is caught.
    const std::vector<uint8_t> block(data, data + size);
    const CWixorBlock::Walk walk = CWixorBlock::Read(block.data(), block.size());
    size_t shortest = 0;
    for (const CWixorBlock::Value &value : walk.values) {
        if (value.sample < 0 || value.sample > 255 || value.value < 0 || value.value > 65535 * 10)
            std::abort();
        shortest += 6;
    }
    if (shortest > size)
        std::abort();   // more values than the block has records
    return 0;
}
