#pragma once

#include "platform/DaoValue.h"

#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

struct sqlite3;
class SqliteStatement;
struct RecordsetShape;

// What a recordset's shape is learnt for: its open type, source, filter and sort.
struct RecordsetShapeKey
{
    int type = 0;
    QString source;
    QString filter;
    QString sort;
};

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

// One column of a table definition.
struct DaoFieldInfo
{
    QString name;
    DaoType type = DaoType::Text;
    int size = 0;                 // characters of a Text column, 0 when unlimited
    bool required = false;
    bool allowZeroLength = true;
};

// An open database file: SQLite behind the small part of DAO's database object that the
// workstation uses. Several connections (the workstation, the plug-ins, the import tool)
// share one file, so each runs in WAL mode with a busy time-out. Every connection knows
// the StDev aggregate and the GBK collation. All errors raise DaoException.
// Not thread-safe: one connection belongs to one thread.
class Database
{
public:
    enum class Mode { ReadWrite, ReadOnly };

    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens an existing file, shared with other openers.
    void Open(const QString &path, Mode mode = Mode::ReadWrite);
    // Makes a new empty database file; an existing file is an error.
    void Create(const QString &path);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    bool IsReadOnly() const { return m_readOnly; }
    QString GetName() const { return m_path; }

    // Runs one statement; outside values go in as bound parameters ('?' or '?NNN').
    void Execute(const QString &sql, const QList<DaoValue> &params = {});
    // Runs a statement prepared on this connection (kept by its caller) and resets it; with
    // no parameters, it runs with those its caller has bound.
    void ExecutePrepared(SqliteStatement &stmt, const QList<DaoValue> &params);
    // Runs a script of several statements without parameters (schemas, default rows).
    void ExecuteScript(const QString &sql);
    int GetRecordsAffected() const { return m_recordsAffected; }
    qint64 LastInsertRowId() const;

    // Transactions nest: only the outermost commit or rollback reaches the file, and a
    // rollback inside makes the outermost commit roll back too.
    void BeginTrans();
    void CommitTrans();
    void Rollback();
    bool InTransaction() const { return m_transDepth > 0; }
    // Runs the action once the outermost transaction has committed, or at once outside a
    // transaction; a rollback drops it. What others must not see before the commit (the
    // announcements of stored records) waits here.
    void AfterCommit(std::function<void()> action);

    // A savepoint inside the running transaction (DaoSavepoint): its work can be undone
    // while the rest of the transaction goes on. Returns the savepoint's level.
    int BeginSavepoint();
    void ReleaseSavepoint(int level);
    // Undoes the work since the savepoint and drops the actions queued since. False when
    // the transaction itself is gone (SQLite ended it on the error): the outermost commit
    // then fails.
    bool RollbackToSavepoint(int level);

    // Table definitions.
    QStringList GetTableNames() const;
    bool HasTable(const QString &table) const;
    QList<DaoFieldInfo> GetFields(const QString &table) const;
    // The column's definition; a missing column raises DaoException, as DAO does.
    DaoFieldInfo GetFieldInfo(const QString &table, const QString &field) const;
    // Adds a column; a name that would hide the table's row id (IsRowIdName) is refused.
    void CreateField(const QString &table, const DaoFieldInfo &field);

    // SQLite's names of a row's id: rowid, _rowid_ and oid, in any case. A column of one
    // of these names hides the row id behind that name.
    static bool IsRowIdName(const QString &name);
    // The name that reaches the table's row id: the first of _rowid_, rowid and oid that
    // no column of the table takes. Kept per table until this connection changes a schema.
    QString RowIdName(const QString &table);
    // The column that is the table's row id under its own name (a lone INTEGER PRIMARY
    // KEY), else empty.
    QString RowIdColumn(const QString &table) const;

    // An identifier from data, quoted for SQL; a name holding a NUL or '"' is refused.
    static QString QuoteIdentifier(const QString &name);
    // The declared type that gives a column its DAO type, and back.
    static QString TypeDeclaration(const DaoFieldInfo &field);
    static DaoType TypeFromDeclaration(const QString &declared, int *size = nullptr);

