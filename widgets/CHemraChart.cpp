/*
 * Maps shear rates and viscosities to device positions and paints curves through them. DevX and
 * LogX are inverse mappings between a rate and a pixel column, both built from the logical range
 * and m_rcDevice, so both rectangles have to be set before any drawing. The overloads that take a
 * CViscData or a CPointArray wrap it in a Curve and pass it on to the Curve versions. Those walk
 * the box column by column, ask LogX for the rate and the Curve for y, and hand the resulting
 * polyline to the painter under a clip.
 */
#include "widgets/CHemraChart.h"

#include "brontil/ChartPaint.h"
#include "model/CViscData.h"

#include <QPainter>

#include <cmath>

using ChartMath::AxisTick;

namespace {

// A device position of a model's value, kept where integer pixels can hold it: a model
// that runs away (a zero shear rate) must not overflow the conversion.
int Pixel(float v)
{
    // std::clamp would pass a NaN through, and converting that to int is undefined, so it is
    // caught first.
    if (std::isnan(v))
        return 0;
    // An infinite value ends up at 1000000 or -1000000, which an int holds with room for the small
    // offsets added later.
    return int(std::clamp(v, -1.0e6f, 1.0e6f));
}

// The Curve holds the bare pointer, so the model has to outlive it. A null model gives a flat line
// at viscosity 0.
CHemraChart::Curve Evaluation(const CViscData *model)
{
    return [model](float x) { return model ? model->Evaluate(x) : 0.0f; };
}

bool IsLabelled(float v)
{
    // Below 1 only the exact value 0.5 has a label. From 1 up the whole part decides, so a tick
    // that repeated steps of 0.1 left slightly above 1 still gets its label.
    if (v == 0.5f)
        return true;
    switch (int(v)) {
    case 1: case 3: case 10: case 30: case 100: case 200: return true;
    default: return false;
    }
}

// Enough for any output; stops a degenerate range from walking forever.
constexpr int kMostColumns = 1000000;
// Bounds the loop in LogTicksX in the same way; the range 1 to 300 has only 21 ticks (1 to 9, 10
// to 90, 100 to 300).
constexpr int kMostTicks = 10000;

} // namespace

CHemraChart::CHemraChart()
{
    // The left end must stay above 0, because DevX and LogX take its logarithm, and the right end
    // must differ from it, because DevX divides by the difference of the two logarithms.
    m_rcLogical = {1.0f, 50.0f, 300.0f, 0.0f};
    m_clr = QColor::fromRgba(0xFF202080u);
    m_szTitleX = QStringLiteral("切变率(1/s)");
    m_szTitleY = QStringLiteral("粘度(mPa.s)");
}

CHemraChart::~CHemraChart() = default;

// Places x by its share of the logarithmic range. With the range 1 to 300 and a box from 0 to 300,
// a rate of 10 gives 1 * 300 / 2.477, about 121.
float CHemraChart::DevX(float x) const
{
    // Keeps log10 away from 0 and negative rates. The 0 returned is a device coordinate, not the
    // left side of the box.
    if (x <= 0.0f)
        return 0.0f;
    const CRectF &d = m_rcDevice;
    const float l0 = std::log10(m_rcLogical.left);
    const float l1 = std::log10(m_rcLogical.right);
    return d.left + (std::log10(x) - l0) * (d.right - d.left) / (l1 - l0);
}

// Undoes DevX for a whole pixel column: in the same box, column 121 gives about 9.98. The box must
// have a width, since it is the divisor.
float CHemraChart::LogX(int deviceX) const
{
    const CRectF &d = m_rcDevice;
    const float l0 = std::log10(m_rcLogical.left);
    const float l1 = std::log10(m_rcLogical.right);
    return std::pow(10.0f, l0 + (l1 - l0) * (float(deviceX) - d.left) / (d.right - d.left));
}

