#pragma once

#include <QString>

#include <functional>
#include <vector>

// Axis arithmetic shared by the charts: tick steps, label decimals and the walk of grid
// positions along an axis. Pure functions; nothing here paints.
namespace ChartMath {

// A grid line of an axis: its value, its device position and its label (empty: no label).
struct AxisTick
{
    float value = 0.0f;
    float device = 0.0f;
    QString label;
};

// A round tick near a step: 1, 2 or 5 times a power of ten, at least 0.00001, with the
// step's sign; steps below 0.00001 give 1. The power of ten goes to exponent when given.
float GetTick(float step, int *exponent = nullptr);

// Decimals of the labels of a tick with this exponent.
int LabelDecimals(int exponent);

// The number of axis intervals from a ratio of axis length to label size: truncated,
// at least 2.
int IntervalCount(float ratio);

// A value written as "%.*f" in the C locale.
QString FormatValue(float value, int decimals);

// Grid positions from the multiple of tick at or next to first (towards zero), stepping
// by tick while the mapped position stays at or before deviceEnd; only positions at or
// after deviceStart are kept. Each carries the formatted value as its label.
std::vector<AxisTick> LinearTicks(float first, float tick, int decimals,
                                  const std::function<float(float)> &toDevice,
                                  float deviceStart, float deviceEnd);

} // namespace ChartMath
