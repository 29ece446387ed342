/*
 * Reads normal ranges written as text, compares a measured value with them and turns variants into
 * display text. ParseNormalRange gives the kind of range and up to two limits; CompareWithRange
 * runs it on the value and then on the range, and answers -1 for below, 1 for above and 0 for
 * everything else. VariantToText stands apart from the range code and chooses the form by the
 * variant's type.
 */
#include "core/NormalRange.h"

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
    // So "0.0" is accepted, while ".0", "-0" and "abc" are refused and leave pos where it was.
    if (v == 0.0 && (pos >= text.size() || text[pos] != u'0'))
        return false;
    pos += used;
    out = static_cast<float>(v);
    return true;
}

} // namespace

int ParseNormalRange(const QString &text, float *low, float *high)
{
    // Either limit may be null when the caller does not need it; the parse then writes to a local.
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
    // For "5", ">5" and "<5" alike the number is in low, and high is left untouched.
    if (pos >= text.size())
        return kind;
    if (text[pos] != u'-' && text[pos] != u'~')
        return kRangeNone;
    // Every blank, '-' and '~' between the numbers is skipped, so the second number is
    // never negative.
    while (pos < text.size()
           && (text[pos] == u' ' || text[pos] == u'\t' || text[pos] == u'-' || text[pos] == u'~'))
        ++pos;
    // A failure from here on comes after low was written, so the limits mean something only when
    // the result is not kRangeNone.
    if (!readNumber(text, pos, hi))
        return kRangeNone;
    skipBlanks(text, pos);
    return pos >= text.size() ? kRangeInterval : kRangeNone;
}

int CompareWithRange(const QString &range, const QString &value)
{
    if (range.isNull() || value.isNull())
        return 0;
    float v = 0.0f;
    // A value that is not one plain number, or is zero, gets the same answer as a value inside the
    // range.
    if (ParseNormalRange(value, &v, nullptr) != kRangeSingle || v == 0.0f)
        return 0;
    float low = 0.0f;
    float high = 0.0f;
    switch (ParseNormalRange(range, &low, &high)) {
    case kRangeSingle:
        return v < low ? -1 : (v > low ? 1 : 0);
    // Both limits belong to the range: with "3.5-5.5", 3.5 and 5.5 give 0, 3 gives -1 and 6 gives
    // 1.
    case kRangeInterval:
        return v < low ? -1 : (v > high ? 1 : 0);
    case kRangeAbove:
        return v < low ? -1 : 0;
    // The one limit of "<5" was stored in low, so low is the upper bound here: 6 gives 1, 5 gives
    // 0.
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

QString VariantToText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Short:
        return NumberText::format("%d", static_cast<int>(value.value<short>()));
    case QMetaType::Int:
        return NumberText::format("%d", value.toInt());
    case QMetaType::Float:
    case QMetaType::Double:
        return NumberText::format("%.2f", value.toDouble());
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return SexText(value.toBool() ? 1 : 0);
    case QMetaType::UChar:
        return QString::asprintf("0x%02X", static_cast<unsigned>(value.value<uchar>()));
    case QMetaType::QDate:
        return QLocale::system().toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: {
        // A date-only value (midnight) shows without its time.
        const QDateTime dt = value.toDateTime();
        const QString date = QLocale::system().toString(dt.date(), QLocale::ShortFormat);
        if (dt.time() == QTime(0, 0))
            return date;
        return date + u' ' + dt.time().toString(QStringLiteral("HH:mm:ss"));
    }
    // From here on only the name of the type is shown, not the value.
    case QMetaType::SChar:
    case QMetaType::Char:
        return QStringLiteral("VT_I1");
    case QMetaType::UShort:
        return QStringLiteral("VT_UI2");
    case QMetaType::UInt:
        return QStringLiteral("VT_UI4");
    case QMetaType::LongLong:
        return QStringLiteral("VT_I8");
    case QMetaType::ULongLong:
        return QStringLiteral("VT_UI8");
    case QMetaType::QByteArray:
        return QStringLiteral("Array of VT_UI1");
    case QMetaType::QVariantList:
        return QStringLiteral("Array of VT_VARIANT");
    default:
        return QString();
    }
}
