/*
 * Turns a value range and a label spacing into labelled grid positions: LinearAxis divides the
 * range by the interval count, rounds that step to a tick, takes the decimals from the tick's
 * exponent and lets LinearTicks walk the axis.
 */
#include "brontil/ChartMath.h"

#include <cmath>
#include <cstdlib>

namespace ChartMath {

namespace {

constexpr float kSmallestTick = 0.00001f;
// Enough for any axis on any output; stops a degenerate range from walking forever.
constexpr int kMostTicks = 10000;

} // namespace

float GetTick(float step, int *exponent)
{
    float tick = 1.0f;
    const float a = std::fabs(step);
    if (a >= kSmallestTick) {
        const float m = std::pow(10.0f, std::floor(std::log10(a)));
        const int k = int(a / m);
        // k is the truncated leading digit, so a step of 27 gives 20, 30 gives 50 and 70 gives
        // 100.
        const float multiplier = k <= 1 ? 1.0f : k <= 2 ? 2.0f : k <= 5 ? 5.0f : 10.0f;
        tick = m * multiplier;
        if (tick < kSmallestTick)
            tick = kSmallestTick;
        if (step < 0)
            tick = -tick;
    }
    // Taken from the finished tick, because rounding up can raise the power: a step of 70 becomes
    // 100, exponent 2.
    if (exponent)
        *exponent = int(std::floor(std::log10(std::fabs(tick))));
    return tick;
}

int LabelDecimals(int exponent)
{
    return exponent < 0 ? -exponent : 0;
}

int IntervalCount(float ratio)
{
    // Written as a negation so that a NaN ratio gives 2 as well.
    if (!(ratio > 2.0f))
        return 2;
    return ratio >= float(kMostTicks) ? kMostTicks : int(ratio);
}

QString FormatValue(float value, int decimals)
{
    return QString::asprintf("%.*f", decimals, double(value));
}

std::vector<AxisTick> LinearTicks(float first, float tick, int decimals,
                                  const std::function<float(float)> &toDevice,
                                  float deviceStart, float deviceEnd)
{
    std::vector<AxisTick> ticks;
    // An infinite or NaN quotient could not be converted to int below.
    if (tick == 0.0f || !std::isfinite(first / tick))
        return ticks;
    // With a tick of 5, first = 7 starts at 5 and first = -7 at -5.
    float v = tick * float(int(first / tick));
    for (int i = 0; i < kMostTicks; ++i, v += tick) {
        const float device = toDevice(v);
        // The negated test also ends the walk when the mapping yields NaN.
        if (!(device <= deviceEnd))
            break;
        if (device >= deviceStart)
            ticks.push_back({v, device, FormatValue(v, decimals)});
    }
    return ticks;
}

float MapLinear(float v, float from0, float from1, float to0, float to1)
{
    return to0 + (v - from0) * (to1 - to0) / (from1 - from0);
}

std::vector<AxisTick> LinearAxis(float from, float to, float ratio,
                                 const std::function<float(float)> &toDevice,
                                 float deviceStart, float deviceEnd)
{
    int exponent = 0;
    const float tick = GetTick((to - from) / float(IntervalCount(ratio)), &exponent);
    return LinearTicks(from, tick, LabelDecimals(exponent), toDevice, deviceStart, deviceEnd);
}

} // namespace ChartMath
