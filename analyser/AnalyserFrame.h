#pragma once

#include <QByteArray>
#include <QString>
#include <cstdarg>
#include <cstdint>

// The analyser's wire frame: '>' unit command parameters CRC(4 hex digits) CR.
// Pure functions over bytes; nothing here touches a port.

// Unit letters on the shared line.
constexpr char UnitTest = 'A';
constexpr char UnitMotor = 'B';
constexpr char UnitPump = 'C';
constexpr char UnitCapillary = 'D';

constexpr char FrameStart = '>';
constexpr char FrameEnd = '\r';
// '>', unit, command, four CRC digits, CR.
constexpr int MinFrameLength = 8;
// Every request is built into (and every reply read into) a buffer of this size.
constexpr int FrameBufferSize = 100;

// CRC-16/CCITT-FALSE (poly 0x1021, init 0xFFFF, no reflection, no final XOR). When outText
// is given, the CRC is also written there as four upper-case hex digits (no NUL).
quint16 Crc16Ccitt(const void *bytes, int length, char *outText = nullptr);

// Writes n upper-case hex digits of the little-endian number held in bytes, most significant
// digit first; for odd n the first digit is the low nibble of byte n/2. No NUL. Returns n.
int HexEncode(char *out, const void *bytes, int n);

// Reads at most n hex digits (either case), stopping at the first non-digit; 0 when none.
int HexDecode(const char *text, int n);

// Builds a request: '>', unit, the payload formatted from fmt (which starts with the command
// letter), the CRC digits, CR and a NUL that is never sent. out holds FrameBufferSize bytes.
// Returns the frame length without the NUL, or -1 when the payload does not fit.
int FormatFrameV(char *out, char unit, const char *fmt, va_list args)
    __attribute__((format(printf, 3, 0)));
int FormatFrame(char *out, char unit, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

// Judges a reply kept from its last '>' up to and including the CR (length bytes) against
// the request's unit and command letters. Returns the reply length on acceptance, else the
// transport's time-out code (no closing CR) or bad-frame code, with the unit letter.
int AcceptReply(const char *kept, int length, char unit, char command);

// Wire bytes for a log line or a message: printable ASCII as is, everything else (and the
// backslash) as \xHH, so nothing the peer sends can forge lines or control the terminal.
QString EscapeWireBytes(const QByteArray &bytes);
