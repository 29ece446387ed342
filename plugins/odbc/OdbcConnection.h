#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>

class QWidget;

// The ODBC layer the site-link plug-ins share: connections by connect string (never a
// prompt from the driver), statements whose values are all bound parameters, rows read
// by column name, and transactions. Every ODBC failure raises DaoException carrying the
// driver's own message, so the plug-ins report it as they report Data.mdb's errors.
namespace Odbc {

class CConnection;

// One prepared statement on a connection. Values go in as parameters only: a QString as
// text, an int or double as a number, a null QVariant as NULL.
class CStatement
{
public:
    CStatement(CConnection &connection, const QString &sql);
    ~CStatement();
    CStatement(const CStatement &) = delete;
    CStatement &operator=(const CStatement &) = delete;

    // Runs with these parameter values (one per '?'); a second call runs it again.
    void Execute(const QVariantList &values = {});
    // The next row of the result; false after the last one.
    bool Fetch();
    // A column of the current row by name (without case): null for SQL NULL, else text.
    QVariant Value(const QString &column) const;
    QString Text(const QString &column) const { return Value(column).toString(); }
    QStringList Columns() const { return m_columns; }
    // Rows changed by the last INSERT, UPDATE or DELETE.
    long long RowCount() const;

private:
    void ReadColumns();

    CConnection &m_connection;
    void *m_stmt = nullptr;
    QStringList m_columns;
    QVariantList m_row;
    bool m_open = false;   // a result is open on the statement
};

class CConnection
{
public:
    CConnection();
    ~CConnection();
    CConnection(const CConnection &) = delete;
    CConnection &operator=(const CConnection &) = delete;

    // Connects by the connect string without prompting; a leading "ODBC;" is ignored.
    void Open(const QString &connectString);
    // Asks the operator for a data source (the prompter's chooser, started from
    // initial) and connects to it. False when the operator cancelled.
    bool OpenChosen(QWidget *parent, const QString &initial = QString());
    void Close();
    bool IsOpen() const { return m_dbc != nullptr; }

    // The connection's completed connect string without a leading "ODBC;". A completed
    // string that names neither a DSN nor a DRIVER (some drivers return only their own
    // options) is replaced by the string given, so that it connects again.
    const QString &ConnectString() const { return m_connect; }

    void BeginTrans();
    void CommitTrans();
    void Rollback();
    bool InTransaction() const { return m_inTransaction; }

    // Runs one statement with its parameters.
    void Execute(const QString &sql, const QVariantList &values = {});

    // The data-source names the driver manager lists (user and system DSNs).
    static QStringList DataSources();
    // The connect string less a leading "ODBC;" (compared without case).
    static QString StripOdbcPrefix(const QString &connect);

    void *Handle() const { return m_dbc; }

private:
    void Connect(const QString &connectString);

    void *m_env = nullptr;
    void *m_dbc = nullptr;
    QString m_connect;
    bool m_inTransaction = false;
};

// The driver's diagnostic of a handle, as one text.
QString Diagnostic(short handleType, void *handle);

// Rolls back on scope exit unless committed.
class CTransaction
{
public:
    explicit CTransaction(CConnection &connection);
    ~CTransaction();
    void Commit();

private:
    CConnection &m_connection;
    bool m_done = false;
};

} // namespace Odbc
