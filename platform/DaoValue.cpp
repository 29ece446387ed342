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

// The held value is read as the type it was stored as (see the constructors), without
// QVariant's conversions: these are read for every value bound or converted.
qint64 DaoValue::toInt64() const
{
    switch (m_type) {
    case DaoType::Boolean:
        return m_value.value<bool>() ? -1 : 0;
    case DaoType::Byte:
    case DaoType::Integer:
    case DaoType::Long:
        return m_value.value<int>();
    case DaoType::Currency:
        return m_value.value<qint64>() / 10000;
    default:
        return 0;
    }
}

double DaoValue::toDouble() const
{
    switch (m_type) {
    case DaoType::Boolean:
        return m_value.value<bool>() ? -1.0 : 0.0;
    case DaoType::Byte:
    case DaoType::Integer:
    case DaoType::Long:
        return double(m_value.value<int>());
    case DaoType::Currency:
        return double(m_value.value<qint64>()) / 10000.0;
    case DaoType::Single:
        return double(m_value.value<float>());
    case DaoType::Double:
        return m_value.value<double>();
    default:
        return 0.0;
    }
}

qint64 DaoValue::currencyTenThousandths() const
{
    return m_type == DaoType::Currency ? m_value.value<qint64>() : 0;
}

QString DaoValue::text() const
{
    return isText() ? m_value.toString() : QString();
}

QByteArray DaoValue::bytes() const
{
    return isBinary() ? m_value.toByteArray() : QByteArray();
}

QDateTime DaoValue::dateTime() const
{
    return m_type == DaoType::Date ? m_value.toDateTime() : QDateTime();
}

QString DaoValue::dateToStorage(const QDateTime &when)
{
    // Written for every date stored: digits by hand, no format parsing.
    const QDate day = when.date();
    const QTime time = when.time();
    char text[20];
    auto put = [&text](int at, int value, int digits) {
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
    const bool midnight = time == QTime(0, 0);
    if (day == zeroDay() && !midnight) {
        putTime(0);
        return QString::fromLatin1(text, 8);
    }
    if (!day.isValid() || day.year() < 0 || day.year() > 9999)
        return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    put(0, day.year(), 4);
    text[4] = '-';
    put(5, day.month(), 2);
    text[7] = '-';
    put(8, day.day(), 2);
    if (midnight)
        return QString::fromLatin1(text, 10);
    text[10] = ' ';
    putTime(11);
    return QString::fromLatin1(text, 19);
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
        time = QTime(digits(text, timeAt, 2), digits(text, timeAt + 3, 2), digits(text, timeAt + 6, 2));
    }
    if (!day.isValid() || !time.isValid())
        return {};
    return QDateTime(day, time, Qt::UTC);
}

} // namespace

QDateTime DaoValue::dateFromText(const QString &text)
{
    if (const QDateTime stored = storedForm(text); stored.isValid())
        return stored;
    static const QRegularExpression iso(QStringLiteral(
        R"(^\s*(?:(\d{4})-(\d{1,2})-(\d{1,2}))?(?:[ T]?(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    static const QRegularExpression us(QStringLiteral(
        R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    QDate day;
    QTime time(0, 0);
    auto readTime = [&](const QRegularExpressionMatch &m) {
        if (m.capturedLength(4) > 0)
            time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    };
    if (auto m = iso.match(text); m.hasMatch() && (m.capturedLength(1) > 0 || m.capturedLength(4) > 0)) {
        day = m.capturedLength(1) > 0
                  ? QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt())
                  : zeroDay();
        readTime(m);
    } else if (auto u = us.match(text); u.hasMatch()) {
        day = QDate(u.captured(3).toInt(), u.captured(1).toInt(), u.captured(2).toInt());
        readTime(u);
    } else {
        return QDateTime();
    }
    if (!day.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(day, time, Qt::UTC);
}
