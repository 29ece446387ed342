/*
 * Reads normal-range texts, rates measured values against them and formats database values as
 * text. ParseNormalRange is the shared parser: CompareWithRange runs it on the value, which must
 * be a plain number, and then on the range, where the returned kind decides which bounds count.
 * VariantToText works apart from these and uses SexText for Booleans.
 */
#include "model/NormalRange.h"

#include "platform/NumberText.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

namespace {

void skipBlanks(const QString &text, int &pos)
{
    while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t'))
        ++pos;
}

// strtod at pos. A zero counts as a number only when written with a leading '0', so text
// that is not numeric at all reads as nothing.
bool readNumber(const QString &text, int &pos, float &out)
{
    int used = 0;
    const double v = NumberText::parsePrefix(text.mid(pos), &used);
    // Zero with another first character, such as "-0" or ".0", is refused too; pos and out then
    // stay as they were.
    if (v == 0.0 && (pos >= text.size() || text[pos] != u'0'))
        return false;
    pos += used;
    out = static_cast<float>(v);
    return true;
}

} // namespace

// "3.5" is a single number, "> 5" a lower limit and "0.40~0.50" an interval. A one-sided limit is
// put in low, even for '<'. low may already be overwritten when the result is kRangeNone, so check
// the kind before using it.
int ParseNormalRange(const QString &text, float *low, float *high)
{
    float dummyLow = 0.0f;
    float dummyHigh = 0.0f;
    float &lo = low ? *low : dummyLow;
    float &hi = high ? *high : dummyHigh;

    int pos = 0;
    skipBlanks(text, pos);
    int kind = kRangeSingle;
    if (pos < text.size() && text[pos] == u'>') {
        kind = kRangeAbove;
        ++pos;
    } else if (pos < text.size() && text[pos] == u'<') {
        kind = kRangeBelow;
        ++pos;
    }
    skipBlanks(text, pos);
    if (!readNumber(text, pos, lo))
        return kRangeNone;
    skipBlanks(text, pos);
    if (pos >= text.size())
        return kind;
    // Other trailing text, such as a unit after the number, makes the whole text unreadable.
    if (text[pos] != u'-' && text[pos] != u'~')
        return kRangeNone;
    // Every blank, '-' and '~' between the numbers is skipped, so the second number is
    // never negative.
    while (pos < text.size()
           && (text[pos] == u' ' || text[pos] == u'\t' || text[pos] == u'-' || text[pos] == u'~'))
        ++pos;
    if (!readNumber(text, pos, hi))
        return kRangeNone;
    skipBlanks(text, pos);
    return pos >= text.size() ? kRangeInterval : kRangeNone;
}

// Returns -1 below, 1 above and 0 otherwise; 0 also covers what cannot be compared. Limits count
// as inside: for "3-5", 2.9 gives -1, 5 gives 0 and 5.1 gives 1.
int CompareWithRange(const QString &range, const QString &value, bool compareZero)
{
    if (range.isNull() || value.isNull())
        return 0;
    float v = 0.0f;
    if (ParseNormalRange(value, &v, nullptr) != kRangeSingle || (v == 0.0f && !compareZero))
        return 0;
    float low = 0.0f;
    float high = 0.0f;
    switch (ParseNormalRange(range, &low, &high)) {
    case kRangeSingle:
        return v < low ? -1 : (v > low ? 1 : 0);
    case kRangeInterval:
        return v < low ? -1 : (v > high ? 1 : 0);
    case kRangeAbove:
        return v < low ? -1 : 0;
    case kRangeBelow:
        return v > low ? 1 : 0;
    default:
        return 0;
    }
}

QString SexText(int flag)
{
    return flag ? QStringLiteral("男") : QStringLiteral("女");
}

QString VariantToText(const DaoValue &value)
{
    switch (value.type()) {
    case DaoType::Null:
        return QString();
    case DaoType::Integer:
    case DaoType::Long:
        return NumberText::format("%d", static_cast<int>(value.toInt64()));
    case DaoType::Single:
    case DaoType::Double:
        return NumberText::format("%.2f", value.toDouble());
    case DaoType::Currency: {
        // Up to four decimals, as many as the amount needs.
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        QString text = locale.toString(value.currencyTenThousandths() / 10000.0, 'f', 4);
        const QChar point = locale.decimalPoint().at(0);
        // Zeros go first and the point after them, so 12.5000 becomes 12.5, while 100.0000 stops
        // at the point and becomes 100.
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(1);
        return text;
    }
    case DaoType::Date: {
        // A value on day zero shows only its time, one at midnight only its date.
        const QDateTime when = value.dateTime();
        const QString time = when.time().toString(QStringLiteral("HH:mm:ss"));
        if (when.date() == DaoValue::zeroDay())
            return time;
        const QString date = QLocale().toString(when.date(), QLocale::ShortFormat);
        return when.time() == QTime(0, 0) ? date : date + u' ' + time;
    }
    case DaoType::Text:
    case DaoType::Memo:
        return value.text();
    case DaoType::Boolean:
        // A Boolean is shown as a sex, true being male.
        return SexText(value.toBool() ? 1 : 0);
    case DaoType::Byte:
        return QString::asprintf("0x%02X", static_cast<unsigned>(value.toInt64() & 0xFF));
    case DaoType::Binary:
    case DaoType::LongBinary:
        return QStringLiteral("Array of VT_UI1");
    }
    return QString();
}
