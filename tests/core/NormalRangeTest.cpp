/*
 * Checks the conversions between text and values behind a normal range: reading a range from text,
 * judging a value against it, and turning a QVariant into display text. Each test walks a table of
 * cases and calls a free function afresh for each row, so rows share no state and their order does
 * not matter. The range tests build on each other: the first fixes how a text splits into a kind
 * and bounds, the second passes raw range and value texts and checks only the resulting sign.
 */
#include "core/NormalRange.h"
#include "QStringPrinter.h"

#include <QDate>
#include <QLocale>

#include <gtest/gtest.h>

TEST(NormalRange, ParseEveryForm)
{
    // A kind with one number carries it in low, even "<0.8", where it is the upper bound; high is
    // then 0.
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
        // Both start at 0 in each pass, so the high of 0 expected for ">5" holds whether the
        // parser writes it or leaves it alone.
        float low = 0;
        float high = 0;
        EXPECT_EQ(ParseNormalRange(QString::fromUtf8(c.text), &low, &high), c.kind) << c.text;
        // For kRangeNone the numbers go unchecked: the 3.5 in the row for "3.5-x" is not asserted.
        if (c.kind != kRangeNone) {
            EXPECT_FLOAT_EQ(low, c.low) << c.text;
            EXPECT_FLOAT_EQ(high, c.high) << c.text;
        }
    }
}

TEST(NormalRange, CompareAtAndBeyondTheBounds)
{
    // The result is -1 below the range, 1 above it, and 0 inside it, on a bound or when nothing
    // can be compared.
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
    // A default QString is null, while the "" rows above give an empty but non-null string.
    EXPECT_EQ(CompareWithRange(QString(), QStringLiteral("9")), 0);
    EXPECT_EQ(CompareWithRange(QStringLiteral("1-2"), QString()), 0);
}

TEST(NormalRange, VariantToText)
{
    struct Case { QVariant value; QString expected; };
    // fromValue keeps short and uchar as they are; a plain QVariant(...) would promote them to
    // int, and 10 would miss the "0x0A" form.
    const Case cases[] = {
        {QVariant(), QString()},
        {QVariant::fromValue(static_cast<short>(-12)), QStringLiteral("-12")},
        {QVariant(123456), QStringLiteral("123456")},
        {QVariant(3.14159), QStringLiteral("3.14")},
        {QVariant(2.5f), QStringLiteral("2.50")},
        {QVariant(-0.5), QStringLiteral("-0.50")},
        {QVariant(QStringLiteral("张三")), QStringLiteral("张三")},
        {QVariant(true), QStringLiteral("男")},
        {QVariant(false), QStringLiteral("女")},
        {QVariant::fromValue(static_cast<uchar>(10)), QStringLiteral("0x0A")},
        {QVariant::fromValue(Q_INT64_C(5)), QStringLiteral("VT_I8")},
        {QVariant(QByteArray("\x01\x02", 2)), QStringLiteral("Array of VT_UI1")},
        {QVariant(QTime(8, 5, 3)), QStringLiteral("08:05:03")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VariantToText(c.value), c.expected) << c.value.typeName();

    // Dates follow the user's locale.
    const QDate day(2024, 3, 5);
    // The expected text comes from the same locale call, so the test holds under any system
    // locale.
    EXPECT_EQ(VariantToText(QVariant(day)), QLocale::system().toString(day, QLocale::ShortFormat));
    // Only the date part follows the locale; the time is fixed as 24-hour with seconds.
    EXPECT_EQ(VariantToText(QVariant(QDateTime(day, QTime(14, 3, 7)))),
              QLocale::system().toString(day, QLocale::ShortFormat) + QStringLiteral(" 14:03:07"));
}
