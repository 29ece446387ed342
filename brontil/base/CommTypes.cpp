/*
 * Converts a DCB to and from a fixed 28-byte record. toBytes and fromBytes mirror each other: a
 * change to the order, width or bit position of a field in one must be made in the other, or
 * stored records read back wrongly. The helpers put numbers together byte by byte, so the result
 * does not depend on the machine's byte order.
 */
#include "brontil/base/CommTypes.h"

namespace {

void put16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void put32(QByteArray &out, quint32 v)
{
    // The low half goes first: 0x12345678 is written as 78 56 34 12.
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

quint16 get16(const QByteArray &in, int at)
{
    // The quint8 casts prevent sign extension: where char is signed, a low byte 0xFF would
    // otherwise become -1 and set the high byte's bits too.
    return quint16(quint8(in[at]) | (quint8(in[at + 1]) << 8));
}

quint32 get32(const QByteArray &in, int at)
{
    return quint32(get16(in, at)) | (quint32(get16(in, at + 2)) << 16);
}

} // namespace

QByteArray DCB::toBytes() const
{
    quint32 flags = 0;
    flags |= quint32(fBinary) << 0;
    flags |= quint32(fParity) << 1;
    flags |= quint32(fOutxCtsFlow) << 2;
    flags |= quint32(fOutxDsrFlow) << 3;
    // The mask keeps a value above 3 from spilling into the neighbouring flags.
    flags |= quint32(fDtrControl & 3) << 4;
    flags |= quint32(fDsrSensitivity) << 6;
    flags |= quint32(fTXContinueOnXoff) << 7;
    flags |= quint32(fOutX) << 8;
    flags |= quint32(fInX) << 9;
    flags |= quint32(fErrorChar) << 10;
    flags |= quint32(fNull) << 11;
    flags |= quint32(fRtsControl & 3) << 12;
    flags |= quint32(fAbortOnError) << 14;
    // 17 bits shifted by 15 fill the rest of the word, bits 15 to 31.
    flags |= (fDummy2 & 0x1FFFF) << 15;

    QByteArray out;
    out.reserve(ArchiveSize);
    put32(out, DCBlength);
    put32(out, BaudRate);
    put32(out, flags);
    put16(out, wReserved);
    put16(out, XonLim);
    put16(out, XoffLim);
    out.append(char(ByteSize));
    out.append(char(Parity));
    out.append(char(StopBits));
    out.append(XonChar);
    out.append(XoffChar);
    out.append(ErrorChar);
    out.append(EofChar);
    out.append(EvtChar);
    put16(out, wReserved1);
    return out;
}

bool DCB::fromBytes(const QByteArray &bytes, DCB *out)
{
    if (bytes.size() != ArchiveSize)
        return false;
    DCB d;
    d.DCBlength = get32(bytes, 0);
    d.BaudRate = get32(bytes, 4);
    const quint32 flags = get32(bytes, 8);
    d.fBinary = flags & (1u << 0);
    d.fParity = flags & (1u << 1);
    d.fOutxCtsFlow = flags & (1u << 2);
    d.fOutxDsrFlow = flags & (1u << 3);
    d.fDtrControl = quint8((flags >> 4) & 3);
    d.fDsrSensitivity = flags & (1u << 6);
    d.fTXContinueOnXoff = flags & (1u << 7);
    d.fOutX = flags & (1u << 8);
    d.fInX = flags & (1u << 9);
    d.fErrorChar = flags & (1u << 10);
    d.fNull = flags & (1u << 11);
    d.fRtsControl = quint8((flags >> 12) & 3);
    d.fAbortOnError = flags & (1u << 14);
    // The shift leaves just 17 bits, so no mask is needed.
    d.fDummy2 = flags >> 15;
    d.wReserved = get16(bytes, 12);
    d.XonLim = get16(bytes, 14);
    d.XoffLim = get16(bytes, 16);
    d.ByteSize = quint8(bytes[18]);
    d.Parity = quint8(bytes[19]);
    d.StopBits = quint8(bytes[20]);
    d.XonChar = bytes[21];
    d.XoffChar = bytes[22];
    d.ErrorChar = bytes[23];
    d.EofChar = bytes[24];
    d.EvtChar = bytes[25];
    d.wReserved1 = get16(bytes, 26);
    *out = d;
    return true;
}
