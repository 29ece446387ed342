/*
 * Wraps the ODBC C API for the plug-ins, turning failed calls into DaoException. A CConnection
 * owns an environment and a connection handle, and each CStatement works on a handle allocated
 * from that connection, so statements must be gone before it is closed. Executing a statement
 * binds the values, runs it and reads the column names; Fetch then loads one whole row as text,
 * from which Value picks by name. CTransaction brackets a group of statements through the
 * connection's autocommit setting and undoes them unless Commit succeeded.
 */
#include "plugins/odbc/OdbcConnection.h"

#include "platform/DaoException.h"
#include "platform/Database.h"
#include "platform/ProtectedText.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <vector>

// Wide and FromWide only reinterpret pointers, so both character types must have the same width.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's wide API speaks UTF-16");

namespace Odbc {

namespace {

// Points into the QString's own buffer: the string must outlive the ODBC call and stay unmodified
// during it.
const SQLWCHAR *Wide(const QString &text)
{
    return reinterpret_cast<const SQLWCHAR *>(text.utf16());
}

QString FromWide(const SQLWCHAR *text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length);
}

// SQL_NO_DATA passes because ODBC 3 returns it for an UPDATE or DELETE that touched no row; Fetch
// tests for it before coming here. Call this straight after the ODBC function, since the next call
// on the same handle discards its diagnostics.
void Check(SQLRETURN rc, short handleType, void *handle, const char *what)
{
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        return;
    const QString message = Diagnostic(handleType, handle);
    if (message.isEmpty())
        throw DaoException::forOperator(QStringLiteral("ODBC: %1 失败.").arg(QLatin1String(what)));
    throw DaoException(message);
}

} // namespace

// Collects at most eight diagnostic records, numbered from 1, one line each. The result is empty
// when the handle has none, and Check then falls back to a message naming the failed step.
QString Diagnostic(short handleType, void *handle)
{
    QStringList lines;
    for (SQLSMALLINT record = 1; record <= 8; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR text[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(handleType, handle, record, state, &native, text,
                                            SQLSMALLINT(std::size(text)), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        // The length reported is that of the full message even when it was cut to fit, so it is
        // limited to the 1023 characters the buffer can hold.
        lines.append(FromWide(text, qMin<qsizetype>(length, std::size(text) - 1)));
    }
    return lines.join(QLatin1Char('\n'));
}

// ---- CConnection ----

CConnection::CConnection() = default;

CConnection::~CConnection()
{
    Close();
}

// Removes one prefix only: "odbc;DSN=lab" becomes "DSN=lab", and a string without the prefix comes
// back unchanged.
QString CConnection::StripOdbcPrefix(const QString &connect)
{
    if (connect.startsWith(QLatin1String("ODBC;"), Qt::CaseInsensitive))
        return connect.mid(5);
    return connect;
}

// The prefix goes first, so that UnprotectConnectString sees the bare string; its error text
// becomes the exception.
void CConnection::Open(const QString &connectString)
{
    QString plain, error;
    if (!UnprotectConnectString(StripOdbcPrefix(connectString), plain, error))
        throw DaoException::forOperator(error);
    Connect(plain);
}

// Any earlier connection is closed first, so a failed attempt leaves the object closed rather than
// on the old source. m_dbc is set only after the driver has connected, which is what lets IsOpen
// test the handle alone.
void CConnection::Connect(const QString &connectString)
{
    Close();
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw DaoException::forOperator(QStringLiteral("ODBC: 无法分配环境."));
    m_env = env;
    // ODBC requires the version to be set before a connection handle can be allocated from the
    // environment.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        Close();
        throw DaoException::forOperator(QStringLiteral("ODBC: 无法分配连接."));
    }
    std::vector<SQLWCHAR> out(4096, 0);
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, const_cast<SQLWCHAR *>(Wide(connectString)),
                                           SQLSMALLINT(connectString.size()), out.data(),
                                           SQLSMALLINT(out.size()), &outLength,
                                           SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        // The driver's reason is for the log; the operator learns that the source was not reached.
        qCWarning(lcDatabase) << "ODBC connection failed:" << Diagnostic(SQL_HANDLE_DBC, dbc);
        // Close knows only m_dbc, which is still null here, so the local handle is freed by hand,
        // and before the environment it belongs to.
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        Close();
        throw DaoException::forOperator(QStringLiteral("ODBC: 无法连接数据源."));
    }
    m_dbc = dbc;
    const QString completed =
        StripOdbcPrefix(FromWide(out.data(), qMin<qsizetype>(outLength, out.size() - 1)));
    // A DSN or DRIVER key with a blank value counts as missing.
    const bool usable = !ConnectStringValue(completed, QStringLiteral("DSN")).trimmed().isEmpty()
                        || !ConnectStringValue(completed, QStringLiteral("DRIVER")).trimmed().isEmpty();
    m_connect = usable ? completed : StripOdbcPrefix(connectString);
}

