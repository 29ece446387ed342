#pragma once

#include "templates/CPTRect.h"

#include <QImage>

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
