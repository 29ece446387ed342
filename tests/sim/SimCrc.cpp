/*
 * Builds a 256-entry table for a 16-bit CRC at compile time, runs bytes through it and gives the
 * result as text.
 */
#include "sim/SimCrc.h"

#include <array>

namespace {

constexpr std::array<quint16, 256> makeTable()
{
    std::array<quint16, 256> table {};
    // Eight shifts reduce one byte value, so entry 1 is 0x1021.
    for (unsigned i = 0; i < 256; ++i) {
        quint16 value = quint16(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x8000) ? quint16((value << 1) ^ 0x1021) : quint16(value << 1);
        table[i] = value;
    }
    return table;
}

constexpr auto Table = makeTable();

} // namespace

namespace SimCrc {

quint16 crc16(const QByteArray &bytes)
{
    quint16 crc = 0xFFFF;
    for (const char ch : bytes)
        crc = quint16((crc << 8) ^ Table[((crc >> 8) ^ quint8(ch)) & 0xFF]);
    return crc;
}

QByteArray crcText(const QByteArray &bytes)
{
    // Padding keeps leading zeros: 0x1F becomes 001F.
    return QByteArray::number(crc16(bytes), 16).toUpper().rightJustified(4, '0');
}

} // namespace SimCrc
