/*
 * Wraps one SQLite connection: opening and closing it, running SQL, nesting transactions and
 * savepoints, and reading or extending the table layout. Execute borrows compiled statements from
 * a pool and ExecuteScript runs whole scripts; both drop the cached row-id names and recordset
 * shapes when the SQL looks like a schema change. Transactions count their depth, so only the
 * outermost level begins and ends one in SQLite, while an inner rollback marks the whole as
 * failed. DaoTransaction and DaoSavepoint undo work on leaving their scope. The connection has no
 * mutex of its own, so two threads must not use it at once.
 */
#include "platform/Database.h"

#include "platform/DaoException.h"
#include "platform/Gbk.h"
#include "platform/SqliteStatement.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <cstring>
#include <cmath>
#include <sqlite3.h>

Q_LOGGING_CATEGORY(lcDatabase, "hemra.database")

namespace {

// Other openers (plug-ins, the import tool) may hold a write lock for a moment.
constexpr int kBusyTimeoutMs = 5000;

// Sample standard deviation, NULL for fewer than two values; Welford's running form.
struct StDevState
{
    qint64 count;
    double mean;
    // Sum of the squared distances from the current mean.
    double m2;
};

void stdevStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    // SQLite zeroes this memory on the first call for a group and no constructor runs, so all-zero
    // must be a valid start.
    auto *s = static_cast<StDevState *>(sqlite3_aggregate_context(ctx, sizeof(StDevState)));
    if (!s)
        return;
    const double x = sqlite3_value_double(argv[0]);
    ++s->count;
    // One factor uses the old mean and the other the new one. For 2 and then 4: delta is 2, the
    // mean becomes 3, m2 is 2 * (4 - 3) = 2, and the result is sqrt(2 / 1), about 1.414.
    const double delta = x - s->mean;
    s->mean += delta / double(s->count);
    s->m2 += delta * (x - s->mean);
}

void stdevFinal(sqlite3_context *ctx)
{
    // Size 0 allocates nothing, so the pointer is null when no row held a value.
    auto *s = static_cast<StDevState *>(sqlite3_aggregate_context(ctx, 0));
    if (!s || s->count < 2) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_double(ctx, std::sqrt(s->m2 / double(s->count - 1)));
}

// GBK byte order sorts Chinese by pinyin, as the original databases did.
int gbkCompare(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    const QByteArray gbkA = Gbk::encode(QString::fromUtf8(static_cast<const char *>(a), lengthA));
    const QByteArray gbkB = Gbk::encode(QString::fromUtf8(static_cast<const char *>(b), lengthB));
    const int n = std::min(gbkA.size(), gbkB.size());
    const int c = n > 0 ? std::memcmp(gbkA.constData(), gbkB.constData(), size_t(n)) : 0;
    if (c != 0)
        return c;
    // When one text begins with the other, the shorter sorts first.
    return int(gbkA.size() > gbkB.size()) - int(gbkA.size() < gbkB.size());
}

struct TypeName
{
    // In capitals, because ParseDeclaration compares it with the upper-cased word.
    const char *name;
    DaoType type;
};