// The order matters: ODBC refuses to disconnect while a transaction is open, and an environment
// can be freed only after its connections. The handles are nulled, so a second call does nothing;
// m_connect keeps its text.
void CConnection::Close()
{
    if (m_dbc) {
        if (m_inTransaction)
            SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        m_dbc = nullptr;
    }
    if (m_env) {
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
        m_env = nullptr;
    }
    m_inTransaction = false;
}

// ODBC has no call to begin a transaction. With autocommit off, the next statement starts one, and
// it lasts until SQLEndTran.
void CConnection::BeginTrans()
{
    Check(SQLSetConnectAttrW(m_dbc, SQL_ATTR_AUTOCOMMIT,
                             reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
          SQL_HANDLE_DBC, m_dbc, "BeginTrans");
    m_inTransaction = true;
}

// A failed commit raises before the flag is cleared, so the transaction still counts as open and
// can be rolled back. Autocommit returns only after the commit, because switching it on would
// itself commit pending work.
void CConnection::CommitTrans()
{
    Check(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT), SQL_HANDLE_DBC, m_dbc, "CommitTrans");
    m_inTransaction = false;
    SQLSetConnectAttrW(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
}

// Returns quietly without a connection, so a CTransaction can still unwind after Close.
void CConnection::Rollback()
{
    if (!m_dbc)
        return;
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
    m_inTransaction = false;
    SQLSetConnectAttrW(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    Check(rc, SQL_HANDLE_DBC, m_dbc, "Rollback");
}

// The statement is freed on return and any result with it; use a CStatement to read rows or the
// row count.
void CConnection::Execute(const QString &sql, const QVariantList &values)
{
    CStatement statement(*this, sql);
    statement.Execute(values);
}

// Uses an environment of its own, so it works without a connection. A failure ends the list early
// or leaves it empty instead of raising.
QStringList CConnection::DataSources()
{
    QStringList names;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return names;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLWCHAR name[SQL_MAX_DSN_LENGTH + 1] = {};
        SQLWCHAR description[512] = {};
        SQLSMALLINT nameLength = 0, descriptionLength = 0;
        const SQLRETURN rc = SQLDataSourcesW(env, direction, name, SQLSMALLINT(std::size(name)),
                                             &nameLength, description,
                                             SQLSMALLINT(std::size(description)), &descriptionLength);
        if (!SQL_SUCCEEDED(rc))
            break;
        names.append(FromWide(name, qMin<qsizetype>(nameLength, SQL_MAX_DSN_LENGTH)));
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return names;
}

// ---- CTransaction ----

CTransaction::CTransaction(CConnection &connection) : m_connection(connection)
{
    m_connection.BeginTrans();
}

// An exception leaving a destructor would end the program, so a failed rollback is swallowed here.
CTransaction::~CTransaction()
{
    if (!m_done) {
        try {
            m_connection.Rollback();
        } catch (...) {
        }
    }
}

// m_done is set only once the commit has succeeded; if it raises, the destructor rolls back.
void CTransaction::Commit()
{
    m_connection.CommitTrans();
    m_done = true;
}

// ---- CStatement ----

CStatement::CStatement(CConnection &connection, const QString &sql) : m_connection(connection)
{
    if (!connection.IsOpen())
        throw DaoException::forOperator(QStringLiteral("ODBC: 连接未打开."));
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    // No statement handle exists yet, so the diagnostic is read from the connection.
    Check(SQLAllocHandle(SQL_HANDLE_STMT, connection.Handle(), &stmt), SQL_HANDLE_DBC,
          connection.Handle(), "AllocStmt");
    m_stmt = stmt;
    Check(SQLPrepareW(stmt, const_cast<SQLWCHAR *>(Wide(sql)), SQLINTEGER(sql.size())),
          SQL_HANDLE_STMT, stmt, "Prepare");
}

CStatement::~CStatement()
{
    if (m_stmt)
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
}

// The SQL stays prepared between calls. An open result has to be closed first, as ODBC rejects
// executing a statement whose cursor is still open.
void CStatement::Execute(const QVariantList &values)
{
    if (m_open) {
        SQLFreeStmt(m_stmt, SQL_CLOSE);
        m_open = false;
    }
    // Bindings from an earlier call point into vectors that went away when it returned.
    SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
    // The bound buffers must live until SQLExecute returns.
    std::vector<std::u16string> texts(values.size());
    std::vector<double> numbers(values.size());
    std::vector<SQLBIGINT> integers(values.size());
    std::vector<SQLLEN> lengths(values.size());
    // The vectors already have their final size: growing one in this loop would move elements
    // whose addresses the driver has been given.
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant &value = values[i];
        const SQLUSMALLINT number = SQLUSMALLINT(i + 1);
        SQLRETURN rc;
        // In Qt 6 a QVariant holding a null QString is not itself null: it takes the last branch
        // and is sent as empty text, not NULL.
        if (value.isNull()) {
            lengths[i] = SQL_NULL_DATA;
            rc = SQLBindParameter(m_stmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 1, 0,
                                  nullptr, 0, &lengths[i]);
        } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong
                   || value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::Bool) {
            integers[i] = value.toLongLong();
            lengths[i] = 0;
            rc = SQLBindParameter(m_stmt, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                  &integers[i], 0, &lengths[i]);
        } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
            numbers[i] = value.toDouble();
            lengths[i] = 0;
            rc = SQLBindParameter(m_stmt, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                                  &numbers[i], 0, &lengths[i]);
        } else {
            // Whatever is not listed above, a date for instance, travels as the text QVariant
            // makes of it.
            const QString text = value.toString();
            texts[i] = text.toStdU16String();
            // The length counts bytes while the column size below counts characters: "AB" gives 4
            // and 2. Empty text gives 0 and 1, since a column size of 0 may be refused.
            lengths[i] = SQLLEN(texts[i].size() * sizeof(char16_t));
            rc = SQLBindParameter(m_stmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                  qMax<SQLULEN>(1, texts[i].size()), 0, texts[i].data(),
                                  lengths[i], &lengths[i]);
        }
        Check(rc, SQL_HANDLE_STMT, m_stmt, "BindParameter");
    }
    Check(SQLExecute(m_stmt), SQL_HANDLE_STMT, m_stmt, "Execute");
    ReadColumns();
}

