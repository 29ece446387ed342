#pragma once

#include "templates/CPTBase.h"

#include <QImage>

// A straight line between two end points; it keeps its direction.
class CPTLine : public CPTBase
{
    DECLARE_SERIAL(CPTLine)

public:
    void Serialize(CArchive &ar) override;
    QRectF GetBounds() const override { return QRectF(x1, y1, x2 - x1, y2 - y1); }
    void Draw(const PTDrawContext &context) override;
    void SetBounds(const QRectF &box, int flags) override;

    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;

protected:
    void CopyTo(CPTBase &other) const override;
};

// A box, filled (unless its fill is kNoFill) and outlined. Its width and height are
// never negative.
class CPTRect : public CPTBase
{
    DECLARE_SERIAL(CPTRect)

public:
    void Serialize(CArchive &ar) override;
    QRectF GetBounds() const override { return QRectF(x, y, width, height); }
    void Draw(const PTDrawContext &context) override;
    void SetBounds(const QRectF &box, int flags) override;

    float x = 0, y = 0, width = 0, height = 0;

protected:
    void CopyTo(CPTBase &other) const override;
    QRectF box() const { return QRectF(x, y, width, height); }
    void drawShape(const PTDrawContext &context, const QPainterPath &shape);
    void serializeBox(CArchive &ar);
};

// The ellipse inscribed in the box.
class CPTCircle : public CPTRect
{
    DECLARE_SERIAL(CPTCircle)

public:
    void Draw(const PTDrawContext &context) override;
};

// A picture stretched into the box. The stored bytes (a JPEG file, or whatever the file
// held) are kept and written back unchanged; they are decoded in memory when first drawn.
class CPTImage : public CPTRect
{
    DECLARE_SERIAL(CPTImage)

public:
    void Serialize(CArchive &ar) override;
    void Draw(const PTDrawContext &context) override;

    // A picture new to the template: encoded once as JPEG at quality 100.
    bool SetPicture(const QImage &image);
    const QByteArray &PictureBytes() const { return m_bytes; }
    bool HasPicture() const { return !m_bytes.isEmpty(); }
    // The decoded picture; null when there is none or it cannot be decoded.
    const QImage &Picture() const;

protected:
    void CopyTo(CPTBase &other) const override;

private:
    QByteArray m_bytes;
    mutable QImage m_image;
    mutable bool m_decoded = false;
};