    sqlite3 *handle() const;      // for Recordset; raises when closed

    // Prepared statements are kept for reuse, since a result is stored and read with the
    // same few statements over and over. A taken statement is its taker's alone until
    // it is given back (reset) or dropped.
    std::unique_ptr<SqliteStatement> TakeStatement(const QString &sql);
    void ReturnStatement(std::unique_ptr<SqliteStatement> stmt);
    // What recordsets learnt of a source at its first open, for the next opens. Dropped
    // whenever this connection changes a schema.
    std::shared_ptr<RecordsetShape> FindShape(const RecordsetShapeKey &key) const;
    void KeepShape(const RecordsetShapeKey &key, std::shared_ptr<RecordsetShape> shape);

    // Raises DaoException with the connection's current message.
    [[noreturn]] void Fail(int code, const QString &context = {}) const;

private:
    void OpenFile(const QString &path, int flags);
    static DaoType ParseDeclaration(const QString &declared, int *size);

    void SchemaChanged();
    // Runs a statement of this connection's own, prepared at its first use.
    void ExecuteKept(std::unique_ptr<SqliteStatement> &kept, const QString &sql);

    // SQL texts are long and looked up several times for each row stored: they are
    // hashed by their length and a sample of their characters, and told apart in full.
    // (Not noexcept, so that the maps keep each key's hash instead of hashing again.)
    struct SqlHash
    {
        size_t operator()(const QString &sql) const;
    };
    // The same text is most often the very same string (a statement of a shape).
    struct SqlEqual
    {
        bool operator()(const QString &a, const QString &b) const
        {
            return a.size() == b.size() && (a.constData() == b.constData() || a == b);
        }
    };
    struct ShapeKeyHash
    {
        size_t operator()(const RecordsetShapeKey &key) const;
    };
    struct ShapeKeyEqual
    {
        bool operator()(const RecordsetShapeKey &a, const RecordsetShapeKey &b) const
        {
            const SqlEqual same;
            return a.type == b.type && same(a.source, b.source) && same(a.filter, b.filter) && same(a.sort, b.sort);
        }
    };
    std::unordered_map<QString, std::unique_ptr<SqliteStatement>, SqlHash, SqlEqual> m_pool;
    QHash<QString, QString> m_rowIdNames;   // lower-case table -> RowIdName
    std::unordered_map<RecordsetShapeKey, std::shared_ptr<RecordsetShape>, ShapeKeyHash, ShapeKeyEqual> m_shapes;
    // Every result stored begins and commits: these two skip the pool.
    std::unique_ptr<SqliteStatement> m_begin;
    std::unique_ptr<SqliteStatement> m_commit;

    sqlite3 *m_db = nullptr;
    QString m_path;
    bool m_readOnly = false;
    int m_recordsAffected = 0;
    int m_transDepth = 0;
    bool m_transFailed = false;
    std::vector<std::function<void()>> m_afterCommit;
    struct SavepointState
    {
        int transDepth;
        bool transFailed;
        size_t afterCommit;
    };
    std::vector<SavepointState> m_savepoints;
};

// Commits on Commit(), rolls back when left any other way.
class DaoTransaction
{
public:
    explicit DaoTransaction(Database &db) : m_db(db) { m_db.BeginTrans(); }
    ~DaoTransaction();
    void Commit();
    DaoTransaction(const DaoTransaction &) = delete;
    DaoTransaction &operator=(const DaoTransaction &) = delete;

private:
    Database &m_db;
    bool m_done = false;
};

// A savepoint of the running transaction: Release() keeps its work, leaving it any other
// way undoes it (RollBack() says whether the transaction survived).
class DaoSavepoint
{
public:
    explicit DaoSavepoint(Database &db) : m_db(db), m_level(db.BeginSavepoint()) {}
    ~DaoSavepoint();
    void Release();
    bool RollBack();
    DaoSavepoint(const DaoSavepoint &) = delete;
    DaoSavepoint &operator=(const DaoSavepoint &) = delete;

private:
    Database &m_db;
    int m_level;
    bool m_done = false;
};
