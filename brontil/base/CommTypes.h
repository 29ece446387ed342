#pragma once

#include <QByteArray>
#include <QtGlobal>

// Port settings and time-outs in the shape the workstation and the settings archive know.
// Only the fields that have a meaning on a POSIX terminal are applied; the others are kept
// so that an archived structure reads back unchanged.

// Parity values.
constexpr quint8 NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2, MARKPARITY = 3, SPACEPARITY = 4;
// Stop-bit values.
constexpr quint8 ONESTOPBIT = 0, ONE5STOPBITS = 1, TWOSTOPBITS = 2;
// DTR and RTS control values.
constexpr quint8 DTR_CONTROL_DISABLE = 0, DTR_CONTROL_ENABLE = 1, DTR_CONTROL_HANDSHAKE = 2;
constexpr quint8 RTS_CONTROL_DISABLE = 0, RTS_CONTROL_ENABLE = 1, RTS_CONTROL_HANDSHAKE = 2,
                 RTS_CONTROL_TOGGLE = 3;

// Communications events. Only EV_RXCHAR is produced here.
constexpr quint32 EV_RXCHAR = 0x0001, EV_RXFLAG = 0x0002, EV_TXEMPTY = 0x0004, EV_CTS = 0x0008,
                  EV_DSR = 0x0010, EV_RLSD = 0x0020, EV_BREAK = 0x0040, EV_ERR = 0x0080,
                  EV_RING = 0x0100;

struct DCB
{
    static constexpr int ArchiveSize = 28;

    quint32 DCBlength = 0;
    quint32 BaudRate = 0;
    // The flag word, bit by bit in its archived order.
    bool fBinary = false;
    bool fParity = false;
    bool fOutxCtsFlow = false;
    bool fOutxDsrFlow = false;
    quint8 fDtrControl = 0;   // 2 bits
    bool fDsrSensitivity = false;
    bool fTXContinueOnXoff = false;
    bool fOutX = false;
    bool fInX = false;
    bool fErrorChar = false;
    bool fNull = false;
    quint8 fRtsControl = 0;   // 2 bits
    bool fAbortOnError = false;
    quint32 fDummy2 = 0;      // 17 bits, kept as read
    quint16 wReserved = 0;
    quint16 XonLim = 0;
    quint16 XoffLim = 0;
    quint8 ByteSize = 0;
    quint8 Parity = 0;
    quint8 StopBits = 0;
    char XonChar = 0;
    char XoffChar = 0;
    char ErrorChar = 0;
    char EofChar = 0;
    char EvtChar = 0;
    quint16 wReserved1 = 0;

    // The 28 archived bytes, little-endian, flags packed from bit 0 up.
    QByteArray toBytes() const;
    // false when bytes is not 28 long.
    static bool fromBytes(const QByteArray &bytes, DCB *out);
    bool operator==(const DCB &) const = default;
};

// Read: a total limit of multiplier * count + constant ms, and (after the first byte) an
// interval limit between bytes; zero means none. Write: a total limit as for reads.
struct COMMTIMEOUTS
{
    quint32 ReadIntervalTimeout = 0;
    quint32 ReadTotalTimeoutMultiplier = 0;
    quint32 ReadTotalTimeoutConstant = 0;
    quint32 WriteTotalTimeoutMultiplier = 0;
    quint32 WriteTotalTimeoutConstant = 0;
};

// EscapeCommFunction values.
constexpr quint32 SETXOFF = 1, SETXON = 2, SETRTS = 3, CLRRTS = 4, SETDTR = 5, CLRDTR = 6,
                  SETBREAK = 8, CLRBREAK = 9;
