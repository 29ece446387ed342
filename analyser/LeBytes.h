#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <cstring>

// Little-endian fields of the binary layouts the units keep (parameter blocks), read and
// written byte by byte so the host's byte order and struct packing never matter. Offsets
// are checked by the callers: every block has a fixed minimum length.
namespace LeBytes {

inline quint8 u8(const QByteArray &b, int at) { return quint8(b.at(at)); }

inline quint16 u16(const QByteArray &b, int at)
{
    return quint16(u8(b, at) | (u8(b, at + 1) << 8));
}

inline qint16 i16(const QByteArray &b, int at) { return qint16(u16(b, at)); }

inline quint32 u32(const QByteArray &b, int at)
{
    return quint32(u8(b, at)) | (quint32(u8(b, at + 1)) << 8) | (quint32(u8(b, at + 2)) << 16)
        | (quint32(u8(b, at + 3)) << 24);
}

inline qint32 i32(const QByteArray &b, int at) { return qint32(u32(b, at)); }

inline float f32(const QByteArray &b, int at)
{
    const quint32 bits = u32(b, at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void setU8(QByteArray &b, int at, quint8 v) { b[at] = char(v); }

inline void setU16(QByteArray &b, int at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

inline void setI16(QByteArray &b, int at, qint16 v) { setU16(b, at, quint16(v)); }

inline void setU32(QByteArray &b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

inline void setI32(QByteArray &b, int at, qint32 v) { setU32(b, at, quint32(v)); }

inline void setF32(QByteArray &b, int at, float v)
{
    quint32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    setU32(b, at, bits);
}

} // namespace LeBytes
