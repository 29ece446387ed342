#pragma once

#include "brontil/base/GeometryF.h"
#include "brontil/ChartMath.h"

#include <QColor>
#include <QString>

#include <vector>

class QPainter;

// The integer twin of CChartPlus: the same fields, mapping and tick rules, with device
// positions truncated to whole units, label boxes measured on "ABCDEFG" and "ABCDEFGH",
// and hairline pens.
class CChart
{
public:
    CChart();
    virtual ~CChart();
    CChart(const CChart &) = default;
    CChart &operator=(const CChart &) = default;

    virtual void Draw(QPainter *painter);
    virtual void DrawX(QPainter *painter);
    virtual void DrawY(QPainter *painter);
    virtual void DrawPoints(QPainter *painter, const CPointF *points, int count, QColor colour);
    virtual float LogX(int deviceX) const;
    virtual float LogY(int deviceY) const;
    virtual int DevX(float x) const;
    virtual int DevY(float y) const;

    void DPtoLP(CRectF *rect) const;
    void DPtoLP(CPointF *points, int count) const;
    static float GetTick(float step, int *exponent = nullptr)
    {
        return ChartMath::GetTick(step, exponent);
    }

    // Grid lines and labels for label boxes of the given size.
    std::vector<ChartMath::AxisTick> TicksX(float labelWidth) const;
    std::vector<ChartMath::AxisTick> TicksY(float labelHeight) const;

    CRectF m_rcLogical{0.0f, 0.0f, 1.0f, 1.0f};
    CRectF m_rcDevice{0.0f, 0.0f, 1.0f, 1.0f};
    QColor m_clr = QColor::fromRgb(0x808080u);
    QString m_strTitleY;
    QString m_strTitleX;
};
