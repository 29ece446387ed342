/*
 * Wraps one compiled SQLite statement, from its text to the typed values of its rows. The
 * constructor compiles the SQL, the Bind calls fill its parameters, Step runs it row by row, and
 * Value turns a column of the current row into the DAO type the caller asks for. A statement that
 * has been stepped needs Reset before it is bound again, because SQLite refuses to bind a running
 * one. SQLite error codes go to the database's Fail, which raises the exception.
 */
#include "platform/SqliteStatement.h"

#include "platform/DaoException.h"
#include "platform/Database.h"
#include "platform/NumberText.h"

#include <cmath>
#include <sqlite3.h>

namespace {

QString columnText(sqlite3_stmt *stmt, int column)
{
    // The text must be fetched before its length: this call may convert the column to UTF-8, and
    // the byte count is that of the converted form.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
}

QString nameOrEmpty(const char *name)
{
    return name ? QString::fromUtf8(name) : QString();
}

} // namespace

SqliteStatement::SqliteStatement(const Database &db, const QString &sql) : m_db(db), m_sql(sql)
{
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db.handle(), utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        db.Fail(rc);
    // SQLite reports success but gives no statement for text that is blank or only a comment.
    if (!m_stmt)
        throw DaoException(QStringLiteral("Empty SQL statement."));
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::Bind(const QList<DaoValue> &params)
{
    // Fewer values than parameters are accepted; a parameter never bound since the last reset
    // reads as NULL.
    if (params.size() > sqlite3_bind_parameter_count(m_stmt))
        throw DaoException(QStringLiteral("Too many parameters for the statement."));
    for (int i = 0; i < params.size(); ++i)
        Bind(i + 1, params[i]);
}

void SqliteStatement::Bind(int index, const DaoValue &value)
{
    m_used = true;
    int rc = SQLITE_OK;
    switch (value.type()) {
    case DaoType::Null:
        rc = sqlite3_bind_null(m_stmt, index);
        break;
    case DaoType::Boolean:
        rc = sqlite3_bind_int(m_stmt, index, value.toBool() ? 1 : 0);
        break;
    case DaoType::Byte:
    case DaoType::Integer:
    case DaoType::Long:
        rc = sqlite3_bind_int64(m_stmt, index, value.toInt64());
        break;
    case DaoType::Currency:
    case DaoType::Single:
    case DaoType::Double:
        rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
        break;
    // Texts and bytes are kept here until the next reset instead of being copied by
    // SQLite: a curve is bound for every result stored.
    case DaoType::Date: {
        // SQLITE_STATIC makes SQLite keep the bare pointer, so the bytes must stay put. Appending
        // to a deque does not move the elements already in it, so earlier bindings remain valid.
        const QByteArray &text = m_held.emplace_back(DaoValue::dateToStorageUtf8(value.dateTime()));
        rc = sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_STATIC);
        break;
    }
    case DaoType::Text:
    case DaoType::Memo: {
        const QByteArray &text = m_held.emplace_back(value.text().toUtf8());
        rc = sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_STATIC);
        break;
    }
    case DaoType::Binary:
    case DaoType::LongBinary: {
        const QByteArray &bytes = m_held.emplace_back(value.bytes());
        // An empty array is still a value, not Null.
        rc = sqlite3_bind_blob(m_stmt, index, bytes.isEmpty() ? "" : bytes.constData(), int(bytes.size()),
                               SQLITE_STATIC);
        break;
    }
    }
    if (rc != SQLITE_OK)
        m_db.Fail(rc);
}

void SqliteStatement::BindInt64(int index, qint64 value)
{
    m_used = true;
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK)
        m_db.Fail(rc);
}

void SqliteStatement::Reset()
{
    // Statements are given back to the pool and reset again before their next use.
    if (!m_used)
        return;
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    // Freed only after the bindings are cleared, as until then SQLite still points into these
    // bytes.
    m_held.clear();
    m_used = false;
}

