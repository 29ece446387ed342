#pragma once

#include <QByteArray>
#include <QtGlobal>

// The simulated analyser's own CRC-16/CCITT-FALSE, table-driven, written apart from the
// product's so that each checks the other.
namespace SimCrc {

quint16 crc16(const QByteArray &bytes);
// Four upper-case hex digits.
QByteArray crcText(const QByteArray &bytes);

} // namespace SimCrc
