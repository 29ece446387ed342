#pragma once

#include <optional>

class CHemraChart;
class QEvent;
class QPainter;
class QWidget;

// The chart area of the measuring pages: black, the chart's frame, and a cursor line that
// the left button drags along the shear-rate axis.
namespace CursorChart {

// Handles the area's resize (the plot box follows it); the cursor's new shear rate for a
// left-button press or drag inside the plot, clamped to the axis.
std::optional<float> HandleEvent(CHemraChart &chart, QEvent *event);
// The black background and the frame.
void Begin(QPainter &painter, QWidget *area, CHemraChart &chart);
// The cursor as an inverted vertical line across the plot.
void DrawCursor(QPainter &painter, const CHemraChart &chart, float shearRate);

} // namespace CursorChart
