/*
 * Checks text conversion between QString and GBK bytes, and the formatting and reading of numbers
 * as text. The Gbk tests send strings out and back, then feed input that cannot be converted: the
 * plain calls substitute a character and clear a flag, while the strict ones fail with a message.
 * The NumberText tests compare both the value and how far reading got or whether it succeeded.
 */
#include "platform/Gbk.h"
#include "platform/NumberText.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <cmath>

TEST(Gbk, RoundTripsTheSystemsChineseTexts)
{
    for (const char *text : {"Varnel自动血流变平台", "不明错误.", "未搜索到设备!", "全血粘度数据",
                             "科别", "1/100最小值", "更改密码成功!"}) {
        const QString s = QString::fromUtf8(text);
        bool ok = false;
        const QByteArray gbk = Gbk::encode(s, &ok);
        EXPECT_TRUE(ok) << text;
        EXPECT_EQ(Gbk::decode(gbk), s) << text;
    }
    // Two bytes a Chinese character: "科别" is BF C6 B1 F0 in GBK.
    EXPECT_EQ(Gbk::encode(QString::fromUtf8("科别")), QByteArray("\xBF\xC6\xB1\xF0"));
}

TEST(Gbk, BadInputIsReplacedOrReported)
{
    bool ok = true;
    // A lead byte at the end of the input, and a byte GBK never uses (0xFF).
    EXPECT_EQ(Gbk::decode(QByteArray("ab\xBF"), &ok), QString::fromUtf8("ab\xEF\xBF\xBD"));
    EXPECT_FALSE(ok);
    // Only the bad byte is replaced: the x after it survives and is not taken as its second byte.
    EXPECT_EQ(Gbk::decode(QByteArray("\xFFx"), &ok), QString::fromUtf8("\xEF\xBF\xBDx"));
    EXPECT_FALSE(ok);

    QString out, error;
    EXPECT_FALSE(Gbk::decodeStrict(QByteArray("ab\xFF"), &out, &error));
    // Offsets count bytes from zero, so 0xFF after "ab" is at 2.
    EXPECT_TRUE(error.contains("offset 2")) << error.toStdString();

    QByteArray bytes;
    // The emoji is one code point, U+1F600, but two UTF-16 units in a QString. The error names the
    // whole code point, and encode puts a single "?" for the pair.
    EXPECT_FALSE(Gbk::encodeStrict(QString::fromUtf8("a😀b"), &bytes, &error));
    EXPECT_TRUE(error.contains("1f600")) << error.toStdString();
    EXPECT_EQ(Gbk::encode(QString::fromUtf8("a😀b"), &ok), QByteArray("a?b"));
    EXPECT_FALSE(ok);
}

TEST(NumberText, FormatsAndParsesInTheCLocaleWhateverTheUsersLocale)
{
    // A locale with a decimal comma must not leak into stored numbers.
    const char *old = setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string it returned.
    std::string saved = old ? old : "C";
    setlocale(LC_NUMERIC, "de_DE.UTF-8");

    EXPECT_EQ(NumberText::format("%.2f", 3.14159), "3.14");
    EXPECT_EQ(NumberText::format("%g", 0.5), "0.5");
    EXPECT_EQ(NumberText::format("%d", 42), "42");

    struct Case { const char *text; bool ok; double value; };
    for (const Case &c : {Case {"3.5", true, 3.5}, Case {" -2e3 ", true, -2000}, Case {"3,5", false, 0},
                          Case {"", false, 0}, Case {"abc", false, 0}, Case {"1.5x", false, 0}}) {
        // Starts as the opposite of the expected result, so a call that leaves the flag alone
        // fails the check.
        bool ok = !c.ok;
        EXPECT_EQ(NumberText::toDouble(c.text, &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    int end = 0;
    EXPECT_EQ(NumberText::parsePrefix("12.5-30", &end), 12.5);
    EXPECT_EQ(end, 4);
    // The locale is shared by the whole process, so later tests would otherwise inherit it.
    setlocale(LC_NUMERIC, saved.c_str());
}

// Numbers are read as the operator types them: a leading decimal number, as "%f" and "%d"
// read it, never hexadecimal, "nan" or "inf".
TEST(NumberText, ReadsALeadingDecimalNumberOnly)
{
    struct Case { const char *text; double value; int end; };
    // The end counts from the start of the text, blanks included: "  -.5e1x" is two blanks plus
    // five characters, so 7. An exponent without digits is left unread, so "2e+" ends at 1.
    for (const Case &c : {Case {"3.5 mPa.s", 3.5, 3}, Case {"  -.5e1x", -5, 7}, Case {"+2.", 2, 3},
                          Case {"2e", 2, 1}, Case {"2e+", 2, 1}, Case {"1E2", 100, 3}, Case {"0x10", 0, 1},
                          Case {"0X1p3", 0, 1}, Case {"nan", 0, 0}, Case {"-inf", 0, 0}, Case {"Infinity", 0, 0},
                          Case {".", 0, 0}, Case {"-", 0, 0}, Case {"", 0, 0}, Case {"１２", 0, 0}}) {
        int end = -1;
        EXPECT_EQ(NumberText::parsePrefix(c.text, &end), c.value) << c.text;
        EXPECT_EQ(end, c.end) << c.text;
    }
    EXPECT_TRUE(std::isinf(NumberText::parsePrefix("1e999")));
    bool ok = true;
    EXPECT_EQ(NumberText::toDouble("0x10", &ok), 0.0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(NumberText::toDouble(" 1e3 ", &ok), 1000.0);
    EXPECT_TRUE(ok);

    struct IntCase { const char *text; bool ok; int value; };
    // Trailing text is allowed, so "0x20" succeeds with 0; a number too large for int fails
    // instead of being clamped.
    for (const IntCase &c : {IntCase {"12abc", true, 12}, IntCase {" -7 ", true, -7}, IntCase {"+3", true, 3},
                             IntCase {"0x20", true, 0}, IntCase {"abc", false, 0}, IntCase {"-", false, 0},
                             IntCase {"99999999999", false, 0}, IntCase {"", false, 0}}) {
        bool read = !c.ok;
        EXPECT_EQ(NumberText::leadingInt(c.text, &read), c.value) << c.text;
        EXPECT_EQ(read, c.ok) << c.text;
    }
}
