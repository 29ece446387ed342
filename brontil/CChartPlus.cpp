/*
 * Maps values between a logical range and a device box and paints the plot in floating-point
 * units, keeping fractions of a unit. Draw runs DrawX and then DrawY; each measures a sample
 * label, asks TicksX or TicksY for its grid lines and draws the lines, labels and title around the
 * box. Curves from DrawPoints pass through the same virtual DevX and DevY as the ticks, so an
 * override moves grid and curves together. The methods keep no drawing state between calls: all
 * input comes from the public fields and the arguments.
 */
#include "brontil/CChartPlus.h"

#include "brontil/ChartPaint.h"

#include <QPainter>
#include <QPolygonF>

using ChartMath::AxisTick;

CChartPlus::CChartPlus() = default;
CChartPlus::~CChartPlus() = default;

float CChartPlus::DevX(float x) const
{
    return ChartMath::MapLinear(x, m_rcLogical.left, m_rcLogical.right, m_rcDevice.left,
                                m_rcDevice.right);
}

// The logical top goes to the device top. As top holds the larger value, larger values appear
// higher although device y grows downwards.
float CChartPlus::DevY(float y) const
{
    return ChartMath::MapLinear(y, m_rcLogical.top, m_rcLogical.bottom, m_rcDevice.top,
                                m_rcDevice.bottom);
}

// Swaps the two ranges of DevX. A derived chart that replaces DevX must replace this as well, or
// DPtoLP no longer matches what is drawn.
float CChartPlus::LogX(int deviceX) const
{
    return ChartMath::MapLinear(float(deviceX), m_rcDevice.left, m_rcDevice.right, m_rcLogical.left,
                                m_rcLogical.right);
}

float CChartPlus::LogY(int deviceY) const
{
    return ChartMath::MapLinear(float(deviceY), m_rcDevice.top, m_rcDevice.bottom, m_rcLogical.top,
                                m_rcLogical.bottom);
}

void CChartPlus::DPtoLP(CPointF *points, int count) const
{
    ChartMath::DeviceToLogical(*this, points, count);
}

void CChartPlus::DPtoLP(CRectF *rect) const
{
    ChartMath::DeviceToLogical(*this, rect);
}

std::vector<AxisTick> CChartPlus::TicksX(float labelWidth) const
{
    const CRectF &d = m_rcDevice;
    // Two label widths are allowed for each tick, so a box 400 wide with labels of 40 gives a
    // limit of 5. The guard keeps a zero label width from dividing.
    return ChartMath::LinearAxis(m_rcLogical.left, m_rcLogical.right,
                                 labelWidth > 0 ? (d.right - d.left) / labelWidth / 2 : 0.0f,
                                 [this](float x) { return (DevX(x)); }, d.left, d.right);
}

std::vector<AxisTick> CChartPlus::TicksY(float labelHeight) const
{
    const CRectF &d = m_rcDevice;
    // Rows are spaced by 2.5 label heights: a box 300 high with labels of 12 gives 300 / 30 = 10.
    return ChartMath::LinearAxis(m_rcLogical.top, m_rcLogical.bottom,
                                 labelHeight > 0 ? (d.bottom - d.top) / (2.5f * labelHeight) : 0.0f,
                                 [this](float y) { return (DevY(y)); }, d.top, d.bottom);
}

void CChartPlus::Draw(QPainter *painter)
{
    DrawX(painter);
    DrawY(painter);
}

void CChartPlus::DrawX(QPainter *painter)
{
    // The sample text sets both the tick spacing and the distances of labels and title from the
    // box. The restore() at the end undoes the painter set-up, so an early return in between would
    // leave it changed.
    const QSizeF label = ChartPaint::BeginAxis(painter, m_clr, QStringLiteral("ABCD"));
    const float h = float(label.height());
    const CRectF &d = m_rcDevice;

    painter->drawLine(QPointF(d.left, d.top), QPointF(d.left, d.bottom));
    painter->drawLine(QPointF(d.right, d.top), QPointF(d.right, d.bottom));
    for (const AxisTick &tick : TicksX(float(label.width()))) {
        painter->drawLine(QPointF(tick.device, d.top), QPointF(tick.device, d.bottom));
        ChartPaint::DrawTopCentred(painter, QPointF(tick.device, d.bottom + h / 2), tick.label);
    }
    ChartPaint::DrawTopCentred(painter, QPointF((d.right + d.left) / 2, d.bottom + 2 * h),
                               m_szTitleX);
    painter->restore();
}

void CChartPlus::DrawY(QPainter *painter)
{
    const QSizeF label = ChartPaint::BeginAxis(painter, m_clr, QStringLiteral("ABCD"));
    const float w = float(label.width());
    const float h = float(label.height());
    const CRectF &d = m_rcDevice;

    painter->drawLine(QPointF(d.left, d.top), QPointF(d.right, d.top));
    painter->drawLine(QPointF(d.left, d.bottom), QPointF(d.right, d.bottom));
    for (const AxisTick &tick : TicksY(h)) {
        painter->drawLine(QPointF(d.left, tick.device), QPointF(d.right, tick.device));
        // Raising the label by half its height centres it on its grid line; the 3 units keep it
        // off the frame.
        ChartPaint::DrawTopRight(painter, QPointF(d.left - 3, tick.device - h / 2), tick.label);
    }
    // Stepping out by a label's width and height leaves room for the tick labels between the title
    // and the box.
    ChartPaint::DrawVertical(painter, QPointF(d.left - w - h, (d.bottom + d.top) / 2),
                             m_szTitleY, true);
    painter->restore();
}

void CChartPlus::DrawPoints(QPainter *painter, const CPointF *points, int count, QColor colour)
{
    // A single point joins nothing.
    if (count < 2 || !points)
        return;
    const CRectF &d = m_rcDevice;
    QPolygonF line;
    line.reserve(count);
    for (int i = 0; i < count; ++i)
        line.append(QPointF(DevX(points[i].x), DevY(points[i].y)));
    painter->save();
    // Unlike a pen of width 0, this one scales with the painter's transformation.
    painter->setPen(QPen(colour, 1.0));
    // One unit is added on each side, so a box from 100 to 200 clips at 99 and 201 and a line
    // along the frame keeps its full width. ReplaceClip ignores the caller's clip while the curve
    // is drawn; restore() brings it back.
    painter->setClipRect(QRectF(d.left - 1, d.top - 1, d.right - d.left + 2, d.bottom - d.top + 2),
                         Qt::ReplaceClip);
    painter->drawPolyline(line);
    painter->restore();
}
