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
    return std::isfinite(v) ? int(v) : 0;
}

} // namespace

CChart::CChart() = default;
CChart::~CChart() = default;

int CChart::DevX(float x) const
{
    const CRectF &d = m_rcDevice;
    const CRectF &l = m_rcLogical;
    return Truncate(d.left + (x - l.left) * (d.right - d.left) / (l.right - l.left));
}

int CChart::DevY(float y) const
{
    const CRectF &d = m_rcDevice;
    const CRectF &l = m_rcLogical;
    return Truncate(d.top + (y - l.top) * (d.bottom - d.top) / (l.bottom - l.top));
}

float CChart::LogX(int deviceX) const
{
    const CRectF &d = m_rcDevice;
    const CRectF &l = m_rcLogical;
    return l.left + (float(deviceX) - d.left) * (l.right - l.left) / (d.right - d.left);
}

float CChart::LogY(int deviceY) const
{
    const CRectF &d = m_rcDevice;
    const CRectF &l = m_rcLogical;
    return l.top + (float(deviceY) - d.top) * (l.bottom - l.top) / (d.bottom - d.top);
}

void CChart::DPtoLP(CPointF *points, int count) const
{
    for (int i = 0; i < count; ++i) {
        const float x = LogX(int(points[i].x));
        const float y = LogY(int(points[i].y));
        points[i] = {x, y};
    }
}

void CChart::DPtoLP(CRectF *rect) const
{
    CPointF corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    DPtoLP(corners, 2);
    *rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

std::vector<AxisTick> CChart::TicksX(float labelWidth) const
{
    const CRectF &d = m_rcDevice;
    const CRectF &l = m_rcLogical;
    const int n = ChartMath::IntervalCount(labelWidth > 0 ? (d.right - d.left) / labelWidth / 2
                                                          : 0.0f);
    int exponent = 0;
    const float tick = GetTick((l.right - l.left) / float(n), &exponent);
    return ChartMath::LinearTicks(l.left, tick, ChartMath::LabelDecimals(exponent),
                                  [this](float x) { return float(DevX(x)); }, d.left, d.right);
}

std::vector<AxisTick> CChart::TicksY(float labelHeight) const
{
    const CRectF &d = m_rcDevice;
    const CRectF &l = m_rcLogical;
    const int n = ChartMath::IntervalCount(labelHeight > 0 ? (d.bottom - d.top) / labelHeight / 2
                                                           : 0.0f);
    int exponent = 0;
    const float tick = GetTick((l.bottom - l.top) / float(n), &exponent);
    return ChartMath::LinearTicks(l.top, tick, ChartMath::LabelDecimals(exponent),
                                  [this](float y) { return float(DevY(y)); }, d.top, d.bottom);
}

void CChart::Draw(QPainter *painter)
{
    DrawX(painter);
    DrawY(painter);
}

void CChart::DrawX(QPainter *painter)
{
    painter->save();
    painter->setPen(QPen(m_clr, 0));
    painter->setFont(ChartPaint::ChartFont());
    const QSizeF label = ChartPaint::TextSize(painter, QStringLiteral("ABCDEFG"));
    const int cx = int(label.width());
    const int cy = int(label.height());
    const int dl = Truncate(m_rcDevice.left);
    const int dr = Truncate(m_rcDevice.right);
    const int dt = Truncate(m_rcDevice.top);
    const int db = Truncate(m_rcDevice.bottom);

    painter->drawLine(dl, dt, dl, db);
    painter->drawLine(dr, dt, dr, db);
    for (const AxisTick &tick : TicksX(float(cx))) {
        const int x = int(tick.device);
        painter->drawLine(x, dt, x, db);
        ChartPaint::DrawTopCentred(painter, QPointF(x, db + cy / 2), tick.label);
    }
    ChartPaint::DrawTopCentred(painter, QPointF((dr + dl) / 2, db + 2 * cy), m_strTitleX);
    painter->restore();
}

void CChart::DrawY(QPainter *painter)
{
    painter->save();
    painter->setPen(QPen(m_clr, 0));
    painter->setFont(ChartPaint::ChartFont());
    const QSizeF label = ChartPaint::TextSize(painter, QStringLiteral("ABCDEFGH"));
    const int cx = int(label.width());
    const int cy = int(label.height());
    const int dl = Truncate(m_rcDevice.left);
    const int dr = Truncate(m_rcDevice.right);
    const int dt = Truncate(m_rcDevice.top);
    const int db = Truncate(m_rcDevice.bottom);

    painter->drawLine(dl, dt, dr, dt);
    painter->drawLine(dl, db, dr, db);
    for (const AxisTick &tick : TicksY(float(cy))) {
        const int y = int(tick.device);
        painter->drawLine(dl, y, dr, y);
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
    const QRect box(QPoint(Truncate(m_rcDevice.left) - 1, Truncate(m_rcDevice.top) - 1),
                    QPoint(Truncate(m_rcDevice.right), Truncate(m_rcDevice.bottom)));
    painter->save();
    painter->setPen(QPen(colour, 0));
    painter->setClipRect(box);
    painter->drawPolyline(line);
    // The clip is dropped, not restored.
    painter->restore();
    painter->setClipping(false);
}
