#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <variant>

// The DAO field types, with DAO's numbers (a text column is type 10, as callers expect).
enum class DaoType {
    Null = 0,         // no column type: a value of an expression column that is Null
    Boolean = 1,
    Byte = 2,
    Integer = 3,      // 16-bit
    Long = 4,         // 32-bit
    Currency = 5,     // 64-bit, four decimals
    Single = 6,
    Double = 7,
    Date = 8,
    Binary = 9,
    Text = 10,
    LongBinary = 11,
    Memo = 12,
};

// One database value as DAO hands it out: Null or a value of one DAO type.
// A date is a QDateTime without a time zone (kept as UTC, so no daylight-saving shift
// can move it); a time-only value lies on 1899-12-30 (DAO's day zero), a date-only value
// at midnight. Currency is kept in ten-thousandths.
class DaoValue
{
public:
    DaoValue() = default;                     // Null
    DaoValue(bool value) : DaoValue(DaoType::Boolean, value) {}
    DaoValue(int value) : DaoValue(DaoType::Long, value) {}
    DaoValue(float value) : DaoValue(DaoType::Single, value) {}
    DaoValue(double value) : DaoValue(DaoType::Double, value) {}
    DaoValue(const QString &text) : DaoValue(DaoType::Text, text) {}
    DaoValue(const char *utf8) : DaoValue(QString::fromUtf8(utf8)) {}
    DaoValue(const QByteArray &bytes) : DaoValue(DaoType::LongBinary, bytes) {}
    // Only the date and time as written count; a time zone's shifts never reach them.
    DaoValue(const QDateTime &when) : DaoValue(DaoType::Date, wallClock(when)) {}
    DaoValue(QDate day) : DaoValue(day.startOfDay(Qt::UTC)) {}
    DaoValue(QTime time) : DaoValue(QDateTime(zeroDay(), time, Qt::UTC)) {}

    static DaoValue byte(quint8 value) { return DaoValue(DaoType::Byte, int(value)); }
    static DaoValue integer(qint16 value) { return DaoValue(DaoType::Integer, int(value)); }
    static DaoValue currency(qint64 tenThousandths) { return DaoValue(DaoType::Currency, tenThousandths); }
    static DaoValue memo(const QString &text) { return DaoValue(DaoType::Memo, QString(text)); }

    DaoType type() const { return m_type; }
    bool isNull() const { return m_type == DaoType::Null; }
    bool isNumeric() const;                   // Boolean to Double
    bool isText() const { return m_type == DaoType::Text || m_type == DaoType::Memo; }
    bool isBinary() const { return m_type == DaoType::Binary || m_type == DaoType::LongBinary; }

    // Plain reads of the held value; a reader of the wrong kind gives 0, empty or invalid.
    bool toBool() const;                      // any non-zero number
    qint64 toInt64() const;                   // integer types; Boolean True gives -1
    double toDouble() const;                  // every numeric type (Currency in units)
    float toFloat() const { return float(toDouble()); }
    qint64 currencyTenThousandths() const;
    QString text() const;                     // Text and Memo only
    QByteArray bytes() const;                 // Binary and LongBinary only
    QDateTime dateTime() const;               // Date only

    // DAO's day zero, the date of a time-only value.
    static QDate zeroDay() { return QDate(1899, 12, 30); }
    // The same date and time on a clock without a time zone (held as UTC).
    static QDateTime wallClock(const QDateTime &when)
    {
        // A local time in a daylight-saving gap is invalid there, but has its date and time.
        return when.timeSpec() == Qt::UTC ? when : QDateTime(when.date(), when.time(), Qt::UTC);
    }

    // The stored forms of a date: "YYYY-MM-DD", "HH:MM:SS" or "YYYY-MM-DD HH:MM:SS".
    static QString dateToStorage(const QDateTime &when);
    static QByteArray dateToStorageUtf8(const QDateTime &when);   // the same, for binding
    // Reads the stored forms above, also "m/d/yyyy" with an optional time and ISO's 'T';
    // an invalid QDateTime when the text is none of them.
    static QDateTime dateFromText(const QString &text);

    friend bool operator==(const DaoValue &a, const DaoValue &b)
    {
        return a.m_type == b.m_type && a.m_value == b.m_value;
    }

private:
    // Each DAO type keeps one C++ type: Boolean bool, Byte to Long int, Currency qint64,
    // Single float, Double double, texts QString, bytes QByteArray, Date QDateTime.
    // Held inline, not in a QVariant: values are made, copied and read for every field
    // written.
    using Held = std::variant<std::monostate, bool, int, qint64, float, double, QString, QByteArray, QDateTime>;

    template <class T>
    DaoValue(DaoType type, T value) : m_type(type), m_value(std::in_place_type<T>, std::move(value)) {}
    template <class T>
    T held() const
    {
        const T *value = std::get_if<T>(&m_value);
        return value ? *value : T();
    }

    DaoType m_type = DaoType::Null;
    Held m_value;
};
