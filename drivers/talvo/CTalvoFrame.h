#pragma once

#include "platform/DriverModule.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// Talvo's frame handling, one received byte at a time, without the port: what to echo,
// when the wait dialog shows and hides, and the frames' reports and results.
class CTalvoFrame
{
public:
    static constexpr int kBufferSize = 0x11000;

    struct Step
    {
        bool echo = false;
        bool showProgress = false;   // a result frame has begun (its fourth byte)
        bool hideProgress = false;   // the result frame that showed the dialog ended
        std::optional<QString> report;   // the channel-initialisation text
        std::vector<DeviceResult> results;
    };

    CTalvoFrame();
    Step Handle(uint8_t byte);
    void Clear();   // empty buffer, outside a frame
    bool InFrame() const { return m_inFrame; }

private:
    void ResetFrame(Step &step);
    void ProcessFrame(Step &step) const;

    std::vector<uint8_t> m_buffer;
    int m_count = 0;
    bool m_inFrame = false;
    bool m_transfer = false;
};
