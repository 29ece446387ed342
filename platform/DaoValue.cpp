/*
 * Reads a held database value as a number, text, bytes or date, and converts dates to and from
 * their stored text. The readers go by the type tag, because the tag says which C++ type sits in
 * the variant. Dates are written digit by digit in storedDate, with a format string as the slower
 * fallback. They are read by position in storedForm, with two regular expressions as the fallback
 * for looser spellings.
 */
#include "platform/DaoValue.h"

#include <QRegularExpression>

bool DaoValue::isNumeric() const
{
    switch (m_type) {
    case DaoType::Boolean:
    case DaoType::Byte:
    case DaoType::Integer:
    case DaoType::Long:
    case DaoType::Currency:
    case DaoType::Single:
    case DaoType::Double:
        return true;
    default:
        return false;
    }
}

bool DaoValue::toBool() const
{
    return isNumeric() && toDouble() != 0.0;
}

// The held value is read as the type it was stored as (see the constructors).
qint64 DaoValue::toInt64() const
{
    switch (m_type) {
    case DaoType::Boolean:
        return held<bool>() ? -1 : 0;
    case DaoType::Byte:
    case DaoType::Integer:
    case DaoType::Long:
        // held gives a default value when the variant holds another C++ type, so asking for the
        // wrong one here would read as 0 without an error.
        return held<int>();
    case DaoType::Currency:
        // Integer division cuts toward zero: 19999, which is 1.9999, gives 1, and -19999 gives -1.
        return held<qint64>() / 10000;
    default:
        return 0;
    }
}

double DaoValue::toDouble() const
{
    switch (m_type) {
    case DaoType::Boolean:
        return held<bool>() ? -1.0 : 0.0;
    case DaoType::Byte:
    case DaoType::Integer:
    case DaoType::Long:
        return double(held<int>());
    case DaoType::Currency:
        return double(held<qint64>()) / 10000.0;
    case DaoType::Single:
        return double(held<float>());
    case DaoType::Double:
        return held<double>();
    default:
        return 0.0;
    }
}

qint64 DaoValue::currencyTenThousandths() const
{
    return m_type == DaoType::Currency ? held<qint64>() : 0;
}

QString DaoValue::text() const
{
    return isText() ? held<QString>() : QString();
}

QByteArray DaoValue::bytes() const
{
    return isBinary() ? held<QByteArray>() : QByteArray();
}

QDateTime DaoValue::dateTime() const
{
    return m_type == DaoType::Date ? held<QDateTime>() : QDateTime();
}

namespace {

// The stored form of a date in text (at most 19 characters); its length, or 0 for a day
// outside years 0 to 9999.
qsizetype storedDate(const QDateTime &when, char *text)
{
    // Written for every date stored: digits by hand, no format parsing.
    const QDate day = when.date();
    const QTime time = when.time();
    // Fills a field from the right: 7 in two digits writes '7', then '0' before it. Higher digits
    // that do not fit are dropped.
    auto put = [text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = char('0' + value % 10);
    };
    auto putTime = [&](int at) {
        put(at, time.hour(), 2);
        text[at + 2] = ':';
        put(at + 3, time.minute(), 2);
        text[at + 5] = ':';
        put(at + 6, time.second(), 2);
    };
    // The comparison includes milliseconds: 00:00:00.400 is not midnight, and is stored with the
    // time 00:00:00.
    const bool midnight = time == QTime(0, 0);
    // Day zero at midnight fails this test and is written as the date 1899-12-30.
    if (day == DaoValue::zeroDay() && !midnight) {
        putTime(0);
        return 8;
    }
    if (!day.isValid())
        return 0;
    int year = 0;
    int month = 0;
    int dayOfMonth = 0;
    day.getDate(&year, &month, &dayOfMonth);   // one calendar conversion, not three
    // Four digits cannot hold other years: put would cut 12024 to 2024.
    if (year < 0 || year > 9999)
        return 0;
    put(0, year, 4);
    text[4] = '-';
    put(5, month, 2);
    text[7] = '-';
    put(8, dayOfMonth, 2);
    if (midnight)
        return 10;
    text[10] = ' ';
    putTime(11);
    return 19;
}

// Takes the dates storedDate turns down; an invalid one gives an empty string.
QString otherDate(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

QString DaoValue::dateToStorage(const QDateTime &when)
{
    // Holds the 19 characters of the longest form. No terminator is written, so the length has to
    // go along with the text.
    char text[20];
    const qsizetype n = storedDate(when, text);
    return n > 0 ? QString::fromLatin1(text, n) : otherDate(when);
}

QByteArray DaoValue::dateToStorageUtf8(const QDateTime &when)
{
    char text[20];
    const qsizetype n = storedDate(when, text);
    return n > 0 ? QByteArray(text, n) : otherDate(when).toUtf8();
}

namespace {

// The three stored forms, read without a regular expression: dates are read often.
int digits(const QString &text, qsizetype at, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text.at(at + i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

QDateTime storedForm(const QString &text)
{
    const qsizetype n = text.size();
    QDate day = DaoValue::zeroDay();
    QTime time(0, 0);
    qsizetype timeAt = -1;
    // The length tells the three forms apart, and it also guarantees that the fixed positions read
    // below exist.
    if (n == 10 || n == 19) {
        if (text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
            return {};
        day = QDate(digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2));
        if (n == 19) {
            if (text.at(10) != QLatin1Char(' '))
                return {};
            timeAt = 11;
        }
    } else if (n == 8) {
        timeAt = 0;
    } else {
        return {};
    }
    if (timeAt >= 0) {
        if (text.at(timeAt + 2) != QLatin1Char(':') || text.at(timeAt + 5) != QLatin1Char(':'))
            return {};
        // An hour of 24 or a minute of 60 makes the QTime invalid, and the check below refuses it.
        time = QTime(digits(text, timeAt, 2), digits(text, timeAt + 3, 2), digits(text, timeAt + 6, 2));
    }
    if (!day.isValid() || !time.isValid())
        return {};
    return QDateTime(day, time, Qt::UTC);
}

} // namespace

QDateTime DaoValue::dateFromText(const QString &text)
{
    // A text of the right length in another layout falls through to the patterns: "12/31/2024" has
    // 10 characters but no '-' at position 4.
    if (const QDateTime stored = storedForm(text); stored.isValid())
        return stored;
    static const QRegularExpression iso(QStringLiteral(
        R"(^\s*(?:(\d{4})-(\d{1,2})-(\d{1,2}))?(?:[ T]?(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    static const QRegularExpression us(QStringLiteral(
        R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    QDate day;
    QTime time(0, 0);
    // Groups 4 to 6 are hour, minute and second in both patterns. Missing seconds give an empty
    // capture, which toInt() reads as 0.
    auto readTime = [&](const QRegularExpressionMatch &m) {
        if (m.capturedLength(4) > 0)
            time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    };
    // Both halves of the ISO pattern are optional, so blank text matches it too; asking for a year
    // or an hour turns that away.
    if (auto m = iso.match(text); m.hasMatch() && (m.capturedLength(1) > 0 || m.capturedLength(4) > 0)) {
        day = m.capturedLength(1) > 0
                  ? QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt())
                  : zeroDay();
        readTime(m);
    } else if (auto u = us.match(text); u.hasMatch()) {
        // The month comes first: 3/4/2024 is the 4th of March.
        day = QDate(u.captured(3).toInt(), u.captured(1).toInt(), u.captured(2).toInt());
        readTime(u);
    } else {
        return QDateTime();
    }
    // The patterns check only the shape: 2024-02-30 matches, but is no day of the calendar.
    if (!day.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(day, time, Qt::UTC);
}