// A statement without a result, such as an INSERT, has no columns; m_open then stays false and
// Fetch returns false without calling the driver.
void CStatement::ReadColumns()
{
    m_columns.clear();
    m_row.clear();
    SQLSMALLINT count = 0;
    SQLNumResultCols(m_stmt, &count);
    m_open = count > 0;
    for (SQLSMALLINT c = 1; c <= count; ++c) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        Check(SQLDescribeColW(m_stmt, c, name, SQLSMALLINT(std::size(name)), &length, &type, &size,
                              &digits, &nullable),
              SQL_HANDLE_STMT, m_stmt, "DescribeCol");
        m_columns.append(FromWide(name, qMin<qsizetype>(length, std::size(name) - 1)));
    }
}

// Clears the row first, so after the last record Value raises instead of returning old data.
// Columns are read in ascending order, which many drivers demand of SQLGetData.
bool CStatement::Fetch()
{
    m_row.clear();
    if (!m_open)
        return false;
    const SQLRETURN rc = SQLFetch(m_stmt);
    if (rc == SQL_NO_DATA)
        return false;
    Check(rc, SQL_HANDLE_STMT, m_stmt, "Fetch");
    for (qsizetype c = 0; c < m_columns.size(); ++c) {
        QString text;
        bool null = false;
        // Read in pieces: the driver says how much remains.
        for (;;) {
            SQLWCHAR buffer[512];
            SQLLEN indicator = 0;
            const SQLRETURN got = SQLGetData(m_stmt, SQLUSMALLINT(c + 1), SQL_C_WCHAR, buffer,
                                             sizeof buffer, &indicator);
            if (got == SQL_NO_DATA)
                break;
            Check(got, SQL_HANDLE_STMT, m_stmt, "GetData");
            if (indicator == SQL_NULL_DATA) {
                null = true;
                break;
            }
            const qsizetype capacity = qsizetype(std::size(buffer)) - 1;
            // The indicator holds the bytes left before this piece, or SQL_NO_TOTAL. For 1000
            // characters the first call reports 2000, more than fits, so 511 are taken; the second
            // reports 978, giving the other 489, and its SQL_SUCCESS ends the loop.
            const qsizetype chars = (indicator == SQL_NO_TOTAL || indicator / 2 > capacity)
                                        ? capacity : qsizetype(indicator / 2);
            text += FromWide(buffer, chars);
            if (got == SQL_SUCCESS)
                break;
        }
        // Empty text stays distinct from NULL, which becomes a null QVariant.
        m_row.append(null ? QVariant() : QVariant(text));
    }
    return true;
}

// The first match wins when two columns share a name. Column names are known from Execute on, so a
// call before Fetch finds the column but no row and gets the first error.
QVariant CStatement::Value(const QString &column) const
{
    for (qsizetype c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].compare(column, Qt::CaseInsensitive) == 0) {
            if (c >= m_row.size())
                throw DaoException::forOperator(QStringLiteral("ODBC: 没有当前记录."));
            return m_row[c];
        }
    throw DaoException::forOperator(QStringLiteral("ODBC: 结果中没有列 %1.").arg(column));
}

// Stays 0 if the driver cannot answer.
long long CStatement::RowCount() const
{
    SQLLEN count = 0;
    SQLRowCount(m_stmt, &count);
    return count;
}

} // namespace Odbc
