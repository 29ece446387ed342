#include "templates/CPTImage.h"

#include "platform/CArchive.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

IMPLEMENT_SERIAL(CPTImage, CPTRect, VERSIONABLE_SCHEMA | 1)

namespace {
// A decoded picture may take at most this many megabytes, whatever its header claims.
constexpr int kPictureAllocationLimitMb = 256;
} // namespace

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
