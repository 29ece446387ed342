#pragma once

#include "brontil/base/GeometryF.h"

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

// Linear mapping between a logical range (from0..from1) and a device range (to0..to1),
// in float: to0 + (v - from0) * (to1 - to0) / (from1 - from0).
float MapLinear(float v, float from0, float from1, float to0, float to1);

// The linear axis from `from` to `to`: ratio (axis length over label size) gives the
// number of intervals, their length the tick, and the walk the grid positions.
std::vector<AxisTick> LinearAxis(float from, float to, float ratio,
                                 const std::function<float(float)> &toDevice,
                                 float deviceStart, float deviceEnd);

// Device to logical through a chart's own (virtual) LogX and LogY, coordinates truncated
// first; a rectangle maps as its two corners.
template <typename Chart>
void DeviceToLogical(const Chart &chart, CPointF *points, int count)
{
    for (int i = 0; i < count; ++i) {
        const float x = chart.LogX(int(points[i].x));
        const float y = chart.LogY(int(points[i].y));
        points[i] = {x, y};
    }
}

template <typename Chart>
void DeviceToLogical(const Chart &chart, CRectF *rect)
{
    CPointF corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    DeviceToLogical(chart, corners, 2);
    *rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

} // namespace ChartMath
