#include "templates/CPTShapes.h"

#include "platform/CArchive.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPathStroker>

IMPLEMENT_SERIAL(CPTLine, CPTBase, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CPTRect, CPTBase, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CPTCircle, CPTRect, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CPTImage, CPTRect, VERSIONABLE_SCHEMA | 1)

namespace {

// A decoded picture may take at most this many megabytes, whatever its header claims.
constexpr int kPictureAllocationLimitMb = 256;

// The outline of a path widened by the pen; a hairline counts as a tenth of a millimetre
// so that it can be hit at all.
QPainterPath Widened(const QPainterPath &path, const QPen &pen)
{
    QPainterPathStroker stroker;
    stroker.setWidth(pen.widthF() > 0 ? pen.widthF() : 0.1);
    stroker.setCapStyle(pen.capStyle());
    stroker.setJoinStyle(pen.joinStyle());
    stroker.setCurveThreshold(0.25);
    return stroker.createStroke(path);
}

} // namespace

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
        SetRegion(Widened(path, pen));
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
        if (filled)
            region = shape;
        SetRegion(region.united(Widened(shape, pen)));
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
    if (nw < 0) {
        nx += nw;
        nw = -nw;
    }
    if (nh < 0) {
        ny += nh;
        nh = -nh;
    }
    x = float(nx);
    y = float(ny);
    width = float(nw);
    height = float(nh);
}

void CPTRect::CopyTo(CPTBase &other) const
{
    CPTBase::CopyTo(other);
    auto &rect = static_cast<CPTRect &>(other);
    rect.x = x;
    rect.y = y;
    rect.width = width;
    rect.height = height;
}

void CPTCircle::Draw(const PTDrawContext &context)
{
    QPainterPath shape;
    shape.addEllipse(box());
    drawShape(context, shape);
}

void CPTImage::Serialize(CArchive &ar)
{
    CPTRect::Serialize(ar);
    if (ar.IsStoring()) {
        ar << quint32(m_bytes.size());
        ar.WriteBytes(m_bytes);
    } else {
        m_bytes.clear();
        m_image = QImage();
        m_decoded = false;
        quint32 length = 0;
        ar >> length;
        m_bytes = ar.ReadBytes(length);   // a length past the end is a damaged file
    }
}

bool CPTImage::SetPicture(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(100);
    if (!image.isNull() && !writer.write(image))
        return false;
    m_bytes = bytes;
    m_image = QImage();
    m_decoded = false;
    return true;
}

const QImage &CPTImage::Picture() const
{
    if (!m_decoded) {
        m_decoded = true;
        QBuffer buffer(const_cast<QByteArray *>(&m_bytes));
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAllocationLimit(kPictureAllocationLimitMb);
        m_image = reader.read();   // a picture that cannot be decoded stays null
    }
    return m_image;
}

void CPTImage::Draw(const PTDrawContext &context)
{
    if (HasPicture() && !Picture().isNull())
        context.graphics->drawImage(box(), Picture());
    if (context.designMode) {
        QPainterPath region;
        region.addRect(box());
        SetRegion(region);
    }
}

void CPTImage::CopyTo(CPTBase &other) const
{
    CPTRect::CopyTo(other);
    auto &image = static_cast<CPTImage &>(other);
    image.m_bytes = m_bytes;   // implicitly shared bytes; the clone decodes its own picture
}
