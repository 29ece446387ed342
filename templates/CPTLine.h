#pragma once

#include "templates/CPTBase.h"

// A straight line between two end points; it keeps its direction.
class CPTLine : public CPTBase
{
    DECLARE_SERIAL(CPTLine)

public:
    void Serialize(CArchive &ar) override;
    bool HasValuesInRange() const override;
    QRectF GetBounds() const override { return QRectF(x1, y1, x2 - x1, y2 - y1); }
    void Draw(const PTDrawContext &context) override;
    void SetBounds(const QRectF &box, int flags) override;
    void LimitMove(QPointF &step) const override;

    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;

protected:
    void CopyTo(CPTBase &other) const override;
};
