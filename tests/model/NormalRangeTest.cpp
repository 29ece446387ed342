/*
 * Pins down the text rules for normal ranges in three tables of cases: parsing a range into a kind
 * and up to two bounds, judging a value against a range, and showing a database value as text.
 * Each loop prints the failing case's input or type, so a new rule needs just a new row.
 */
#include "model/NormalRange.h"
#include "support/QStringPrinter.h"

#include <QDate>
#include <QTime>
#include <QLocale>

#include <gtest/gtest.h>

TEST(NormalRange, ParseEveryForm)
{
    // The low field also carries the bound of the one-sided kinds: "<0.8" is expected as low 0.8
    // and high 0, although 0.8 is an upper limit.
    struct Case { const char *text; int kind; float low; float high; };
    const Case cases[] = {
        {"5", kRangeSingle, 5, 0},
        {"  -2.5e1\t", kRangeSingle, -25, 0},
        {"0", kRangeSingle, 0, 0},
        {"3.5-7", kRangeInterval, 3.5f, 7},
        {" 3.5 ~ 7 ", kRangeInterval, 3.5f, 7},
        {"3.5--7", kRangeInterval, 3.5f, 7},        // the extra minus is skipped
        {"0-0.5", kRangeInterval, 0, 0.5f},
        {"-1~ -2", kRangeInterval, -1, 2},          // a second number is never negative
        {">5", kRangeAbove, 5, 0},
        {" > 5 ", kRangeAbove, 5, 0},
        {"<0.8", kRangeBelow, 0.8f, 0},
        {"", kRangeNone, 0, 0},
        {"abc", kRangeNone, 0, 0},
        {"3.5-7 mPa", kRangeNone, 3.5f, 7},         // text after the interval
        {"3.5/7", kRangeNone, 3.5f, 0},
        {"3.5-", kRangeNone, 3.5f, 0},
        {"3.5-x", kRangeNone, 3.5f, 0},
        {"-0", kRangeNone, 0, 0},                   // a zero counts only when written with '0'
        {"3.5-0", kRangeInterval, 3.5f, 0},
        {"男3-5", kRangeNone, 0, 0},
    };
    for (const Case &c : cases) {
        // Both outputs are reset for each case, so a bound the parser leaves alone reads as 0,
        // which the rows with one number expect.
        float low = 0;
        float high = 0;
        EXPECT_EQ(ParseNormalRange(QString::fromUtf8(c.text), &low, &high), c.kind) << c.text;
        // With kRangeNone the bounds are not compared. The 3.5 listed for "3.5-" is therefore no
        // promise to callers, who must look at the kind first.
        if (c.kind != kRangeNone) {
            EXPECT_FLOAT_EQ(low, c.low) << c.text;
            EXPECT_FLOAT_EQ(high, c.high) << c.text;
        }
    }
}

// The result is -1 below, 1 above and 0 otherwise. Bounds are inclusive, ">5" can only be
// undercut, "<5" only exceeded, and a single number acts as both bounds. As 0 also stands for text
// that can't be compared, it doesn't prove that a value is normal.
TEST(NormalRange, CompareAtAndBeyondTheBounds)
{
    struct Case { const char *range; const char *value; int expected; };
    const Case cases[] = {
        {"3.5-7", "7", 0},
        {"3.5-7", "7.01", 1},
        {"3.5-7", "3.5", 0},
        {"3.5-7", "3.49", -1},
        {"3.5~7", " 5 ", 0},
        {"3.5-7", "0", 0},           // a value of 0 is never flagged
        {"3.5-7", "0.00", 0},
        {">5", "4", -1},
        {">5", "5", 0},
        {">5", "100", 0},
        {"<5", "4", 0},
        {"<5", "5", 0},
        {"<5", "5.5", 1},
        {"5", "4", -1},
        {"5", "5", 0},
        {"5", "6", 1},
        {"3.5-7", "", 0},            // nothing comparable
        {"3.5-7", "high", 0},
        {"3.5-7", "1-2", 0},         // the value must be a single number
        {"abc", "100", 0},
        {"", "100", 0},
        {"0.1-0.3", "0.3", 0},       // compared as floats: 0.3 is not above 0.3
    };
    for (const Case &c : cases)
        EXPECT_EQ(CompareWithRange(QString::fromUtf8(c.range), QString::fromUtf8(c.value)), c.expected)
            << c.value << " against " << c.range;
    // Null strings must behave like the empty ones in the table.
    EXPECT_EQ(CompareWithRange(QString(), QStringLiteral("9")), 0);
    EXPECT_EQ(CompareWithRange(QStringLiteral("1-2"), QString()), 0);
}

// The stored type picks the format: floating-point numbers get two decimals, so 3.14159 becomes
// 3.14, a Boolean is shown as the sex with true for male, and a byte as two hex digits.
TEST(NormalRange, VariantToText)
{
    struct Case { DaoValue value; QString expected; };
    const Case cases[] = {
        {DaoValue(), QString()},
        {DaoValue::integer(-12), QStringLiteral("-12")},
        {DaoValue(123456), QStringLiteral("123456")},
        {DaoValue(3.14159), QStringLiteral("3.14")},
        {DaoValue(2.5f), QStringLiteral("2.50")},
        {DaoValue(-0.5), QStringLiteral("-0.50")},
        {DaoValue(QStringLiteral("张三")), QStringLiteral("张三")},
        {DaoValue::memo(QStringLiteral("多行\r\n文本")), QStringLiteral("多行\r\n文本")},
        {DaoValue(true), QStringLiteral("男")},
        {DaoValue(false), QStringLiteral("女")},
        {DaoValue::byte(10), QStringLiteral("0x0A")},
        {DaoValue(QByteArray("\x01\x02", 2)), QStringLiteral("Array of VT_UI1")},
        {DaoValue(QTime(8, 5, 3)), QStringLiteral("08:05:03")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VariantToText(c.value), c.expected) << int(c.value.type());

    // Dates and currency follow the user's locale.
    const QLocale locale = QLocale::system();
    const QDate day(2024, 3, 5);
    EXPECT_EQ(VariantToText(DaoValue(day)), locale.toString(day, QLocale::ShortFormat));
    // Only the date part follows the locale; the time is in a fixed 24-hour form with seconds.
    EXPECT_EQ(VariantToText(DaoValue(QDateTime(day, QTime(14, 3, 7)))),
              locale.toString(day, QLocale::ShortFormat) + QStringLiteral(" 14:03:07"));
    // Currency is given in ten-thousandths: 125000 is 12.5 and -30000 is -3, each shown with just
    // the decimals it needs.
    EXPECT_EQ(VariantToText(DaoValue::currency(125000)), locale.toString(12.5, 'f', 1));
    EXPECT_EQ(VariantToText(DaoValue::currency(-30000)), locale.toString(-3.0, 'f', 0));
}
