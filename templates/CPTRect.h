#pragma once

#include "templates/CPTBase.h"

// A box, filled (unless its fill is kNoFill) and outlined. Its width and height are
// never negative.
class CPTRect : public CPTBase
{
    DECLARE_SERIAL(CPTRect)

public:
    void Serialize(CArchive &ar) override;
    bool HasValuesInRange() const override;
    QRectF GetBounds() const override { return QRectF(x, y, width, height); }
    void Draw(const PTDrawContext &context) override;
    void SetBounds(const QRectF &box, int flags) override;
    void LimitMove(QPointF &step) const override;

    float x = 0, y = 0, width = 0, height = 0;

protected:
    void CopyTo(CPTBase &other) const override;
    QRectF box() const { return QRectF(x, y, width, height); }
    void drawShape(const PTDrawContext &context, const QPainterPath &shape);
    void serializeBox(CArchive &ar);
};
