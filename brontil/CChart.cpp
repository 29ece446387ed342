/*
 * Maps values between a logical range and a device box and paints the framed plot, grid, labels,
 * titles and curves in whole device units. Draw paints the vertical grid with the x labels first,
 * then the horizontal grid with the y labels. Both take their ticks from TicksX and TicksY, which
 * hand DevX and DevY to the shared axis code, so that grid and curves go through one mapping.
 * m_rcLogical and m_rcDevice feed every conversion and must be set before anything is drawn.
 */
#include "brontil/CChart.h"

#include "brontil/ChartPaint.h"

#include <QPainter>
#include <QPolygon>

#include <cmath>

using ChartMath::AxisTick;

namespace {

// Device positions of this chart are whole units, truncated toward zero.
int Truncate(float v)
{
    // Converting NaN or infinity to int is undefined, so such values land on 0. Otherwise 12.9
    // becomes 12 and -0.7 becomes 0.
    return std::isfinite(v) ? int(v) : 0;
}

// The member order matters: the drawing methods unpack it by position as dl, dt, dr, db.
struct Box
{
    int left, top, right, bottom;
};

// Each side is truncated on its own, so a box from 10.6 to 20.4 becomes 10 to 20.
Box IntBox(const CRectF &r)
{
    return {Truncate(r.left), Truncate(r.top), Truncate(r.right), Truncate(r.bottom)};
}

} // namespace

CChart::CChart() = default;
CChart::~CChart() = default;

int CChart::DevX(float x) const
{
    return Truncate(ChartMath::MapLinear(x, m_rcLogical.left, m_rcLogical.right, m_rcDevice.left,
                                          m_rcDevice.right));
}

int CChart::DevY(float y) const
{
    return Truncate(ChartMath::MapLinear(y, m_rcLogical.top, m_rcLogical.bottom, m_rcDevice.top,
                                          m_rcDevice.bottom));
}

// The inverse of DevX, with the device range given first. DevX drops the fraction, so a round trip
// need not return the exact starting value.
float CChart::LogX(int deviceX) const
{
    return ChartMath::MapLinear(float(deviceX), m_rcDevice.left, m_rcDevice.right, m_rcLogical.left,
                                m_rcLogical.right);
}

float CChart::LogY(int deviceY) const
{
    return ChartMath::MapLinear(float(deviceY), m_rcDevice.top, m_rcDevice.bottom, m_rcLogical.top,
                                m_rcLogical.bottom);
}

void CChart::DPtoLP(CPointF *points, int count) const
{
    // Passes the chart itself instead of its two rectangles, so the conversion can go through LogX
    // and LogY, including overrides.
    ChartMath::DeviceToLogical(*this, points, count);
}

void CChart::DPtoLP(CRectF *rect) const
{
    ChartMath::DeviceToLogical(*this, rect);
}

std::vector<AxisTick> CChart::TicksX(float labelWidth) const
{
    const CRectF &d = m_rcDevice;
    // The tick limit allows two label widths for each tick: a box 400 wide with labels of 50 gives
    // 4. A label width of zero gives 0 instead of a division by zero.
    return ChartMath::LinearAxis(m_rcLogical.left, m_rcLogical.right,
                                 labelWidth > 0 ? (d.right - d.left) / labelWidth / 2 : 0.0f,
                                 [this](float x) { return float(DevX(x)); }, d.left, d.right);
}

std::vector<AxisTick> CChart::TicksY(float labelHeight) const
{
    const CRectF &d = m_rcDevice;
    return ChartMath::LinearAxis(m_rcLogical.top, m_rcLogical.bottom,
                                 labelHeight > 0 ? (d.bottom - d.top) / labelHeight / 2 : 0.0f,
                                 [this](float y) { return float(DevY(y)); }, d.top, d.bottom);
}

void CChart::Draw(QPainter *painter)
{
    DrawX(painter);
    DrawY(painter);
}

void CChart::DrawX(QPainter *painter)
{
    const QSizeF label = ChartPaint::BeginAxis(painter, m_clr, QStringLiteral("ABCDEFG"));
    const int cx = int(label.width());
    const int cy = int(label.height());
    const auto [dl, dt, dr, db] = IntBox(m_rcDevice);

    painter->drawLine(dl, dt, dl, db);
    painter->drawLine(dr, dt, dr, db);
    for (const AxisTick &tick : TicksX(float(cx))) {
        const int x = int(tick.device);
        painter->drawLine(x, dt, x, db);
        // With a box bottom of 300 and a label height of 15, labels start at 307 (the halving is
        // integer) and the title at 330, below them.
        ChartPaint::DrawTopCentred(painter, QPointF(x, db + cy / 2), tick.label);
    }
    ChartPaint::DrawTopCentred(painter, QPointF((dr + dl) / 2, db + 2 * cy), m_strTitleX);
    painter->restore();
}

void CChart::DrawY(QPainter *painter)
{
    const QSizeF label = ChartPaint::BeginAxis(painter, m_clr, QStringLiteral("ABCDEFGH"));
    const int cx = int(label.width());
    const int cy = int(label.height());
    const auto [dl, dt, dr, db] = IntBox(m_rcDevice);

    painter->drawLine(dl, dt, dr, dt);
    painter->drawLine(dl, db, dr, db);
    for (const AxisTick &tick : TicksY(float(cy))) {
        const int y = int(tick.device);
        painter->drawLine(dl, y, dr, y);
        // Labels end 3 units left of the box and start half a label height above the grid line,
        // which centres them on it.
        ChartPaint::DrawTopRight(painter, QPointF(dl - 3, y - cy / 2), tick.label);
    }
    ChartPaint::DrawVertical(painter, QPointF(dl - cx - cy, (db + dt) / 2), m_strTitleY, false);
    painter->restore();
}

void CChart::DrawPoints(QPainter *painter, const CPointF *points, int count, QColor colour)
{
    if (count < 2 || !points)
        return;
    QPolygon line;
    line.reserve(count);
    for (int i = 0; i < count; ++i)
        line.append(QPoint(DevX(points[i].x), DevY(points[i].y)));
    const auto [dl, dt, dr, db] = IntBox(m_rcDevice);
    // A QRect built from two points includes both, so a box from 100 to 200 lets units 99 to 200
    // through.
    const QRect box(QPoint(dl - 1, dt - 1), QPoint(dr, db));
    painter->save();
    // Width 0 makes a cosmetic pen, one pixel wide whatever the painter's scale.
    painter->setPen(QPen(colour, 0));
    painter->setClipRect(box);
    painter->drawPolyline(line);
    // The clip is dropped, not restored.
    painter->restore();
    // restore() has just brought back any clip the caller had, and this turns it off too. A caller
    // that needs clipping must set it again.
    painter->setClipping(false);
}
