#pragma once

#include "brontil/base/GeometryF.h"
#include "brontil/ChartMath.h"

#include <QColor>
#include <QString>

#include <vector>

class QPainter;

// The axis chart: maps a logical value range onto a device box and draws a framed plot
// area with grid lines, tick labels, axis titles and polylines into any paint device (a
// widget, an image, a printer, an SVG generator). Derived charts replace the mapping or
// the drawing of either axis through the virtual operations.
//
// Callers set the ranges, the box, the colour and the titles by writing the fields; the
// two ends of each range and the two sides of the box must differ.
class CChartPlus
{
public:
    CChartPlus();
    virtual ~CChartPlus();
    CChartPlus(const CChartPlus &) = default;
    CChartPlus &operator=(const CChartPlus &) = default;

    virtual void Draw(QPainter *painter);
    virtual void DrawX(QPainter *painter);
    virtual void DrawY(QPainter *painter);
    // Joins the points with straight lines, clipped to the box grown by one unit; fewer
    // than two points draw nothing.
    virtual void DrawPoints(QPainter *painter, const CPointF *points, int count, QColor colour);
    virtual float LogX(int deviceX) const;
    virtual float LogY(int deviceY) const;
    virtual float DevX(float x) const;
    virtual float DevY(float y) const;

    // Device to logical, through the (virtual) mapping; coordinates are truncated first.
    void DPtoLP(CRectF *rect) const;
    void DPtoLP(CPointF *points, int count) const;
    static float GetTick(float step, int *exponent = nullptr)
    {
        return ChartMath::GetTick(step, exponent);
    }

    // The grid lines and labels the axes draw, for a label box of the given size (the
    // box of "ABCD" in the chart font).
    std::vector<ChartMath::AxisTick> TicksX(float labelWidth) const;
    std::vector<ChartMath::AxisTick> TicksY(float labelHeight) const;

    CRectF m_rcLogical{0.0f, 0.0f, 1.0f, 1.0f}; // left x, top y (the larger), right x, bottom y
    CRectF m_rcDevice{0.0f, 0.0f, 1.0f, 1.0f};  // the plot box in the output's units
    QColor m_clr = QColor::fromRgba(0xFF808080u); // frame, grid, labels and titles
    QString m_szTitleY;
    QString m_szTitleX;
};
