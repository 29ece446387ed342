/*
 * Turns a value into the type of the column it is written to, or throws a DaoException naming that
 * column. toColumn first lets through Null and values that already have the right type, then
 * switches on the target type. Numeric targets read the source through numberOf, integer targets
 * add the rounding and range check of wholeNumber, and text targets go through textOf. Each
 * refusal carries a reason that DaoException can later turn into text for the operator.
 */
#include "platform/DaoConvert.h"

#include "platform/DaoException.h"
#include "platform/NumberText.h"

#include <cmath>
#include <limits>

namespace {

// Being noreturn, it lets callers use the number after their check without an else branch.
[[noreturn]] void conversionError(const DaoValue &value, const QString &column)
{
    Q_UNUSED(value);
    throw DaoException(QStringLiteral("Data type conversion error: the value does not fit column '%1'.").arg(column),
                       DaoException::Refusal::Type, column);
}

// A number from a value of any kind, or false when it holds none.
bool numberOf(const DaoValue &value, double *out)
{
    if (value.isNumeric()) {
        *out = value.toDouble();
        return true;
    }
    if (value.isText()) {
        const QString t = value.text().trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
            || t.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0
            || t.compare(QLatin1String("On"), Qt::CaseInsensitive) == 0) {
            *out = -1.0;
            return true;
        }
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0
            || t.compare(QLatin1String("No"), Qt::CaseInsensitive) == 0
            || t.compare(QLatin1String("Off"), Qt::CaseInsensitive) == 0) {
            *out = 0.0;
            return true;
        }
        bool ok = false;
        *out = NumberText::toDouble(t, &ok);
        return ok;
    }
    return false;
}

qint64 wholeNumber(const DaoValue &value, double low, double high, const QString &column)
{
    double v = 0.0;
    // NaN has to stop here: it compares false with both limits below and would pass the range
    // check.
    if (!numberOf(value, &v) || !std::isfinite(v))
        conversionError(value, column);
    // Rounding comes before the range check: 255.4 fits a Byte as 255, while 255.5 rounds to the
    // even 256 and is refused.
    v = std::nearbyint(v);
    if (v < low || v > high)
        throw DaoException(QStringLiteral("Overflow: the value does not fit column '%1'.").arg(column),
                           DaoException::Refusal::Range, column);
    return qint64(v);
}

QString textOf(const DaoValue &value)
{
    switch (value.type()) {
    case DaoType::Boolean:
        return value.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    case DaoType::Byte:
    case DaoType::Integer:
    case DaoType::Long:
        return QString::number(value.toInt64());
    case DaoType::Currency:
        return NumberText::format("%.4f", value.toDouble());
    case DaoType::Single:
        return NumberText::format("%.7g", double(value.toFloat()));
    case DaoType::Double:
        return NumberText::format("%.15g", value.toDouble());
    case DaoType::Date:
        return DaoValue::dateToStorage(value.dateTime());
    case DaoType::Text:
    case DaoType::Memo:
        return value.text();
    // Reached for Null and binary values, which toColumn has dealt with before it calls this.
    default:
        return QString();
    }
}

} // namespace

namespace DaoConvert {

DaoValue toColumn(const DaoValue &value, DaoType type, int size, const QString &column)
{
    if (value.isNull())
        return value;
    // A value of the column's own type needs no conversion, only its checks.
    if (value.type() == type) {
        // A value that fails its check breaks out to the main switch below, which raises the
        // matching error.
        switch (type) {
        case DaoType::Single:
        case DaoType::Double:
            if (std::isfinite(value.toDouble()))
                return value;
            break;
        case DaoType::Text:
            // A size of 0 or less means no limit. The count is in UTF-16 units, so a character
            // outside the basic plane takes two.
            if (size <= 0 || value.text().size() <= size)
                return value;
            break;
        default:
            return value;
        }
    }
    double v = 0.0;
    switch (type) {
    case DaoType::Null:
        return value;
    case DaoType::Boolean:
        if (!numberOf(value, &v))
            conversionError(value, column);
        // Any non-zero number counts as True, so 2 and "On" both do.
        return DaoValue(v != 0.0);
    case DaoType::Byte:
        return DaoValue::byte(quint8(wholeNumber(value, 0, 255, column)));
    case DaoType::Integer:
        return DaoValue::integer(qint16(wholeNumber(value, -32768, 32767, column)));
    case DaoType::Long:
        return DaoValue(int(wholeNumber(value, std::numeric_limits<qint32>::min(),
                                        std::numeric_limits<qint32>::max(), column)));
    case DaoType::Currency:
        if (!numberOf(value, &v) || !std::isfinite(v))
            conversionError(value, column);
        return DaoValue::currency(qint64(std::nearbyint(v * 10000.0)));
    case DaoType::Single:
    case DaoType::Double:
        if (!numberOf(value, &v) || !std::isfinite(v))
            conversionError(value, column);
        if (type == DaoType::Double)
            return DaoValue(v);
        // Beyond the largest single a value would become infinity.
        if (!std::isfinite(float(v)))
            conversionError(value, column);
        return DaoValue(float(v));
    case DaoType::Date: {
        if (value.type() == DaoType::Date)
            return value;
        // Only text can become a date; a number leaves an invalid QDateTime and is refused.
        const QDateTime when = value.isText() ? DaoValue::dateFromText(value.text()) : QDateTime();
        if (!when.isValid())
            conversionError(value, column);
        return DaoValue(when);
    }
    case DaoType::Text:
    case DaoType::Memo: {
        // Without this check textOf would turn the bytes into an empty string and the data would
        // be lost without an error.
        if (value.isBinary())
            conversionError(value, column);
        const QString text = textOf(value);
        // The limit applies to the converted text: a Long of 12345 is refused by a column of size
        // 4. A Memo ignores size.
        if (type == DaoType::Text && size > 0 && text.size() > size)
            throw DaoException(QStringLiteral("The field '%1' is too small to accept the amount of data you attempted to add.").arg(column),
                               DaoException::Refusal::Length, column, size);
        return type == DaoType::Memo ? DaoValue::memo(text) : DaoValue(text);
    }
    case DaoType::Binary:
    case DaoType::LongBinary:
        // Bytes are not made from other kinds. Binary and LongBinary stand in for each other, and
        // the value keeps its own type.
        if (!value.isBinary())
            conversionError(value, column);
        return value;
    }
    return value;
}

} // namespace DaoConvert
