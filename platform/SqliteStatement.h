#pragma once

#include "platform/DaoValue.h"

#include <QList>
#include <QString>
#include <deque>

struct sqlite3;
struct sqlite3_stmt;
class Database;

// One prepared statement, finalised with its owner. Binds DaoValues in their stored form
// and reads columns back as DaoValues of a column's DAO type.
class SqliteStatement
{
public:
    SqliteStatement(const Database &db, const QString &sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    void Bind(const QList<DaoValue> &params);
    void Bind(int index, const DaoValue &value);   // index from 1
    void BindInt64(int index, qint64 value);
    // Resets the statement and clears its bindings; nothing to do when it is clean.
    void Reset();
    // Steps once: true with a row, false when done; errors raise DaoException.
    bool Step();

    int ColumnCount() const;
    QString ColumnName(int column) const;
    QString ColumnTable(int column) const;          // empty for an expression
    QString ColumnOrigin(int column) const;         // the table's column name, or empty
    QString ColumnDeclaredType(int column) const;
    // The column's value as a value of the given DAO type; DaoType::Null: by storage class.
    DaoValue Value(int column, DaoType type) const;
    qint64 Int64(int column) const;

    sqlite3_stmt *handle() const { return m_stmt; }
    QString Sql() const { return m_sql; }

private:
    const Database &m_db;
    QString m_sql;
    sqlite3_stmt *m_stmt = nullptr;
    std::deque<QByteArray> m_held;   // bound texts and bytes, until the next reset
    bool m_used = false;             // bound or stepped since the last reset
};