// Jet's names and their usual synonyms; INTEGER is Jet's 32-bit Long (and SQLite's key).
constexpr TypeName kTypeNames[] = {
    {"BOOLEAN", DaoType::Boolean}, {"BIT", DaoType::Boolean}, {"YESNO", DaoType::Boolean},
    {"LOGICAL", DaoType::Boolean}, {"BYTE", DaoType::Byte}, {"TINYINT", DaoType::Byte},
    {"SHORT", DaoType::Integer}, {"SMALLINT", DaoType::Integer}, {"LONG", DaoType::Long},
    {"INTEGER", DaoType::Long}, {"INT", DaoType::Long}, {"COUNTER", DaoType::Long},
    {"AUTOINCREMENT", DaoType::Long}, {"CURRENCY", DaoType::Currency}, {"MONEY", DaoType::Currency},
    {"SINGLE", DaoType::Single}, {"REAL", DaoType::Single}, {"FLOAT4", DaoType::Single},
    {"DOUBLE", DaoType::Double}, {"FLOAT", DaoType::Double}, {"FLOAT8", DaoType::Double},
    {"NUMBER", DaoType::Double}, {"DATETIME", DaoType::Date}, {"DATE", DaoType::Date},
    {"TIME", DaoType::Date}, {"TIMESTAMP", DaoType::Date}, {"TEXT", DaoType::Text},
    {"VARCHAR", DaoType::Text}, {"CHAR", DaoType::Text}, {"STRING", DaoType::Text},
    {"MEMO", DaoType::Memo}, {"LONGTEXT", DaoType::Memo}, {"NOTE", DaoType::Memo},
    {"LONGBINARY", DaoType::LongBinary}, {"BLOB", DaoType::LongBinary},
    {"IMAGE", DaoType::LongBinary}, {"OLEOBJECT", DaoType::LongBinary},
    {"BINARY", DaoType::Binary}, {"VARBINARY", DaoType::Binary},
};

// A statement that may add, drop or rename columns or tables.
bool mayChangeSchema(const QString &sql)
{
    // A script may hold several statements, so the words count anywhere in it. A hit inside a
    // quoted text only empties the caches needlessly.
    static const QRegularExpression ddl(QStringLiteral(R"(\b(?:CREATE|ALTER|DROP)\b)"),
                                        QRegularExpression::CaseInsensitiveOption);
    return ddl.match(sql).hasMatch();
}

