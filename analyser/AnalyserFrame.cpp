/*
 * Builds request frames for the analyser line and judges the replies, with a CRC carried as hex
 * text. FormatFrame hands its arguments to FormatFrameV, which prints the payload, appends the CRC
 * through Crc16Ccitt and HexEncode, and closes with CR. AcceptReply goes the other way: it decodes
 * the four digits and compares them with a CRC computed afresh. No state is kept between calls.
 */
#include "analyser/AnalyserFrame.h"

#include "analyser/CCommandResult.h"

#include <cstdio>

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

quint16 Crc16Ccitt(const void *bytes, int length, char *outText)
{
    const auto *p = static_cast<const unsigned char *>(bytes);
    quint16 crc = 0xFFFF;
    for (int i = 0; i < length; ++i) {
        crc ^= quint16(p[i]) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    if (outText) {
        // HexEncode takes its number low byte first, so 0x29B1 is passed as B1 29 and comes out as
        // "29B1".
        const unsigned char le[2] = {static_cast<unsigned char>(crc & 0xFF),
                                     static_cast<unsigned char>(crc >> 8)};
        HexEncode(outText, le, 4);
    }
    return crc;
}

int HexEncode(char *out, const void *bytes, int n)
{
    const auto *p = static_cast<const unsigned char *>(bytes);
    int pos = 0;
    if (n % 2)
        out[pos++] = HexDigits[p[n / 2] & 0x0F];
    for (int i = n / 2 - 1; i >= 0; --i) {
        out[pos++] = HexDigits[p[i] >> 4];
        out[pos++] = HexDigits[p[i] & 0x0F];
    }
    return pos;
}

int HexDecode(const char *text, int n)
{
    unsigned value = 0;
    for (int i = 0; i < n; ++i) {
        const int digit = hexValue(text[i]);
        if (digit < 0)
            break;
        value = (value << 4) | unsigned(digit);
    }
    return int(value);
}

int FormatFrameV(char *out, char unit, const char *fmt, va_list args)
{
    out[0] = FrameStart;
    out[1] = unit;
    // Room for the payload: the whole buffer less '>', unit, CRC, CR and NUL.
    constexpr int room = FrameBufferSize - 2 - 4 - 1 - 1;
    // The size passed counts the NUL, hence 93 for a payload of up to 92 characters; the CRC then
    // overwrites that NUL. A longer payload makes vsnprintf return its full length, which is
    // refused below.
    const int payload = std::vsnprintf(out + 2, room + 1, fmt, args);
    if (payload < 1 || payload > room)
        return -1;
    const int body = 2 + payload;
    Crc16Ccitt(out, body, out + body);
    out[body + 4] = FrameEnd;
    out[body + 5] = '\0';
    return body + 5;
}

int FormatFrame(char *out, char unit, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const int length = FormatFrameV(out, unit, fmt, args);
    va_end(args);
    return length;
}

int AcceptReply(const char *kept, int length, char unit, char command)
{
    if (length <= 0 || kept[length - 1] != FrameEnd)
        return TransportCode(TransportTimeout, unit);
    if (length < MinFrameLength)
        return TransportCode(TransportBadFrame, unit);
    // The CRC covers all but the last five bytes: in an eight-byte reply bytes 0 to 2, with the
    // digits at 3 to 6. The length check above keeps this count positive.
    if (HexDecode(kept + length - 5, 4) != Crc16Ccitt(kept, length - 5))
        return TransportCode(TransportBadFrame, unit);
    if (kept[1] != unit || kept[2] != command)
        return TransportCode(TransportBadFrame, unit);
    return length;
}

QString EscapeWireBytes(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char ch : bytes) {
        // Where char is signed, a byte above 0x7F would otherwise give a negative index into
        // HexDigits.
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            text += QChar(c);
        } else {
            text += QStringLiteral("\\x");
            text += QChar(HexDigits[c >> 4]);
            text += QChar(HexDigits[c & 0x0F]);
        }
    }
    return text;
}
