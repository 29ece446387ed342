/*
 * Converts between QFont and the fixed byte layout by reading and writing fields at their offsets,
 * independent of the machine's byte order. ToFont checks the size before it reads a field; fields
 * that FromFont does not fill, such as width and escapement, stay zero.
 */
#include "screens/LogFont.h"

#include "platform/Gbk.h"

#include <QtEndian>
#include <cmath>

namespace {

// Byte offsets in the structure; the 32 bytes of the face name from 28 on end exactly at kSize.
constexpr int kHeight = 0;
constexpr int kWeight = 16;
constexpr int kItalic = 20;
constexpr int kUnderline = 21;
constexpr int kStrikeOut = 22;
constexpr int kCharSet = 23;
constexpr int kFaceName = 28;
constexpr int kFaceBytes = 32;
constexpr double kDpi = 96.0;
constexpr quint8 kGb2312CharSet = 134;

} // namespace

namespace LogFont {

bool ToFont(const QByteArray &bytes, QFont *font)
{
    if (bytes.size() != kSize)
        return false;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qint32 height = qFromLittleEndian<qint32>(data + kHeight);
    const QByteArray face = bytes.mid(kFaceName, kFaceBytes);
    const QString name = Gbk::decode(face.left(int(face.indexOf('\0') < 0 ? kFaceBytes : face.indexOf('\0'))));
    if (height == 0 || name.isEmpty())
        return false;
    const qint32 weight = qFromLittleEndian<qint32>(data + kWeight);
    QFont result(name);
    // The sign is dropped: -16 and 16 both give 16 * 72 / 96 = 12 points.
    result.setPointSizeF(std::abs(height) * 72.0 / kDpi);
    // A weight of 0 leaves the font's default.
    if (weight > 0)
        result.setWeight(QFont::Weight(qBound(1, int(weight), 1000)));
    result.setItalic(data[kItalic] != 0);
    result.setUnderline(data[kUnderline] != 0);
    result.setStrikeOut(data[kStrikeOut] != 0);
    *font = result;
    return true;
}

QByteArray FromFont(const QFont &font)
{
    QByteArray bytes(kSize, '\0');
    auto *data = reinterpret_cast<uchar *>(bytes.data());
    // A font sized in pixels reports no positive point size, so its pixels are converted first; 12
    // points are written as -16.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / kDpi;
    qToLittleEndian<qint32>(-qint32(std::lround(points * kDpi / 72.0)), data + kHeight);
    qToLittleEndian<qint32>(qint32(font.weight()), data + kWeight);
    data[kItalic] = font.italic() ? 1 : 0;
    data[kUnderline] = font.underline() ? 1 : 0;
    data[kStrikeOut] = font.strikeOut() ? 1 : 0;
    data[kCharSet] = kGb2312CharSet;
    // The face is cut at a whole character and always ends in a NUL.
    QByteArray face = Gbk::encode(font.family());
    QString family = font.family();
    // Sixteen two-byte characters fill 32 bytes, so one is dropped and 30 bytes remain.
    while (face.size() > kFaceBytes - 1) {
        family.chop(1);
        face = Gbk::encode(family);
    }
    std::copy(face.cbegin(), face.cend(), bytes.begin() + kFaceName);
    return bytes;
}

} // namespace LogFont
