#pragma once

#include "platform/DriverModule.h"

#include <cstdint>

// Vestro's nine-byte result record, apart from the port: three numbers of three decimal
// digits each (every byte a digit 0 to 9, most significant first, no checksum).
class CVestroRecord
{
public:
    static constexpr int kSize = 9;

    enum class Status {
        Result,     // a result to send
        NoResult,   // sedimentation rate and haematocrit both 0
        BadDigit,   // a byte above 9: the stream is corrupt
    };

    // Fills result in the short form (date null, size 0) unless the record is bad.
    static Status Decode(const uint8_t *bytes, DeviceResult *result);
};
