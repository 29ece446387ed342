#pragma once

#include "templates/CPTFieldValue.h"
#include "widgets/CHemraChart.h"

// The chart of the record's whole-blood viscosity curve with the normal-range curves.
// The chart's plot rectangle is the object's box in millimetres; it is drawn in device
// pixels, so its labels and hairlines keep their size on any device.
class CPTFieldChart : public CPTFieldValue
{
    DECLARE_SERIAL(CPTFieldChart)

public:
    void Serialize(CArchive &ar) override;
    void Draw(const PTDrawContext &context) override;
    void SetBounds(const QRectF &box, int flags) override;
    QString GetDescription() const override { return QStringLiteral("曲线图"); }

    const CHemraChart &Chart() const { return m_chart; }

protected:
    void CopyTo(CPTBase &other) const override;

private:
    void syncPlotRect();

    CHemraChart m_chart;
};
