#pragma once

#include "brontil/CChartPlus.h"

#include <QPolygon>
#include <QPolygonF>

#include <functional>

class CPointArray;
class CViscData;

// The chart of viscosity (mPa·s, linear, 0 to 50) against shear rate (1/s, logarithmic,
// 1 to 300) that every curve display embeds: the frame and axes, measured curves,
// whole viscosity models drawn across every pixel column, and marked measured points.
// The embedding view sets m_rcDevice (and may change the ranges) before drawing.
class CHemraChart : public CChartPlus
{
public:
    // y at x: a model's viscosity at a shear rate, or a measured curve's interpolation.
    using Curve = std::function<float(float)>;

    CHemraChart();
    ~CHemraChart() override;
    CHemraChart(const CHemraChart &) = default;
    CHemraChart &operator=(const CHemraChart &) = default;

    // Logarithmic shear-rate axis: decade grid lines, labels at 1, 3, 10, 30, 100, 200.
    void DrawX(QPainter *painter) override;
    float LogX(int deviceX) const override;
    // 0 for a rate at or below 0.
    float DevX(float x) const override;

    // The frame and both axes.
    virtual void DrawDC(QPainter *painter);
    // A measured curve joined by straight lines, in the colour made opaque.
    virtual void DrawPointsDC(QPainter *painter, const CPointF *points, int count, QColor colour);

    // A model's curve (its Evaluate at each column's shear rate), one segment per pixel
    // column of the box, with an integer pen.
    void DrawModelCurve(QPainter *painter, const CViscData *model, QColor colour, int width);
    void DrawModelCurve(QPainter *painter, const Curve &model, QColor colour, int width);
    // A measured curve as a dotted interpolation line with a square of 5·width (5 for a
    // hairline) around each point. The line follows the array's Interpolate.
    void DrawMarkedPoints(QPainter *painter, const CPointArray *points, QColor colour, int width);
    void DrawMarkedPoints(QPainter *painter, const CPointF *points, int count,
                          const Curve &interpolate, QColor colour, int width);
    // A model's curve with a float pen, solid or dotted (the reference curves of prints).
    void DrawModelCurvePlus(QPainter *painter, const CViscData *model, QColor colour, float width);
    void DrawModelCurveDotted(QPainter *painter, const CViscData *model, QColor colour,
                              float width);
    void DrawModelCurvePlus(QPainter *painter, const Curve &model, QColor colour, float width);
    void DrawModelCurveDotted(QPainter *painter, const Curve &model, QColor colour, float width);

    // The shear-rate grid lines and labels DrawX draws.
    std::vector<ChartMath::AxisTick> LogTicksX() const;
    // The pixel walks of the curves: integer points from the left to the right side of
    // the box (the first twice), and float points one unit apart up to the first at or
    // right of the right side.
    QPolygon ModelCurvePixels(const Curve &model) const;
    QPolygonF ModelCurvePath(const Curve &model) const;

private:
    void DrawModelCurveF(QPainter *painter, const Curve &model, QColor colour, float width,
                         Qt::PenStyle style);
};