// One statement that may add, drop or rename columns or tables: its first word says.
bool startsSchemaChange(const QString &sql)
{
    qsizetype begin = 0;
    while (begin < sql.size() && sql.at(begin).isSpace())
        ++begin;
    if (begin == sql.size())
        return false;
    // The first letter rules out SELECT, INSERT and UPDATE at once; DELETE passes here and is
    // turned away by the word comparison.
    const char16_t first = sql.at(begin).toUpper().unicode();
    if (first != u'C' && first != u'A' && first != u'D')
        return false;
    qsizetype end = begin;
    while (end < sql.size() && sql.at(end).isLetter())
        ++end;
    const QStringView word = QStringView(sql).mid(begin, end - begin);
    for (const char *ddl : {"CREATE", "ALTER", "DROP"}) {
        if (word.compare(QLatin1String(ddl), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

Database::Database() = default;

Database::~Database()
{
    Close();
}

void Database::Open(const QString &path, Mode mode)
{
    OpenFile(path, mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    m_readOnly = mode == Mode::ReadOnly;
}

void Database::Create(const QString &path)
{
    // SQLITE_OPEN_CREATE alone would open an existing file without complaint.
    if (QFile::exists(path))
        throw DaoException(QStringLiteral("Database '%1' already exists.").arg(path));
    OpenFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    m_readOnly = false;
}

void Database::OpenFile(const QString &path, int flags)
{
    // The old connection goes first, and stays closed even if the new file cannot be opened.
    Close();
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        // SQLite usually returns a handle even when opening fails. Its message must be read before
        // this, and it has to be closed all the same; null is accepted.
        sqlite3_close_v2(db);
        throw DaoException(QStringLiteral("Could not open '%1': %2").arg(path, message), rc);
    }
    m_db = db;
    m_path = path;
    m_transDepth = 0;
    m_transFailed = false;
    // Callers then see detailed codes; DaoException::reason cuts them back to the primary ones.
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // Functions and collations belong to the connection, not to the file, so each open registers
    // them again.
    sqlite3_create_function_v2(m_db, "StDev", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               nullptr, stdevStep, stdevFinal, nullptr);
    sqlite3_create_collation_v2(m_db, "GBK", SQLITE_UTF8, nullptr, gbkCompare, nullptr);
    try {
        // Reading the schema also proves the file is a database at all.
        ExecuteScript(QStringLiteral("SELECT count(*) FROM sqlite_master;"));
        // WAL mode is recorded in the database file, so a read-only connection leaves it alone.
        if (!(flags & SQLITE_OPEN_READONLY))
            ExecuteScript(QStringLiteral("PRAGMA journal_mode = WAL;"));
    } catch (const DaoException &e) {
        // Without this a failed check would leave the half-opened connection in place.
        Close();
        // SQLite's "file is not a database" does not say which file.
        throw DaoException(QStringLiteral("Could not open '%1': %2").arg(path, e.message()), e.code());
    }
}

void Database::Close()
{
    if (!m_db)
        return;
    // Pooled and kept statements were compiled for this connection and must not outlive it here,
    // or a later Open would run them against the old one.
    m_pool.clear();
    m_begin.reset();
    m_commit.reset();
    SchemaChanged();
    // Statements still open in recordsets keep the connection until they are finalised.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_transDepth = 0;
    // Waiting actions are dropped, not run, since their commit did not happen.
    m_afterCommit.clear();
    m_savepoints.clear();
}

sqlite3 *Database::handle() const
{
    if (!m_db)
        throw DaoException(QStringLiteral("The database is not open."));
    return m_db;
}

void Database::Fail(int code, const QString &context) const
{
    // The connection's message describes its latest failed call, so Fail has to run before another
    // SQLite call replaces it.
    QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(code));
    if (!context.isEmpty())
        message = context + QStringLiteral(": ") + message;
    qCWarning(lcDatabase) << m_path << message;
    throw DaoException(message, code);
}

void Database::Execute(const QString &sql, const QList<DaoValue> &params)
{
    // Done before the statement runs. If the statement then fails, the caches are merely filled
    // again on next use.
    if (startsSchemaChange(sql))
        SchemaChanged();
    // The statement leaves the pool while in use, so nobody else can step it meanwhile. If it
    // throws, it is destroyed here and does not go back.
    std::unique_ptr<SqliteStatement> stmt = TakeStatement(sql);
    ExecutePrepared(*stmt, params);
    ReturnStatement(std::move(stmt));
}

void Database::ExecuteKept(std::unique_ptr<SqliteStatement> &kept, const QString &sql)
{
    // Compiled on first use only; later calls ignore sql, so one holder must stay with one text.
    if (!kept)
        kept = std::make_unique<SqliteStatement>(*this, sql);
    ExecutePrepared(*kept, {});
}

void Database::ExecutePrepared(SqliteStatement &stmt, const QList<DaoValue> &params)
{
    if (!params.isEmpty())
        stmt.Bind(params);
    // Rows are thrown away, but only stepping to the end runs the whole statement.
    while (stmt.Step()) {
    }
    // SQLite counts the rows of the last INSERT, UPDATE or DELETE, so after other SQL, such as
    // BEGIN, this is still the earlier number.
    m_recordsAffected = sqlite3_changes(m_db);
    stmt.Reset();
}

size_t Database::SqlHash::operator()(const QString &sql) const
{
    // Reads spaced samples and the last 8 characters, so long SQL costs no more than short. 100
    // characters give a step of 8 and 13 samples. Texts that differ only between the samples share
    // a hash, which costs an extra comparison.
    constexpr qsizetype kSamples = 12;
    const qsizetype n = sql.size();
    const qsizetype step = n > kSamples ? n / kSamples : 1;
    size_t h = size_t(n) * 0x9E3779B97F4A7C15ull;
    const QChar *data = sql.constData();
    for (qsizetype i = 0; i < n; i += step)
        h = (h ^ data[i].unicode()) * 0x100000001B3ull;
    // The ends differ most between statements of one table.
    for (qsizetype i = std::max<qsizetype>(0, n - 8); i < n; ++i)
        h = (h ^ data[i].unicode()) * 0x100000001B3ull;
    return h;
}

std::unique_ptr<SqliteStatement> Database::TakeStatement(const QString &sql)
{
    const auto it = m_pool.find(sql);
    if (it != m_pool.end()) {
        std::unique_ptr<SqliteStatement> stmt = std::move(it->second);
        m_pool.erase(it);
        return stmt;
    }
    return std::make_unique<SqliteStatement>(*this, sql);
}

void Database::ReturnStatement(std::unique_ptr<SqliteStatement> stmt)
{
    constexpr size_t kPooled = 64;
    // A statement that comes back after Close is destroyed, not pooled.
    if (!stmt || !m_db)
        return;
    stmt->Reset();
    // A full pool is emptied in one go, with no record of age. Statements on loan are not in it
    // and are unaffected.
    if (m_pool.size() >= kPooled)
        m_pool.clear();
    const QString sql = stmt->Sql();
    m_pool.emplace(sql, std::move(stmt));
}

void Database::SchemaChanged()
{
    // Both caches depend on the columns: a new column named _rowid_, for example, changes what
    // RowIdName must answer. Whoever still holds a shape keeps it alive through its shared_ptr.
    m_rowIdNames.clear();
    m_shapes.clear();
}

size_t Database::ShapeKeyHash::operator()(const RecordsetShapeKey &key) const
{
    const SqlHash hash;
    size_t h = size_t(key.type);
    for (const QString *part : {&key.source, &key.filter, &key.sort})
        h = (h ^ hash(*part)) * 0x100000001B3ull;
    return h;
}

std::shared_ptr<RecordsetShape> Database::FindShape(const RecordsetShapeKey &key) const
{
    const auto it = m_shapes.find(key);
    return it == m_shapes.end() ? nullptr : it->second;
}

void Database::KeepShape(const RecordsetShapeKey &key, std::shared_ptr<RecordsetShape> shape)
{
    constexpr size_t kKept = 128;
    if (m_shapes.size() >= kKept)
        m_shapes.clear();
    m_shapes[key] = std::move(shape);
}

void Database::ExecuteScript(const QString &sql)
{
    if (mayChangeSchema(sql))
        SchemaChanged();
    char *error = nullptr;
    // Runs the statements in order and stops at the first that fails. Those before it stay done
    // unless a surrounding transaction is rolled back.
    const int rc = sqlite3_exec(handle(), sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        // SQLite allocated the text, so it is freed before the throw; a null pointer does no harm.
        sqlite3_free(error);
        qCWarning(lcDatabase) << m_path << message;
        throw DaoException(message, rc);
    }
}

qint64 Database::LastInsertRowId() const
{
    return sqlite3_last_insert_rowid(handle());
}

void Database::BeginTrans()
{
    if (m_transDepth == 0) {
        // IMMEDIATE takes the write lock now, so a rival writer makes this call fail after the
        // busy timeout, and not a write halfway through the work.
        ExecuteKept(m_begin, QStringLiteral("BEGIN IMMEDIATE"));
        m_transFailed = false;
        m_afterCommit.clear();
        m_savepoints.clear();
    }
    // Counted only once BEGIN has worked, so a failed start leaves the depth at 0.
    ++m_transDepth;
}

void Database::CommitTrans()
{
    if (m_transDepth == 0)
        throw DaoException(QStringLiteral("Commit without a transaction."));
    // The level is given up before anything can fail, so a caller whose commit throws must not
    // roll back as well. An inner commit ends here.
    if (--m_transDepth > 0)
        return;
    m_savepoints.clear();
    std::vector<std::function<void()>> actions;
    // Moved out first, because an action that begins its own transaction clears m_afterCommit
    // while the loop below is running.
    actions.swap(m_afterCommit);
    // Some inner level rolled back. The outer commit then undoes everything and throws, so the
    // caller learns that nothing was stored.
    if (m_transFailed) {
        // SQLite can end a transaction by itself, for example on a full disk. Autocommit is then
        // on again, and a ROLLBACK would be an error.
        if (sqlite3_get_autocommit(m_db) == 0)
            Execute(QStringLiteral("ROLLBACK"));
        throw DaoException(QStringLiteral("The transaction was rolled back."));
    }
    try {
        ExecuteKept(m_commit, QStringLiteral("COMMIT"));
    } catch (const DaoException &) {
        // A commit that failed may leave the transaction open: nothing of it stays.
        if (sqlite3_get_autocommit(m_db) == 0)
            ExecuteScript(QStringLiteral("ROLLBACK;"));
        throw;
    }
    // The depth is 0 here, so an AfterCommit call made inside an action runs at once. An action
    // that throws skips the rest, but the data stays committed.
    for (const auto &action : actions)
        action();
}

void Database::Rollback()
{
    if (m_transDepth == 0)
        throw DaoException(QStringLiteral("Rollback without a transaction."));
    // An inner rollback undoes nothing yet, it only leaves this mark: after Begin, Begin,
    // Rollback, the outer Commit rolls back and throws.
    m_transFailed = true;
    if (--m_transDepth > 0)
        return;
    m_afterCommit.clear();
    m_savepoints.clear();
    if (sqlite3_get_autocommit(m_db) == 0)
        ExecuteScript(QStringLiteral("ROLLBACK;"));
}

void Database::AfterCommit(std::function<void()> action)
{
    if (m_transDepth == 0)
        action();
    else
        m_afterCommit.push_back(std::move(action));
}

int Database::BeginSavepoint()
{
    if (m_transDepth == 0)
        throw DaoException(QStringLiteral("Savepoint without a transaction."));
    // The level is both the index in m_savepoints and the number in the SQL name, so the first
    // savepoint is hemra_0.
    const int level = int(m_savepoints.size());
    ExecuteScript(QStringLiteral("SAVEPOINT hemra_%1;").arg(level));
    // Records the depth, the failure mark and the number of queued actions to return to, once
    // SQLite has accepted the savepoint.
    m_savepoints.push_back({m_transDepth, m_transFailed, m_afterCommit.size()});
    return level;
}

void Database::ReleaseSavepoint(int level)
{
    if (level < 0 || size_t(level) >= m_savepoints.size())
        throw DaoException(QStringLiteral("Release of an unknown savepoint."));
    // RELEASE also ends the savepoints opened after this one, and the resize drops their entries:
    // releasing level 1 of three leaves only level 0.
    ExecuteScript(QStringLiteral("RELEASE hemra_%1;").arg(level));
    m_savepoints.resize(size_t(level));
}

bool Database::RollbackToSavepoint(int level)
{
    // Reports failure by its result and does not throw, because the destructor of DaoSavepoint
    // calls it.
    if (level < 0 || size_t(level) >= m_savepoints.size())
        return false;
    // A copy, since the resize destroys the entry.
    const SavepointState state = m_savepoints[size_t(level)];
    m_savepoints.resize(size_t(level));
    // If the depth has changed since the savepoint, or SQLite has ended the transaction itself,
    // this point cannot be reached again, and the whole transaction is marked as failed.
    if (m_transDepth != state.transDepth || sqlite3_get_autocommit(m_db) != 0) {
        m_transFailed = true;
        return false;
    }
    try {
        // ROLLBACK TO undoes the work but keeps the savepoint on SQLite's stack, so RELEASE has to
        // follow.
        ExecuteScript(QStringLiteral("ROLLBACK TO hemra_%1; RELEASE hemra_%1;").arg(level));
    } catch (const DaoException &) {
        m_transFailed = true;
        return false;
    }
    // An inner Rollback after the savepoint may have set the mark. Its work is now undone, so the
    // earlier mark returns and the outer commit can still succeed.
    m_transFailed = state.transFailed;
    // Actions queued since the savepoint belong to work that is now undone.
    if (m_afterCommit.size() > state.afterCommit)
        m_afterCommit.resize(state.afterCommit);
    return true;
}

QStringList Database::GetTableNames() const
{
    // Leaves out SQLite's own tables, such as sqlite_sequence.
    SqliteStatement stmt(*this, QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    QStringList names;
    while (stmt.Step())
        names << stmt.Value(0, DaoType::Text).text();
    return names;
}

bool Database::HasTable(const QString &table) const
{
    SqliteStatement stmt(*this, QStringLiteral(
        "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"));
    stmt.Bind(1, table);
    return stmt.Step();
}

QList<DaoFieldInfo> Database::GetFields(const QString &table) const
{
    SqliteStatement stmt(*this, QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info(?1)"));
    stmt.Bind(1, table);
    QList<DaoFieldInfo> fields;
    while (stmt.Step()) {
        DaoFieldInfo field;
        field.name = stmt.Value(0, DaoType::Text).text();
        field.type = TypeFromDeclaration(stmt.Value(1, DaoType::Text).text(), &field.size);
        field.required = stmt.Int64(2) != 0;
        fields << field;
    }
    if (fields.isEmpty())
        throw DaoException(QStringLiteral("Table '%1' not found.").arg(table), DaoException::Refusal::MissingTable, table);
    return fields;
}

DaoFieldInfo Database::GetFieldInfo(const QString &table, const QString &field) const
{
    for (const DaoFieldInfo &info : GetFields(table)) {
        if (info.name.compare(field, Qt::CaseInsensitive) == 0)
            return info;
    }
    throw DaoException(QStringLiteral("Item not found in this collection: field '%1' of table '%2'.").arg(field, table),
                       DaoException::Refusal::MissingField, field);
}

void Database::CreateField(const QString &table, const DaoFieldInfo &field)
{
    if (IsRowIdName(field.name))
        throw DaoException(QStringLiteral("'%1' cannot be a column of table '%2': SQLite keeps the row id under that name.")
                               .arg(field.name, table));
    // The text begins with ALTER, so Execute drops the caches that the new column makes stale.
    Execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                .arg(QuoteIdentifier(table), QuoteIdentifier(field.name), TypeDeclaration(field)));
}

bool Database::IsRowIdName(const QString &name)
{
    for (const char *reserved : {"rowid", "_rowid_", "oid"}) {
        if (name.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString Database::RowIdName(const QString &table)
{
    const QString key = table.toLower();
    if (const auto it = m_rowIdNames.constFind(key); it != m_rowIdNames.constEnd())
        return it.value();
    QSet<QString> taken;
    for (const DaoFieldInfo &field : GetFields(table))
        taken.insert(field.name.toLower());
    // A column of the same name hides the row id, so the first free name is used: a table with a
    // column _rowid_ gives "rowid".
    for (const char *name : {"_rowid_", "rowid", "oid"}) {
        if (!taken.contains(QLatin1String(name))) {
            const QString found = QLatin1String(name);
            // Holds until SchemaChanged empties the cache.
            m_rowIdNames.insert(key, found);
            return found;
        }
    }
    throw DaoException(QStringLiteral("The rows of table '%1' cannot be addressed: it has columns named rowid, _rowid_ and oid.")
                           .arg(table));
}

QString Database::RowIdColumn(const QString &table) const
{
    // SQLite makes a key column the row id itself only when it is the single key and declared
    // INTEGER; INT or LONG does not count.
    SqliteStatement stmt(*this, QStringLiteral("SELECT name, upper(type) FROM pragma_table_info(?1) WHERE pk > 0"));
    stmt.Bind(1, table);
    QStringList keys;
    bool integer = false;
    while (stmt.Step()) {
        keys << stmt.Value(0, DaoType::Text).text();
        integer = stmt.Value(1, DaoType::Text).text() == QLatin1String("INTEGER");
    }
    // The flag describes the last key column read, which a count of 1 makes the only one.
    return keys.size() == 1 && integer ? keys[0] : QString();
}

QString Database::QuoteIdentifier(const QString &name)
{
    // A double quote is refused, not doubled, so the name can go between quotes unchanged. A zero
    // character would end the SQL text early.
    if (name.isEmpty() || name.contains(QChar(0)) || name.contains(QLatin1Char('"')))
        throw DaoException(QStringLiteral("'%1' cannot be used as a name in the database.").arg(name));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString Database::TypeDeclaration(const DaoFieldInfo &field)
{
    // The words must be in kTypeNames, so that a column reads back as the type it was made with:
    // SHORT gives Integer again. Null is the exception and is declared as TEXT.
    switch (field.type) {
    case DaoType::Boolean: return QStringLiteral("BOOLEAN");
    case DaoType::Byte: return QStringLiteral("BYTE");
    case DaoType::Integer: return QStringLiteral("SHORT");
    case DaoType::Long: return QStringLiteral("LONG");
    case DaoType::Currency: return QStringLiteral("CURRENCY");
    case DaoType::Single: return QStringLiteral("SINGLE");
    case DaoType::Double: return QStringLiteral("DOUBLE");
    case DaoType::Date: return QStringLiteral("DATETIME");
    case DaoType::Binary: return QStringLiteral("BINARY");
    case DaoType::LongBinary: return QStringLiteral("LONGBINARY");
    // LONGTEXT is Jet's other name for a Memo; its TEXT affinity keeps "007" as typed.
    case DaoType::Memo: return QStringLiteral("LONGTEXT");
    case DaoType::Null:
    case DaoType::Text:
        break;
    }
    // A missing size, or one above 255, becomes 255; a size of 50 gives TEXT(50).
    const int size = field.size > 0 ? std::min(field.size, 255) : 255;
    return QStringLiteral("TEXT(%1)").arg(size);
}

DaoType Database::TypeFromDeclaration(const QString &declared, int *size)
{
    // Recordsets ask for every column at every open: remember the answers.
    thread_local QHash<QString, std::pair<DaoType, int>> known;
    // One cache per thread needs no lock. The answer depends on the declared text alone, so a
    // schema change cannot make it stale.
    const auto it = known.constFind(declared);
    if (it != known.constEnd()) {
        if (size)
            *size = it->second;
        return it->first;
    }
    int found = 0;
    // The size is parsed even when this caller passes null, because a later one may ask the cache
    // for it.
    const DaoType type = ParseDeclaration(declared, &found);
    known.insert(declared, {type, found});
    if (size)
        *size = found;
    return type;
}

DaoType Database::ParseDeclaration(const QString &declared, int *size)
{
    // Takes the first word and an optional size: "TEXT(50)" gives TEXT and 50.
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*([A-Za-z0-9_]+)\s*(?:\(\s*(\d+)\s*\))?)"));
    const auto match = pattern.match(declared);
    if (size)
        *size = 0;
    if (!match.hasMatch())
        return DaoType::Null;
    const QString word = match.captured(1).toUpper();
    for (const TypeName &t : kTypeNames) {
        if (word == QLatin1String(t.name)) {
            // Only Text and Binary have a size, 255 when none is written; other types report 0,
            // which DaoConvert::toColumn takes as no limit.
            if (size && (t.type == DaoType::Text || t.type == DaoType::Binary))
                *size = match.capturedLength(2) > 0 ? match.captured(2).toInt() : 255;
            return t.type;
        }
    }
    // An unknown word gives Null, as an empty declaration does, and not an error.
    return DaoType::Null;
}

DaoTransaction::~DaoTransaction()
{
    // A destructor must not throw, least of all while another exception unwinds the stack, so a
    // failed rollback is only logged. After Close there is nothing left to undo.
    if (!m_done && m_db.IsOpen()) {
        try {
            m_db.Rollback();
        } catch (const DaoException &e) {
            qCWarning(lcDatabase) << "rollback failed:" << e.message();
        }
    }
}

void DaoTransaction::Commit()
{
    // Set before the call, because CommitTrans gives up its level even when it throws; a Rollback
    // from the destructor would then hit an outer level.
    m_done = true;
    m_db.CommitTrans();
}

DaoSavepoint::~DaoSavepoint()
{
    if (!m_done && m_db.IsOpen())
        RollBack();
}

void DaoSavepoint::Release()
{
    m_done = true;
    m_db.ReleaseSavepoint(m_level);
}

bool DaoSavepoint::RollBack()
{
    // Stops the destructor from rolling back again, when the same level number may already belong
    // to a newer savepoint.
    m_done = true;
    return m_db.RollbackToSavepoint(m_level);
}
