#include "brontil/CChartPlus.h"

#include "brontil/ChartPaint.h"

#include <QPainter>
#include <QPolygonF>

using ChartMath::AxisTick;

CChartPlus::CChartPlus() = default;
CChartPlus::~CChartPlus() = default;

float CChartPlus::DevX(float x) const
{
    const CRectF &d = m_rcDevice;
    const CRectF &l = m_rcLogical;
    return d.left + (x - l.left) * (d.right - d.left) / (l.right - l.left);
}

float CChartPlus::DevY(float y) const
{
    const CRectF &d = m_rcDevice;
    const CRectF &l = m_rcLogical;
    return d.top + (y - l.top) * (d.bottom - d.top) / (l.bottom - l.top);
}

float CChartPlus::LogX(int deviceX) const
{
    const CRectF &d = m_rcDevice;
    const CRectF &l = m_rcLogical;
    return l.left + (float(deviceX) - d.left) * (l.right - l.left) / (d.right - d.left);
}

float CChartPlus::LogY(int deviceY) const
{
    const CRectF &d = m_rcDevice;
    const CRectF &l = m_rcLogical;
    return l.top + (float(deviceY) - d.top) * (l.bottom - l.top) / (d.bottom - d.top);
}

void CChartPlus::DPtoLP(CPointF *points, int count) const
{
    for (int i = 0; i < count; ++i) {
        const float x = LogX(int(points[i].x));
        const float y = LogY(int(points[i].y));
        points[i] = {x, y};
    }
}

void CChartPlus::DPtoLP(CRectF *rect) const
{
    CPointF corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    DPtoLP(corners, 2);
    *rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

std::vector<AxisTick> CChartPlus::TicksX(float labelWidth) const
{
    const CRectF &d = m_rcDevice;
    const CRectF &l = m_rcLogical;
    const int n = ChartMath::IntervalCount(labelWidth > 0 ? (d.right - d.left) / labelWidth / 2
                                                          : 0.0f);
    int exponent = 0;
    const float tick = GetTick((l.right - l.left) / float(n), &exponent);
    return ChartMath::LinearTicks(l.left, tick, ChartMath::LabelDecimals(exponent),
                                  [this](float x) { return DevX(x); }, d.left, d.right);
}

std::vector<AxisTick> CChartPlus::TicksY(float labelHeight) const
{
    const CRectF &d = m_rcDevice;
    const CRectF &l = m_rcLogical;
    const int n = ChartMath::IntervalCount(labelHeight > 0 ? (d.bottom - d.top) / (2.5f * labelHeight)
                                                           : 0.0f);
    int exponent = 0;
    const float tick = GetTick((l.bottom - l.top) / float(n), &exponent);
    return ChartMath::LinearTicks(l.top, tick, ChartMath::LabelDecimals(exponent),
                                  [this](float y) { return DevY(y); }, d.top, d.bottom);
}

void CChartPlus::Draw(QPainter *painter)
{
    DrawX(painter);
    DrawY(painter);
}

void CChartPlus::DrawX(QPainter *painter)
{
    painter->save();
    painter->setPen(QPen(m_clr, 0));
    painter->setFont(ChartPaint::ChartFont());
    const QSizeF label = ChartPaint::TextSize(painter, QStringLiteral("ABCD"));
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
    painter->save();
    painter->setPen(QPen(m_clr, 0));
    painter->setFont(ChartPaint::ChartFont());
    const QSizeF label = ChartPaint::TextSize(painter, QStringLiteral("ABCD"));
    const float w = float(label.width());
    const float h = float(label.height());
    const CRectF &d = m_rcDevice;

    painter->drawLine(QPointF(d.left, d.top), QPointF(d.right, d.top));
    painter->drawLine(QPointF(d.left, d.bottom), QPointF(d.right, d.bottom));
    for (const AxisTick &tick : TicksY(h)) {
        painter->drawLine(QPointF(d.left, tick.device), QPointF(d.right, tick.device));
        ChartPaint::DrawTopRight(painter, QPointF(d.left - 3, tick.device - h / 2), tick.label);
    }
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
    painter->setPen(QPen(colour, 1.0));
    painter->setClipRect(QRectF(d.left - 1, d.top - 1, d.right - d.left + 2, d.bottom - d.top + 2),
                         Qt::ReplaceClip);
    painter->drawPolyline(line);
    painter->restore();
}
