// Arbitrary bytes through Talvo's frame handling, one at a time as the port hands them over.
#include "drivers/talvo/CTalvoFrame.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static CTalvoFrame frame;
    frame.Clear();
    bool progress = false;
    for (size_t i = 0; i < size; ++i) {
        const CTalvoFrame::Step step = frame.Handle(data[i]);
        if (step.showProgress) {
            if (progress)
                std::abort();   // shown twice in one frame
            progress = true;
        }
        if (step.hideProgress)
            progress = false;
        for (const DeviceResult &result : step.results) {
            if (result.size == DEVICE_RESULT_FILLED && !std::isfinite(result.maxRate))
                std::abort();
        }
    }
    return 0;
}
