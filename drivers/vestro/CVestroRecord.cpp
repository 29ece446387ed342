#include "drivers/vestro/CVestroRecord.h"

namespace {

int Number(const uint8_t *digits)
{
    return digits[0] * 100 + digits[1] * 10 + digits[2];
}

} // namespace

CVestroRecord::Status CVestroRecord::Decode(const uint8_t *bytes, DeviceResult *result)
{
    // A byte that is no digit would still give a plausible number: refuse it rather
    // than store a wrong sample or value.
    for (int i = 0; i < kSize; ++i) {
        if (bytes[i] > 9)
            return Status::BadDigit;
    }
    *result = DeviceResult {};
    result->sampleIndex = Number(bytes);
    result->dateText = nullptr;
    result->esr = float(Number(bytes + 3));
    result->hct = float(Number(bytes + 6)) / 100.0f;
    result->size = 0;
    if (result->esr > 0 || result->hct > 0)
        return Status::Result;
    return Status::NoResult;
}