bool SqliteStatement::Step()
{
    m_used = true;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Ends the failed run before the exception leaves. The bindings and m_used stay as they are,
    // so the next Reset still clears them.
    sqlite3_reset(m_stmt);
    m_db.Fail(rc);
}

int SqliteStatement::ColumnCount() const { return sqlite3_column_count(m_stmt); }
QString SqliteStatement::ColumnName(int column) const { return nameOrEmpty(sqlite3_column_name(m_stmt, column)); }
QString SqliteStatement::ColumnTable(int column) const { return nameOrEmpty(sqlite3_column_table_name(m_stmt, column)); }
QString SqliteStatement::ColumnOrigin(int column) const { return nameOrEmpty(sqlite3_column_origin_name(m_stmt, column)); }
QString SqliteStatement::ColumnDeclaredType(int column) const { return nameOrEmpty(sqlite3_column_decltype(m_stmt, column)); }
qint64 SqliteStatement::Int64(int column) const { return sqlite3_column_int64(m_stmt, column); }

DaoValue SqliteStatement::Value(int column, DaoType type) const
{
    // Asked before any value is read, because a conversion by SQLite can leave the reported type
    // undefined.
    const int storage = sqlite3_column_type(m_stmt, column);
    if (storage == SQLITE_NULL)
        return DaoValue();
    auto number = [&]() -> double {
        if (storage == SQLITE_TEXT)
            return NumberText::toDouble(columnText(m_stmt, column));
        return sqlite3_column_double(m_stmt, column);
    };
    // Integers are read directly, as a double is exact only up to 2^53. Other values are rounded
    // to the nearest whole number, halves to the even one by default: 2.5 gives 2 and 3.5 gives 4.
    auto whole = [&]() -> qint64 {
        if (storage == SQLITE_INTEGER)
            return sqlite3_column_int64(m_stmt, column);
        return qint64(std::nearbyint(number()));
    };
    switch (type) {
    case DaoType::Null:
        switch (storage) {
        case SQLITE_INTEGER: {
            const qint64 v = sqlite3_column_int64(m_stmt, column);
            // A whole number beyond 32 bits becomes a double: 3000000000 comes back as
            // 3000000000.0.
            if (v >= INT_MIN && v <= INT_MAX)
                return DaoValue(int(v));
            return DaoValue(double(v));
        }
        case SQLITE_FLOAT:
            return DaoValue(sqlite3_column_double(m_stmt, column));
        case SQLITE_BLOB:
            return Value(column, DaoType::LongBinary);
        default:
            return DaoValue(columnText(m_stmt, column));
        }
    case DaoType::Boolean:
        return DaoValue(number() != 0.0);
    case DaoType::Byte:
        return DaoValue::byte(quint8(whole()));
    case DaoType::Integer:
        return DaoValue::integer(qint16(whole()));
    case DaoType::Long:
        return DaoValue(int(whole()));
    case DaoType::Currency:
        // The column holds whole units and the value counts ten-thousandths: 12.34 becomes 123400.
        // Rounding removes the small error of the binary fraction, which a plain cast would cut
        // down to one less.
        return DaoValue::currency(qint64(std::nearbyint(number() * 10000.0)));
    case DaoType::Single:
        return DaoValue(float(number()));
    case DaoType::Double:
        return DaoValue(number());
    case DaoType::Date: {
        const QString text = columnText(m_stmt, column);
        const QDateTime when = DaoValue::dateFromText(text);
        // Text that cannot be read as a date is returned as text, so the stored content is not
        // lost.
        return when.isValid() ? DaoValue(when) : DaoValue(text);
    }
    case DaoType::Text:
        return DaoValue(columnText(m_stmt, column));
    case DaoType::Memo:
        return DaoValue::memo(columnText(m_stmt, column));
    case DaoType::Binary:
    case DaoType::LongBinary: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
        return DaoValue(QByteArray(data, sqlite3_column_bytes(m_stmt, column)));
    }
    }
    return DaoValue();
}
