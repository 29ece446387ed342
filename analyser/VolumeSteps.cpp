/*
 * Divides in float, then truncates and checks the range in double: 10 µL at 0.3 µL per step gives
 * 33.3, so 33 steps, and -10 µL gives -33.
 */
#include "analyser/VolumeSteps.h"

#include <climits>
#include <cmath>

std::optional<int> VolumeToSteps(double volumeUl, float ulPerStep)
{
    if (!std::isfinite(ulPerStep) || ulPerStep <= 0.0f || !std::isfinite(volumeUl))
        return std::nullopt;
    // Float division, as the original's float arithmetic did.
    const float quotient = float(volumeUl) / ulPerStep;
    if (!std::isfinite(quotient))
        return std::nullopt;
    const double truncated = std::trunc(double(quotient));
    // Must precede the cast, since converting an out-of-range double to int is undefined; double
    // holds both limits exactly.
    if (truncated < double(INT_MIN) || truncated > double(INT_MAX))
        return std::nullopt;
    return int(truncated);
}
