// Arbitrary bytes as a stream of Vestro records, nine at a time as the module reads them.
#include "drivers/vestro/CVestroRecord.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (size_t at = 0; at + CVestroRecord::kSize <= size; at += CVestroRecord::kSize) {
        DeviceResult result {};
        const CVestroRecord::Status status = CVestroRecord::Decode(data + at, &result);
        if (status == CVestroRecord::Status::BadDigit)
            continue;
        if (result.sampleIndex < 0 || result.sampleIndex > 999 || result.esr < 0 || result.esr > 999
            || result.hct < 0 || result.hct > 9.99f || result.size != 0 || result.dateText)
            std::abort();
        if ((status == CVestroRecord::Status::Result) != (result.esr > 0 || result.hct > 0))
            std::abort();
    }
    return 0;
}
