#include "templates/CPTLine.h"

#include "platform/CArchive.h"

#include <QPainter>

IMPLEMENT_SERIAL(CPTLine, CPTBase, VERSIONABLE_SCHEMA | 1)

void CPTLine::Serialize(CArchive &ar)
{
    CPTBase::Serialize(ar);
    if (ar.IsStoring())
        ar << x1 << y1 << x2 << y2;
    else
        ar >> x1 >> y1 >> x2 >> y2;
}

void CPTLine::Draw(const PTDrawContext &context)
{
    const QPen pen = m_pen.MakePen();
    QPainterPath path(QPointF(x1, y1));
    path.lineTo(x2, y2);
    context.graphics->strokePath(path, pen);
    if (context.designMode)
        SetRegion(WidenedOutline(path, pen));
}

void CPTLine::SetBounds(const QRectF &box, int flags)
{
    qreal x = box.x(), y = box.y(), w = box.width(), h = box.height();
    if (flags & kKeepSize) {
        w = x2 - x1;
        h = y2 - y1;
    }
    if (flags & kKeepPosition) {
        x = x1;
        y = y1;
    }
    x1 = float(x);
    y1 = float(y);
    x2 = float(x + w);
    y2 = float(y + h);
}

void CPTLine::CopyTo(CPTBase &other) const
{
    CPTBase::CopyTo(other);
    auto &line = static_cast<CPTLine &>(other);
    line.x1 = x1;
    line.y1 = y1;
    line.x2 = x2;
    line.y2 = y2;
}
