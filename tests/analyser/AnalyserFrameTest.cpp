/*
 * Pins down the text frames exchanged with the analyser's units, without any transport. The tests
 * go from the parts to the whole: the CRC, the building of a request, the hex fields inside it,
 * the checks a reply must pass, and the escaping of raw bytes for display. Expected frames are
 * written out as literal bytes, so a change of layout shows up here.
 */
#include "analyser/AnalyserFrame.h"
#include "analyser/CCommandResult.h"

#include <gtest/gtest.h>

TEST(AnalyserFrame, CrcIsCcittFalseAndWritesUpperCaseDigits)
{
    // The fifth, zeroed byte ends the string for EXPECT_STREQ; the function writes just four
    // digits, and the reply test hands it a four-byte buffer.
    char text[5] = {};
    EXPECT_EQ(Crc16Ccitt("123456789", 9, text), 0x29B1);
    EXPECT_STREQ(text, "29B1");
    // With no input the CRC is still its start value.
    EXPECT_EQ(Crc16Ccitt("", 0), 0xFFFF);
}

TEST(AnalyserFrame, RequestLayout)
{
    char frame[FrameBufferSize];
    // No parameters: '>', unit, command, CRC, CR.
    ASSERT_EQ(FormatFrame(frame, 'A', "B"), 8);
    // Nine bytes are compared, one more than the returned length, to check the terminating null as
    // well.
    EXPECT_EQ(QByteArray(frame, 9), QByteArray(">AB4443\r\0", 9));

    // Fixed-width upper-case hex fields, a signed value as its two's complement.
    ASSERT_EQ(FormatFrame(frame, 'B', "J%04hX%04hX%02X", quint16(0x64), quint16(-0x4800), 0x1u), 18);
    // 0x64 gives 0064, -0x4800 gives 0x10000 - 0x4800 = B800, and 1 gives 01. With '>', unit and
    // command before these ten digits and CRC and CR after them, the length is 3 + 10 + 5 = 18.
    EXPECT_STREQ(frame, ">BJ0064B80001" "285E\r");

    // A payload that cannot fit the buffer is refused rather than cut.
    EXPECT_EQ(FormatFrame(frame, 'A', "%s", QByteArray(93, 'X').constData()), -1);
    // '>', unit, 92 payload bytes, four CRC digits and CR make 99, and the terminating null is the
    // hundredth byte. One more payload byte is already too many.
    EXPECT_EQ(FormatFrame(frame, 'A', "%s", QByteArray(92, 'X').constData()), 99);
}

TEST(AnalyserFrame, HexFields)
{
    char out[8] = {};
    const unsigned char bytes[] = {0x34, 0x12};
    // The bytes are read as a little-endian number, 0x1234, and three digits keep its low end, so
    // the leading 1 is lost.
    EXPECT_EQ(HexEncode(out, bytes, 3), 3);
    EXPECT_EQ(QByteArray(out, 3), "234");
    EXPECT_EQ(HexEncode(out, bytes, 4), 4);
    EXPECT_EQ(QByteArray(out, 4), "1234");

    // Decoding stops at the first character that is not a hex digit or after n characters, takes
    // either letter case, and yields 0 when there is no digit. Eight digits fill all 32 bits, so
    // FFFFFFFF comes out as -1.
    struct Case { const char *text; int n; int value; };
    const Case cases[] = {
        {"1F\r", 4, 0x1F},  {"zz", 4, 0},        {"abCD", 4, 0xABCD},
        {"12345", 4, 0x1234}, {"FFFFFFFF", 8, -1}, {"", 4, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HexDecode(c.text, c.n), c.value) << c.text;
}

TEST(AnalyserFrame, ReplyAcceptance)
{
    char crc[4];
    QByteArray reply = ">AB0123";
    Crc16Ccitt(reply.constData(), int(reply.size()), crc);
    reply += QByteArray(crc, 4) + '\r';
    QByteArray lower = reply;
    // The reply has 12 bytes: seven of content, the CRC digits at 7 to 10 and the CR at 11. The
    // loop changes the four digits and leaves the CR alone.
    for (int i = lower.size() - 5; i < lower.size() - 1; ++i)
        lower[i] = char(tolower(lower[i]));
    QByteArray wrongCrc = reply;
    wrongCrc[wrongCrc.size() - 2] = wrongCrc[wrongCrc.size() - 2] == '0' ? '1' : '0';

    char crcC[4];
    QByteArray otherCommand = ">AC0123";
    Crc16Ccitt(otherCommand.constData(), 7, crcC);
    otherCommand += QByteArray(crcC, 4) + '\r';

    const int timeout = TransportCode(TransportTimeout, 'A');
    const int bad = TransportCode(TransportBadFrame, 'A');
    struct Case { QByteArray kept; int expected; const char *why; };
    // A missing CR counts as a timeout, since the reply never ended; a reply that did end but is
    // too short, fails its CRC or answers something else is a bad frame.
    const Case cases[] = {
        {reply, int(reply.size()), "valid"},
        {lower, int(lower.size()), "lower-case CRC digits"},
        {wrongCrc, bad, "wrong CRC"},
        {otherCommand, bad, "other command letter, correct CRC"},
        {reply.chopped(1), timeout, "no CR"},
        {QByteArray(), timeout, "nothing kept"},
        {">AB\r", bad, "shorter than a frame"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AcceptReply(c.kept.constData(), int(c.kept.size()), 'A', 'B'), c.expected) << c.why;
    // Another unit answering with a correct frame.
    EXPECT_EQ(AcceptReply(reply.constData(), int(reply.size()), 'B', 'B'), TransportCode(TransportBadFrame, 'B'));
    // The unit letter sits in bits 16 to 23, here 0x41 for 'A'. The top bit makes the code
    // negative, so it cannot be mistaken for a reply length.
    EXPECT_EQ(TransportCode(TransportTimeout, 'A'), int(0x80410001u));
}

TEST(AnalyserFrame, WireBytesAreEscaped)
{
    // The length is given because the input holds a null byte. The backslash is escaped too, so an
    // escape in the output cannot be confused with the same characters sent by a unit.
    EXPECT_EQ(EscapeWireBytes(QByteArray(">AB\r\x00\x1b[2J\\\xff", 11)), R"(>AB\x0D\x00\x1B[2J\x5C\xFF)");
}
