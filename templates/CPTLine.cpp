/*
 * Stores, draws and resizes a straight line held as two end points, so the width and height of its
 * bounds may be negative and carry the direction. Draw strokes the path with the pen, adds filled
 * cap shapes when the two ends differ, and in design mode passes the resulting outline to
 * SetRegion. SetBounds, LimitMove and CopyTo work on the same four coordinates.
 */
#include "templates/CPTLine.h"

#include "platform/CArchive.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

IMPLEMENT_SERIAL(CPTLine, CPTBase, VERSIONABLE_SCHEMA | 1)

void CPTLine::Serialize(CArchive &ar)
{
    CPTBase::Serialize(ar);
    if (ar.IsStoring())
        ar << x1 << y1 << x2 << y2;
    else
        ar >> x1 >> y1 >> x2 >> y2;
}

namespace {

// The cap kinds drawn: 1 square, 2 round, anything else flat (anchors as their plain cap).
int CapKind(int cap)
{
    // Only the low four bits choose the cap: 0x12 gives 2, while 0x13 gives 3 and so falls back to
    // flat.
    const int kind = cap & 0x0F;
    return kind == 1 || kind == 2 ? kind : 0;
}

// A cap of a line of that width at one end, reaching out along the unit direction.
QPainterPath CapShape(QPointF at, QPointF direction, qreal width, int kind)
{
    QPainterPath cap;
    const qreal half = width / 2;
    if (kind == 2) {
        cap.addEllipse(at, half, half);
    } else if (kind == 1) {
        // A quarter turn of the direction: for (1, 0) and width 4, across is (0, 2) and out is (2,
        // 0).
        const QPointF across(-direction.y() * half, direction.x() * half);
        const QPointF out = direction * half;
        cap.addPolygon(QPolygonF{at + across, at + across + out, at - across + out, at - across});
        cap.closeSubpath();
    }
    return cap;
}

} // namespace

void CPTLine::Draw(const PTDrawContext &context)
{
    QPen pen = m_pen.MakePen();
    QPainterPath path(QPointF(x1, y1));
    path.lineTo(x2, y2);
    // A pen has one cap: different caps at the two ends are drawn on a flat line.
    QPainterPath caps;
    caps.setFillRule(Qt::WindingFill);
    const QLineF along(QPointF(x1, y1), QPointF(x2, y2));
    const int startKind = CapKind(m_pen.startCap), endKind = CapKind(m_pen.endCap);
    // Equal caps are left to the pen. A line of no length has no direction to divide out, so it is
    // left to the pen as well.
    if (startKind != endKind && m_pen.width > 0 && along.length() > 0) {
        pen.setCapStyle(Qt::FlatCap);
        const QPointF direction = (along.p2() - along.p1()) / along.length();
        // The start cap reaches away from the line, hence the reversed direction.
        caps.addPath(CapShape(along.p1(), -direction, pen.widthF(), startKind));
        caps.addPath(CapShape(along.p2(), direction, pen.widthF(), endKind));
    }
    context.graphics->strokePath(path, pen);
    if (!caps.isEmpty())
        context.graphics->fillPath(caps, pen.color());
    if (context.designMode)
        SetRegion(caps.isEmpty() ? WidenedOutline(path, pen) : WidenedOutline(path, pen).united(caps));
}

void CPTLine::SetBounds(const QRectF &box, int flags)
{
    qreal x = box.x(), y = box.y(), w = box.width(), h = box.height();
    if (flags & kKeepSize) {
        // The differences keep their sign: a line from x 50 to x 20 has width -30, and moved to
        // 100 it ends at 70.
        w = x2 - x1;
        h = y2 - y1;
    }
    if (flags & kKeepPosition) {
        x = x1;
        y = y1;
    }
    const float nx1 = Held(x, x1), ny1 = Held(y, y1), nx2 = Held(x + w, x2), ny2 = Held(y + h, y2);
    x1 = nx1;
    y1 = ny1;
    x2 = nx2;
    y2 = ny2;
}

void CPTLine::LimitMove(QPointF &step) const
{
    // Either end may be the left one, so the two are put in order first.
    step.rx() = LimitStep(step.x(), std::min(x1, x2), std::max(x1, x2));
    step.ry() = LimitStep(step.y(), std::min(y1, y2), std::max(y1, y2));
}

void CPTLine::CopyTo(CPTBase &other) const
{
    CPTBase::CopyTo(other);
    // The cast relies on the caller passing a CPTLine.
    auto &line = static_cast<CPTLine &>(other);
    line.x1 = x1;
    line.y1 = y1;
    line.x2 = x2;
    line.y2 = y2;
}

bool CPTLine::HasValuesInRange() const
{
    return CPTBase::HasValuesInRange() && InRange(x1) && InRange(y1) && InRange(x2) && InRange(y2);
}
