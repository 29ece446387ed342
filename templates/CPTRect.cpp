/*
 * Stores, resizes and draws a box. Draw turns it into a path for drawShape, which takes any path,
 * fills and strokes it, and in design mode passes the covered area to SetRegion. SetBounds keeps
 * the width and height from going negative.
 */
#include "templates/CPTRect.h"

#include "platform/CArchive.h"

#include <QPainter>
#include <cmath>

IMPLEMENT_SERIAL(CPTRect, CPTBase, VERSIONABLE_SCHEMA | 1)

void CPTRect::serializeBox(CArchive &ar)
{
    if (ar.IsStoring())
        ar << x << y << width << height;
    else
        ar >> x >> y >> width >> height;
}

void CPTRect::Serialize(CArchive &ar)
{
    CPTBase::Serialize(ar);
    serializeBox(ar);
}

void CPTRect::drawShape(const PTDrawContext &context, const QPainterPath &shape)
{
    const bool filled = m_brush.colour != kNoFill;
    if (filled)
        context.graphics->fillPath(shape, ColorFromRef(m_brush.colour));
    const QPen pen = m_pen.MakePen();
    context.graphics->strokePath(shape, pen);
    if (context.designMode) {
        QPainterPath region;
        // Without a fill only the outline enters the region, so the inside of the box is left out.
        if (filled)
            region = shape;
        SetRegion(region.united(WidenedOutline(shape, pen)));
    }
}

void CPTRect::Draw(const PTDrawContext &context)
{
    QPainterPath shape;
    shape.addRect(box());
    drawShape(context, shape);
}

void CPTRect::SetBounds(const QRectF &newBox, int flags)
{
    qreal nx = newBox.x(), ny = newBox.y(), nw = newBox.width(), nh = newBox.height();
    if (flags & kKeepSize) {
        nw = width;
        nh = height;
    }
    if (flags & kKeepPosition) {
        nx = x;
        ny = y;
    }
    // A negative width is turned into the same box: x 50 with width -20 becomes x 30 with width
    // 20.
    if (nw < 0) {
        nx += nw;
        nw = -nw;
    }
    if (nh < 0) {
        ny += nh;
        nh = -nh;
    }
    x = Held(nx, x);
    y = Held(ny, y);
    width = Held(nw, width);
    height = Held(nh, height);
}

void CPTRect::LimitMove(QPointF &step) const
{
    // The position serves as both ends of the range, since a move leaves the separately stored
    // width and height unchanged.
    step.rx() = LimitStep(step.x(), x, x);
    step.ry() = LimitStep(step.y(), y, y);
}

void CPTRect::CopyTo(CPTBase &other) const
{
    CPTBase::CopyTo(other);
    // The cast relies on the caller passing a CPTRect or a class derived from it.
    auto &rect = static_cast<CPTRect &>(other);
    rect.x = x;
    rect.y = y;
    rect.width = width;
    rect.height = height;
}

bool CPTRect::HasValuesInRange() const
{
    return CPTBase::HasValuesInRange() && InRange(x) && InRange(y) && InRange(width) && InRange(height);
}