std::vector<AxisTick> CHemraChart::LogTicksX() const
{
    std::vector<AxisTick> ticks;
    const CRectF &d = m_rcDevice;
    // A start below 10 is rounded down to a tenth so that the ticks fall on round values: 0.25
    // becomes 0.2. A start of 10 or more is used as it is.
    float v = m_rcLogical.left;
    if (v < 10.0f)
        v = float(int(10.0f * v)) / 10.0f;
    for (int i = 0; i < kMostTicks && DevX(v) <= d.right; ++i) {
        // The step grows with the decade, so the walk goes 0.9, 1, 2 and later 90, 100, 200.
        const float step = v >= 100.0f ? 100.0f : v >= 10.0f ? 10.0f : v >= 1.0f ? 1.0f : 0.1f;
        const float device = DevX(v);
        // Rounding the start down can put the first tick left of the box; it is skipped here.
        if (device >= d.left)
            ticks.push_back({v, device,
                             IsLabelled(v) ? ChartMath::FormatValue(v, v < 1.0f ? 1 : 0)
                                           : QString()});
        v += step;
    }
    return ticks;
}

void CHemraChart::DrawX(QPainter *painter)
{
    const float h = float(ChartPaint::BeginAxis(painter, m_clr, QStringLiteral("ABCD")).height());
    const CRectF &d = m_rcDevice;

    // The two sides are drawn on their own because a tick need not fall on them: a range ending at
    // 250 has its last tick at 200.
    painter->drawLine(QPointF(d.left, d.top), QPointF(d.left, d.bottom));
    painter->drawLine(QPointF(d.right, d.top), QPointF(d.right, d.bottom));
    for (const AxisTick &tick : LogTicksX()) {
        painter->drawLine(QPointF(tick.device, d.top), QPointF(tick.device, d.bottom));
        if (!tick.label.isEmpty())
            ChartPaint::DrawTopCentred(painter, QPointF(tick.device, d.bottom + h / 2),
                                       tick.label);
    }
    ChartPaint::DrawTopCentred(painter, QPointF((d.left + d.right) / 2, d.bottom + 2 * h),
                               m_szTitleX);
    // Nothing in this method saves the painter, so this restore relies on BeginAxis having done
    // it.
    painter->restore();
}

void CHemraChart::DrawDC(QPainter *painter)
{
    Draw(painter);
}

void CHemraChart::DrawPointsDC(QPainter *painter, const CPointF *points, int count,
                               QColor colour)
{
    colour.setAlpha(255);
    CChartPlus::DrawPoints(painter, points, count, colour);
}

QPolygon CHemraChart::ModelCurvePixels(const Curve &model) const
{
    QPolygon line;
    // The column is cut to a whole number before LogX sees it, so the point's x and the rate
    // behind its y belong together.
    const auto at = [&](float x) {
        return QPoint(int(x), Pixel(DevY(model(LogX(int(x))))));
    };
    float x = m_rcDevice.left;
    line.append(at(x));
    for (int i = 0; i < kMostColumns && x <= m_rcDevice.right; ++i, x += 1.0f)
        line.append(at(x));
    return line;
}

// For a box from 10 to 12.5 the points lie at 10, 11, 12 and 13. The x positions keep their
// fraction, but the rate is taken at the whole column: a point at 10.5 shows the value of column
// 10.
QPolygonF CHemraChart::ModelCurvePath(const Curve &model) const
{
    QPolygonF line;
    float x = m_rcDevice.left;
    line.append(QPointF(x, DevY(model(LogX(int(x))))));
    for (int i = 0; i < kMostColumns && x < m_rcDevice.right; ++i) {
        x += 1.0f;
        line.append(QPointF(x, DevY(model(LogX(int(x))))));
    }
    return line;
}

void CHemraChart::DrawModelCurve(QPainter *painter, const Curve &model, QColor colour,
                                 int width)
{
    const CRectF &d = m_rcDevice;
    painter->save();
    // A QRect built from two points includes both, so a box from 50 to 350 leaves columns 49 to
    // 350 open, and a line on the border is not cut.
    painter->setClipRect(QRect(QPoint(int(d.left) - 1, int(d.top) - 1),
                               QPoint(int(d.right), int(d.bottom))));
    painter->setPen(QPen(colour, width));
    painter->drawPolyline(ModelCurvePixels(model));
    painter->restore();
    // Clipping is off after the call even if the caller had it on, so a caller with its own clip
    // has to enable it again.
    painter->setClipping(false);
}

void CHemraChart::DrawMarkedPoints(QPainter *painter, const CPointF *points, int count,
                                   const Curve &interpolate, QColor colour, int width)
{
    const CRectF &d = m_rcDevice;
    painter->save();
    painter->setClipRect(QRect(QPoint(int(d.left) - 1, int(d.top) - 1),
                               QPoint(int(d.right), int(d.bottom))));
    painter->setPen(QPen(colour, width, Qt::DotLine));
    painter->drawPolyline(ModelCurvePixels(interpolate));

    // The squares come after the dotted line and stay unfilled, so the line shows through them.
    painter->setPen(QPen(colour, width));
    painter->setBrush(Qt::NoBrush);
    // Width 0 is a hairline pen, but the square still needs a size. With w = 1 a point at pixel
    // 100 gets an outline from 98 to 102.
    const int w = width > 0 ? width : 1;
    for (int i = 0; i < count && points; ++i) {
        const int x = Pixel(DevX(points[i].x)) - 2 * w;
        const int y = Pixel(DevY(points[i].y)) - 2 * w;
        painter->drawRect(QRect(x, y, 5 * w - 1, 5 * w - 1));
    }
    painter->restore();
    painter->setClipping(false);
}

void CHemraChart::DrawModelCurveF(QPainter *painter, const Curve &model, QColor colour,
                                  float width, Qt::PenStyle style)
{
    const CRectF &d = m_rcDevice;
    colour.setAlpha(255);
    painter->save();
    // Clips to the exact box, which also cuts off the last point of ModelCurvePath where it lies
    // beyond the right side.
    painter->setClipRect(QRectF(d.left, d.top, d.right - d.left, d.bottom - d.top),
                         Qt::ReplaceClip);
    painter->setPen(QPen(colour, width, style));
    painter->drawPolyline(ModelCurvePath(model));
    painter->restore();
    painter->setClipping(false);
}

void CHemraChart::DrawModelCurvePlus(QPainter *painter, const Curve &model, QColor colour,
                                     float width)
{
    DrawModelCurveF(painter, model, colour, width, Qt::SolidLine);
}

void CHemraChart::DrawModelCurveDotted(QPainter *painter, const Curve &model, QColor colour,
                                       float width)
{
    DrawModelCurveF(painter, model, colour, width, Qt::DotLine);
}

void CHemraChart::DrawModelCurve(QPainter *painter, const CViscData *model, QColor colour,
                                 int width)
{
    DrawModelCurve(painter, Evaluation(model), colour, width);
}

void CHemraChart::DrawMarkedPoints(QPainter *painter, const CPointArray *points, QColor colour,
                                   int width)
{
    if (!points)
        return;
    // The lambda borrows the array only for the duration of this call.
    DrawMarkedPoints(painter, points->GetData(), points->GetSize(),
                     [points](float x) { return points->Interpolate(x); }, colour, width);
}

void CHemraChart::DrawModelCurvePlus(QPainter *painter, const CViscData *model, QColor colour,
                                     float width)
{
    DrawModelCurvePlus(painter, Evaluation(model), colour, width);
}

void CHemraChart::DrawModelCurveDotted(QPainter *painter, const CViscData *model, QColor colour,
                                       float width)
{
    DrawModelCurveDotted(painter, Evaluation(model), colour, width);
}
