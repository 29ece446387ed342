/*
 * Runs a table or query against SQLite and lets the caller walk, search and edit the result row by
 * row in the manner of DAO. Open leads to Run, which finds or plans a shape (the SQL, the fields
 * and the way to the row id), steps the query and fills m_keys; rows of a single table are kept as
 * row ids and read when needed, while snapshot rows are kept whole. Moves, bookmarks and finds
 * change m_pos through SetPosition, which also loads the bound members. AddNew or Edit must come
 * before field values are set, the values gather in m_edit, and Update writes them. The SQL texts
 * live in the shape, which the connection keeps for later opens, so statements tied to a shape are
 * given back before it is replaced.
 */
#include "platform/Recordset.h"

#include "platform/DaoConvert.h"
#include "platform/DaoException.h"
#include "platform/SqliteStatement.h"

#include <QRegularExpression>
#include <QSet>
#include <climits>

namespace {

// The row id is selected under this name as column 0 of the base query, so that GetColumnValues
// and Find can name it from outside the subquery; LearnFields leaves it out of the fields.
const QString kRowid = QStringLiteral("__hemra_rowid");

[[noreturn]] void noCurrentRecord()
{
    throw DaoException(QStringLiteral("No current record."));
}

// "Items", "[Items]" or "\"Items\"" name a table; anything else is a query.
QString tableOf(const QString &source)
{
    // A bare name may hold no space, quote, bracket, semicolon or parenthesis. "[Order Items]"
    // gives Order Items through the first group, while "SELECT * FROM Items" has spaces outside
    // brackets and matches nothing.
    static const QRegularExpression name(QStringLiteral(R"re(^\s*(?:\[([^\]]+)\]|"([^"]+)"|([^\s\[\]"';()]+))\s*$)re"));
    const auto m = name.match(source);
    if (!m.hasMatch())
        return {};
    // One of the three groups takes part in a match, and each needs at least one character, so the
    // first with a length is the name.
    for (int i = 1; i <= 3; ++i) {
        if (m.capturedLength(i) > 0)
            return m.captured(i);
    }
    return {};
}

// The base becomes a subquery, so a filter or sort can use its output names and the base may have
// a WHERE of its own. Base "SELECT a FROM t" with filter "a > 1" and sort "a" gives "SELECT * FROM
// (SELECT a FROM t) WHERE (a > 1) ORDER BY a". The filter's parameters thus come after those of
// the base.
QString wrap(const QString &base, const QString &filter, const QString &sort)
{
    if (filter.trimmed().isEmpty() && sort.trimmed().isEmpty())
        return base;
    QString sql = QStringLiteral("SELECT * FROM (") + base + QLatin1Char(')');
    if (!filter.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE (") + filter + QLatin1Char(')');
    if (!sort.trimmed().isEmpty())
        sql += QStringLiteral(" ORDER BY ") + sort;
    return sql;
}

} // namespace

// A column has two names: for "SELECT Name AS n" info.name is n, which callers use, and origin is
// Name, which statements against the table itself must use.
struct RecordsetField
{
    DaoFieldInfo info;
    QString origin;       // the table's column behind the field
    bool rowId = false;   // the column is the table's row id under another name
};

// What is the same for each open with an equal key. The connection keeps it beyond one recordset,
// so Run changes a copy rather than a known shape; the mutable members are texts filled in on
// first use.
struct RecordsetShape
{
    QString table;        // empty for a snapshot
    QString rowIdName;    // reaches the row id of the table (Database::RowIdName)
    QString base;         // the query of the rows (the row id first), without filter and sort
    QString sql;          // base with filter and sort
    std::vector<RecordsetField> fields;
    QHash<QString, int> index;   // the names as the columns give them and in lower case
    QString fetch;        // one row by its row id
    // Statements that write the given fields, made once.
    mutable std::map<std::vector<int>, QString> inserts;
    // Adding to a std::map leaves the other entries at their addresses. Recordset relies on that:
    // m_insertSql and the keys of m_writers are addresses of strings in these two maps.
    mutable std::map<std::vector<int>, QString> updates;
    // A QHash may move its values as it grows, so a reference into it must not be kept beyond the
    // call that took it.
    mutable QHash<int, QString> columnFetches;
};

namespace {

// One empty shape stands in for closed recordsets, so m_shape is not null before Open or after
// Close, and a field lookup then finds no field.
const std::shared_ptr<const RecordsetShape> &closedShape()
{
    static const std::shared_ptr<const RecordsetShape> shape = std::make_shared<RecordsetShape>();
    return shape;
}

} // namespace

Recordset::Recordset(Database *db) : m_db(db), m_shape(closedShape()) {}

// The fetch statement goes back to the connection's pool: the next recordset of the same
// shape reuses it instead of preparing it again.
Recordset::~Recordset()
{
    ReleaseFetch();
}

// Call this before m_shape is replaced. m_writers is keyed by the address of a text inside the
// shape; an entry left behind could be found again for a different text that came to lie at the
// same address.
void Recordset::ReleaseFetch()
{
    // Statements can go back only to an open connection; otherwise the reset and clear below
    // destroy them.
    if (m_db && m_db->IsOpen()) {
        if (m_fetch)
            m_db->ReturnStatement(std::move(m_fetch));
        for (auto &[sql, stmt] : m_writers)
            m_db->ReturnStatement(std::move(stmt));
    }
    m_fetch.reset();
    m_writers.clear();
}

// The rows change at the next Open or Requery, when Run puts the filter into the SQL. params are
// the values for the '?' marks of the filter alone; those of the source are given to Open.
void Recordset::SetFilter(const QString &where, const QList<DaoValue> &params)
{
    m_filter = where;
    m_filterParams = params;
}

void Recordset::Open(OpenType type, const QString &source, const QList<DaoValue> &params)
{
    if (!m_db)
        throw DaoException(QStringLiteral("The recordset has no database."));
    Close();
    m_type = type;
    m_source = (source.isEmpty() ? GetDefaultSQL() : source).trimmed();
    // The source may be put in parentheses as a subquery, where a semicolon would be a syntax
    // error. "SELECT a FROM t;;" loses both.
    while (m_source.endsWith(QLatin1Char(';')))
        m_source.chop(1);
    m_params = params;
    Run();
}

// Bindings, filter and sort are kept, so the next Open uses them again.
void Recordset::Close()
{
    m_open = false;
    ReleaseFetch();
    m_shape = closedShape();
    // This points into the map of the shape just let go, and the remembered field index below
    // belongs to that shape too.
    m_insertSql = nullptr;
    m_lastName.clear();
    m_lastField = -1;
    m_keys.clear();
    m_deleted.clear();
    m_positions.clear();
    m_positionsMade = false;
    m_rows.clear();
    m_current.clear();
    // -2 says that no row is cached; m_pos goes no lower than -1, so it cannot match.
    m_currentPos = -2;
    m_editMode = dbEditNone;
    m_edit.clear();
    m_pos = -1;
    m_live = 0;
    m_lastModified = -1;
    m_written.clear();
    m_queried = 0;
    m_table.clear();
}

// Runs the same source and parameters again with the filter and sort as they are now.
// m_lastModified is left alone, so the row last written can still be sought by its bookmark among
// the new rows.
void Recordset::Requery()
{
    if (!m_open)
        throw DaoException(QStringLiteral("The recordset is not open."));
    ReleaseFetch();
    Run();
}

std::shared_ptr<RecordsetShape> Recordset::PlanShape() const
{
    auto shape = std::make_shared<RecordsetShape>();
    const QString table = tableOf(m_source);
    // A plain table name gets a row id whatever the open type; the type decides only for queries.
    if (!table.isEmpty()) {
        shape->rowIdName = m_db->RowIdName(table);
        shape->base = QStringLiteral("SELECT %1 AS %2, * FROM %3")
                          .arg(shape->rowIdName, kRowid, Database::QuoteIdentifier(table));
        shape->table = table;
    } else if (m_type != dbOpenSnapshot) {
        // A query is updatable when every column comes straight from one table.
        std::unique_ptr<SqliteStatement> taken = m_db->TakeStatement(m_source);
        SqliteStatement &probe = *taken;
        QString only;
        bool single = probe.ColumnCount() > 0;
        for (int c = 0; single && c < probe.ColumnCount(); ++c) {
            const QString t = probe.ColumnTable(c);
            // Each column must name a table and a column of it, and the table must be that of the
            // column before. "SELECT a, b FROM t" passes; count(*) or a + 1 has no origin and ends
            // the loop with single false.
            single = !t.isEmpty() && !probe.ColumnOrigin(c).isEmpty() && (only.isEmpty() || t == only);
            only = t;
        }
        m_db->ReturnStatement(std::move(taken));
        // DISTINCT and ALL have to follow SELECT directly, so no row id column can be put in front
        // of them.
        static const QRegularExpression select(QStringLiteral(R"(^\s*SELECT\s+(?!DISTINCT\b|ALL\b))"),
                                               QRegularExpression::CaseInsensitiveOption);
        // A row made by GROUP BY or UNION need not stand for one table row, so it would have no
        // row id to write by.
        static const QRegularExpression grouped(QStringLiteral(R"(\bGROUP\s+BY\b|\bUNION\b)"),
                                                QRegularExpression::CaseInsensitiveOption);
        const auto m = select.match(m_source);
        if (single && m.hasMatch() && !grouped.match(m_source).hasMatch()) {
            const QString rowIdName = m_db->RowIdName(only);
            // The row id goes in right after SELECT: with a row id name of rowid, "SELECT Name
            // FROM Items" becomes "SELECT rowid AS __hemra_rowid, Name FROM Items".
            const QString candidate = QStringLiteral("SELECT %1 AS %2, ").arg(rowIdName, kRowid)
                                      + m_source.mid(m.capturedEnd());
            try {
                // Taken only to see whether SQLite accepts the changed query. The shape is filled
                // after that, so a refusal leaves table empty and the source is used as it was
                // given.
                m_db->ReturnStatement(m_db->TakeStatement(candidate));
                shape->base = candidate;
                shape->table = only;
                shape->rowIdName = rowIdName;
            } catch (const DaoException &) {
                // Aliases or joins: read it as a snapshot.
            }
        }
    }
    if (shape->table.isEmpty())
        shape->base = m_source;
    shape->sql = wrap(shape->base, m_filter, m_sort);
    return shape;
}

void Recordset::LearnFields(RecordsetShape &shape, const SqliteStatement &stmt) const
{
    // With a table, column 0 of the statement is the added row id, so field 0 is column 1; in a
    // snapshot field 0 is column 0.
    const int first = shape.table.isEmpty() ? 0 : 1;
    shape.fields.clear();
    shape.index.clear();
    for (int c = first; c < stmt.ColumnCount(); ++c) {
        RecordsetField field;
        field.info.name = stmt.ColumnName(c);
        field.info.type = Database::TypeFromDeclaration(stmt.ColumnDeclaredType(c), &field.info.size);
        field.origin = stmt.ColumnOrigin(c);
        // A later insert replaces an earlier one. With columns id and ID, this loop leaves "id" at
        // field 1; the exact names below set "id" back to 0 and add "ID" as 1.
        shape.index.insert(field.info.name.toLower(), int(shape.fields.size()));
        shape.fields.push_back(field);
    }
    // Exact names after the lower-case ones: a name as the column gives it finds it first.
    for (int i = 0; i < int(shape.fields.size()); ++i)
        shape.index.insert(shape.fields[size_t(i)].info.name, i);
    if (!shape.table.isEmpty()) {
        const QString rowIdColumn = m_db->RowIdColumn(shape.table);
        QStringList columns;
        for (RecordsetField &f : shape.fields) {
            // The origin is compared, not the shown name, so the row id column is known under an
            // alias as well; SQLite ignores case in column names.
            f.rowId = !rowIdColumn.isEmpty() && f.origin.compare(rowIdColumn, Qt::CaseInsensitive) == 0;
            columns << Database::QuoteIdentifier(f.origin);
        }
        // The columns stand in field order with no row id before them, so FetchRow reads field c
        // from column c.
        shape.fetch = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?1")
                          .arg(columns.join(QStringLiteral(", ")), Database::QuoteIdentifier(shape.table), shape.rowIdName);
    }
}

void Recordset::Run()
{
    m_shape = closedShape();
    m_table.clear();
    m_keys.clear();
    m_deleted.clear();
    m_positions.clear();
    m_positionsMade = false;
    m_rows.clear();
    m_currentPos = -2;
    m_editMode = dbEditNone;
    m_edit.clear();

    // Each open of the same source, filter and sort finds the same shape: it is learnt
    // at the first and kept by the connection until its schema changes.
    m_insertSql = nullptr;
    m_lastName.clear();
    m_lastField = -1;
    // The key holds what shapes the SQL. Parameters are left out: they are bound to the statement
    // at each run and do not change its columns.
    const RecordsetShapeKey key{int(m_type), m_source, m_filter, m_sort};
    std::shared_ptr<RecordsetShape> shape = m_db->FindShape(key);
    const bool known = shape != nullptr;
    if (!known)
        shape = PlanShape();

    std::unique_ptr<SqliteStatement> taken = m_db->TakeStatement(shape->sql);
    SqliteStatement &stmt = *taken;
    for (int i = 0; i < m_params.size(); ++i)
        stmt.Bind(i + 1, m_params[i]);
    // SQLite numbers plain '?' marks from left to right, and wrap puts the filter behind the
    // source: with two source parameters, the first filter value is number 3.
    for (int i = 0; i < m_filterParams.size(); ++i)
        stmt.Bind(int(m_params.size()) + i + 1, m_filterParams[i]);
    // The first step re-prepares a statement kept from before a schema change, so the
    // columns are read after it. SQLite follows them back through the wrapper. Another
    // connection adding a column shows as one more column here.
    bool row = stmt.Step();
    const bool dynaset = !shape->table.isEmpty();
    const size_t columns = size_t(stmt.ColumnCount() - (dynaset ? 1 : 0));
    if (!known || columns != shape->fields.size()) {
        // Another recordset may still work by the known shape, so a copy is relearnt and kept
        // under the key in its place.
        if (known)
            shape = std::make_shared<RecordsetShape>(*shape);
        LearnFields(*shape, stmt);
        m_db->KeepShape(key, shape);
    }
    m_shape = shape;
    m_table = shape->table;
    const std::vector<RecordsetField> &fields = shape->fields;
    // Room for the fields a row most often writes, kept for the recordset's life; small
    // enough for the allocator's quick path, since a recordset is made for every result.
    const size_t room = std::min<size_t>(fields.size(), 16);
    m_edit.reserve(room);
    m_written.reserve(room);
    m_writtenFields.reserve(room);
    for (; row; row = stmt.Step()) {
        if (dynaset) {
            // Only the row id is kept for a table row; CurrentRow fetches the values when the row
            // is visited.
            m_keys.push_back(stmt.Int64(0));
        } else {
            std::vector<DaoValue> values;
            values.reserve(fields.size());
            for (int c = 0; c < int(fields.size()); ++c)
                values.push_back(stmt.Value(c, fields[size_t(c)].info.type));
            // A snapshot row has no row id, so its index in m_rows serves as key and bookmark;
            // GetFieldValueAt uses it to go straight to the row.
            m_keys.push_back(qint64(m_rows.size()));
            m_rows.push_back(std::move(values));
        }
    }
    m_db->ReturnStatement(std::move(taken));
    m_deleted.assign(m_keys.size(), false);
    m_live = int(m_keys.size());
    // Rows appended later lie at this position or beyond. Find needs the border, since its bulk
    // query answers only for rows below it.
    m_queried = qsizetype(m_keys.size());

    for (Binding &b : m_bindings)
        b.field = FieldIndex(b.column);  // a bound column must exist
    // Must be set before SetPosition: LoadBound asks HasCurrent, which is false while the
    // recordset is closed, and the bound members would get defaults instead of the first row.
    m_open = true;
    SetPosition(m_keys.empty() ? 0 : LiveRowFrom(0, 1));
}

int Recordset::FindField(const QString &name) const
{
    // The same name is often asked for row after row (a literal, the very same string);
    // the name is held, so its text cannot change or go while it is remembered.
    if (m_lastName.constData() == name.constData() && m_lastName.size() == name.size() && !name.isNull())
        return m_lastField;
    // The spelling as given is tried first, then lower case, the two kinds of key that LearnFields
    // enters. A miss is remembered as -1 like any other answer.
    const QHash<QString, int> &index = m_shape->index;
    auto it = index.constFind(name);
    if (it == index.constEnd())
        it = index.constFind(name.toLower());
    m_lastName = name;
    m_lastField = it == index.constEnd() ? -1 : it.value();
    return m_lastField;
}

int Recordset::FieldIndex(const QString &name) const
{
    const int field = FindField(name);
    if (field < 0)
        throw DaoException(QStringLiteral("Item not found in this collection: field '%1'.").arg(name),
                           DaoException::Refusal::MissingField, name);
    return field;
}

bool Recordset::HasField(const QString &name) const
{
    return FindField(name) >= 0;
}

int Recordset::GetFieldCount() const
{
    return int(m_shape->fields.size());
}

const RecordsetField &Recordset::Field(int index) const
{
    if (index < 0 || index >= int(m_shape->fields.size()))
        throw DaoException(QStringLiteral("Item not found in this collection: field %1.").arg(index));
    return m_shape->fields[size_t(index)];
}

DaoFieldInfo Recordset::GetFieldInfo(int index) const
{
    return Field(index).info;
}

DaoFieldInfo Recordset::GetFieldInfo(const QString &name) const
{
    return GetFieldInfo(FieldIndex(name));
}

// Finds the nearest row not deleted, starting with pos itself. With rows 1 and 2 of four deleted,
// pos 1 gives 3 for step 1 and 0 for step -1. When none is left the result is -1 or the row count,
// which are the positions before the first and after the last row.
qsizetype Recordset::LiveRowFrom(qsizetype pos, int step) const
{
    const auto n = qsizetype(m_keys.size());
    while (pos >= 0 && pos < n && m_deleted[size_t(pos)])
        pos += step;
    return pos;
}

void Recordset::SetPosition(qsizetype pos)
{
    m_pos = pos;
    LoadBound();
}

// With no live row left, IsBOF and IsEOF are both true, even if m_pos still stands on a deleted
// row.
bool Recordset::IsBOF() const
{
    return !m_open || m_pos < 0 || m_live == 0;
}

bool Recordset::IsEOF() const
{
    return !m_open || m_pos >= qsizetype(m_keys.size()) || m_live == 0;
}

// True on a deleted row too, because Delete leaves the position where it is; HasCurrentRecord
// leaves deleted rows out.
bool Recordset::HasCurrent() const
{
    return m_open && m_pos >= 0 && m_pos < qsizetype(m_keys.size());
}

bool Recordset::HasCurrentRecord() const
{
    return HasCurrent() && !m_deleted[size_t(m_pos)];
}

void Recordset::RequireCurrent() const
{
    if (!HasCurrent())
        noCurrentRecord();
    if (m_deleted[size_t(m_pos)])
        throw DaoException(QStringLiteral("Record is deleted."));
}

void Recordset::MoveFirst()
{
    if (m_live == 0)
        noCurrentRecord();
    // A move gives up an edit in progress without writing it. Values left in m_edit do no harm,
    // since AddNew and Edit clear it.
    m_editMode = dbEditNone;
    SetPosition(LiveRowFrom(0, 1));
}

void Recordset::MoveLast()
{
    if (m_live == 0)
        noCurrentRecord();
    m_editMode = dbEditNone;
    SetPosition(LiveRowFrom(qsizetype(m_keys.size()) - 1, -1));
}

// From the last live row this goes to the position after the last and IsEOF becomes true; only a
// further call throws. After Delete it goes on from the deleted row, but throws if that was the
// last live one.
void Recordset::MoveNext()
{
    if (IsEOF())
        noCurrentRecord();
    m_editMode = dbEditNone;
    SetPosition(LiveRowFrom(m_pos + 1, 1));
}

// From the position after the last row this reaches the last live row; from the first live row it
// ends at -1, where IsBOF is true.
void Recordset::MovePrev()
{
    if (IsBOF())
        noCurrentRecord();
    m_editMode = dbEditNone;
    SetPosition(LiveRowFrom(m_pos - 1, -1));
}

int Recordset::GetRecordCount() const
{
    return m_live;
}

// The row id for a table row, the index for a snapshot row. Neither changes when rows are added or
// deleted, as deleted rows keep their place in m_keys.
Recordset::Bookmark Recordset::GetBookmark() const
{
    RequireCurrent();
    return m_keys[size_t(m_pos)];
}

void Recordset::SetBookmark(Bookmark bookmark)
{
    const qsizetype pos = PositionOf(bookmark);
    if (pos < 0)
        throw DaoException(QStringLiteral("Not a valid bookmark."));
    m_editMode = dbEditNone;
    SetPosition(pos);
}

// Sorting, printing and deleting over a selection go to each of its rows by bookmark.
qsizetype Recordset::PositionOf(Bookmark bookmark) const
{
    if (!m_positionsMade) {
        m_positions.clear();
        m_positions.reserve(m_keys.size());
        m_repeatedKeys = false;
        // emplace keeps the first position of a key and reports false for a repeat: keys 5, 7, 5
        // give 5 at 0 and 7 at 1, and set m_repeatedKeys. A key can repeat when SQLite gives a new
        // row the id of a deleted one.
        for (size_t i = 0; i < m_keys.size(); ++i)
            m_repeatedKeys |= !m_positions.emplace(m_keys[i], qsizetype(i)).second;
        m_positionsMade = true;
    }
    const auto it = m_positions.find(bookmark);
    if (it == m_positions.end())
        return -1;
    if (!m_deleted[size_t(it->second)])
        return it->second;
    // The map knows only the first row with this key, and that one is deleted; a later row may
    // carry the same key and be live. Without repeats the scan is spared.
    if (m_repeatedKeys) {
        for (size_t i = size_t(it->second) + 1; i < m_keys.size(); ++i) {
            if (m_keys[i] == bookmark && !m_deleted[i])
                return qsizetype(i);
        }
    }
    return -1;
}

void Recordset::AppendKey(qint64 key)
{
    // A result adds a row for each reference shear rate: room for them at once.
    if (m_keys.capacity() < 16)
        m_keys.reserve(16);
    m_keys.push_back(key);
    m_deleted.push_back(false);
    // A map already made must learn the new row; one not yet made will take it in when PositionOf
    // builds it.
    if (m_positionsMade)
        m_repeatedKeys |= !m_positions.emplace(key, qsizetype(m_keys.size()) - 1).second;
}

std::unordered_map<Recordset::Bookmark, DaoValue> Recordset::GetColumnValues(const QString &name) const
{
    const int index = FieldIndex(name);
    const RecordsetField &field = Field(index);
    std::unordered_map<Bookmark, DaoValue> values;
    values.reserve(size_t(m_live));
    if (m_table.isEmpty()) {
        for (size_t i = 0; i < m_keys.size(); ++i) {
            if (!m_deleted[i])
                values.emplace(m_keys[i], m_rows[i][size_t(index)]);
        }
        return values;
    }
    // The recordset's own query gives the rows as they stand now; rows it no longer finds
    // (added here, or changed out of the filter since) are read one by one.
    std::unique_ptr<SqliteStatement> query = m_db->TakeStatement(
        QStringLiteral("SELECT %1, %2 FROM (%3)")
            .arg(kRowid, Database::QuoteIdentifier(field.info.name), wrap(m_shape->base, m_filter, {})));
    QList<DaoValue> all = m_params;
    all += m_filterParams;
    query->Bind(all);
    // The query runs anew, so it may also return row ids that this recordset does not list; look
    // values up by the recordset's own bookmarks.
    while (query->Step())
        values.emplace(query->Int64(0), query->Value(1, field.info.type));
    m_db->ReturnStatement(std::move(query));
    // A live row the query missed is read by its row id; if it has gone from the table,
    // GetFieldValueAt throws and no map is returned.
    for (size_t i = 0; i < m_keys.size(); ++i) {
        if (!m_deleted[i] && !values.count(m_keys[i]))
            values.emplace(m_keys[i], GetFieldValueAt(m_keys[i], index));
    }
    return values;
}

Recordset::Bookmark Recordset::GetLastModifiedBookmark() const
{
    if (m_lastModified < 0)
        throw DaoException(QStringLiteral("No record has been modified."));
    return m_lastModified;
}

std::vector<DaoValue> Recordset::FetchRow(qint64 rowid) const
{
    if (!m_fetch)
        m_fetch = m_db->TakeStatement(m_shape->fetch);   // taken when first needed
    // SQLite refuses to bind values to a statement that is still in the middle of its rows.
    m_fetch->Reset();
    m_fetch->BindInt64(1, rowid);
    std::vector<DaoValue> row;
    const std::vector<RecordsetField> &fields = m_shape->fields;
    if (m_fetch->Step()) {
        row.reserve(fields.size());
        for (size_t c = 0; c < fields.size(); ++c)
            row.push_back(m_fetch->Value(int(c), fields[c].info.type));
    }
    // Ends the read at once; the statement stays with the recordset, and an unfinished one would
    // keep SQLite's read transaction open.
    m_fetch->Reset();
    if (row.empty())
        throw DaoException(QStringLiteral("Record is deleted."));
    return row;
}

const std::vector<DaoValue> &Recordset::CurrentRow() const
{
    RequireCurrent();
    if (m_table.isEmpty())
        return m_rows[size_t(m_pos)];
    // One row is cached by its position. The position is noted after FetchRow has succeeded, so a
    // failed read is not taken for this row, and Update and Delete set it to -2 to force a fresh
    // read. The reference returned holds only until another row is fetched.
    if (m_currentPos != m_pos) {
        m_current = FetchRow(m_keys[size_t(m_pos)]);
        m_currentPos = m_pos;
    }
    return m_current;
}

DaoValue Recordset::GetFieldValue(const QString &name) const
{
    return GetFieldValue(FieldIndex(name));
}

DaoValue Recordset::GetFieldValue(int index) const
{
    // Called for its range check alone, since the lookups below do not check the index.
    Field(index);
    // During an edit a value already set hides the stored one. For a new row a field not yet set
    // reads as an empty DaoValue; for Edit it comes from the current row. Changes to bound members
    // show here only once Update has stored them.
    if (m_editMode != dbEditNone) {
        if (const DaoValue *edited = m_edit.find(index))
            return *edited;
        if (m_editMode == dbEditAdd)
            return DaoValue();
    }
    return CurrentRow()[size_t(index)];
}

DaoValue Recordset::GetFieldValueAt(Bookmark bookmark, int index) const
{
    const RecordsetField &field = Field(index);
    if (m_table.isEmpty())
        return m_rows.at(size_t(bookmark))[size_t(index)];
    // This is read after every add: what was just written, and the row id, are known.
    if (bookmark == m_lastModified) {
        if (const DaoValue *written = m_written.find(index))
            return *written;
    }
    // The bookmark is itself the value of a row id column, so no query is needed. It passes
    // through int here, so one outside that range is read by the query below.
    if (field.rowId && bookmark >= INT_MIN && bookmark <= INT_MAX)
        return DaoConvert::toColumn(DaoValue(int(bookmark)), field.info.type, field.info.size, field.info.name);
    // One column only: the row may carry a curve.
    QString &sql = m_shape->columnFetches[index];
    if (sql.isEmpty()) {
        sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?1")
                  .arg(Database::QuoteIdentifier(field.origin), Database::QuoteIdentifier(m_table), m_shape->rowIdName);
    }
    std::unique_ptr<SqliteStatement> stmt = m_db->TakeStatement(sql);
    stmt->BindInt64(1, bookmark);
    const bool found = stmt->Step();
    // Read while the statement still stands on its row, before it goes back to the pool.
    const DaoValue value = found ? stmt->Value(0, field.info.type) : DaoValue();
    m_db->ReturnStatement(std::move(stmt));
    if (!found)
        throw DaoException(QStringLiteral("Record is deleted."));
    return value;
}

void Recordset::SetFieldValue(const QString &name, const DaoValue &value)
{
    SetField(FieldIndex(name), value);
}

void Recordset::SetField(int index, const DaoValue &value)
{
    if (m_editMode == dbEditNone)
        throw DaoException(QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    const RecordsetField &field = m_shape->fields[size_t(index)];
    // Converted when set, not at Update, so GetFieldValue already shows the value in the column's
    // type. The index is used unchecked and must come from FieldIndex or a binding.
    m_edit.set(index, DaoConvert::toColumn(value, field.info.type, field.info.size, field.info.name));
}

void Recordset::AddNew()
{
    if (!CanUpdate())
        throw DaoException(QStringLiteral("Database or object is read-only."));
    m_editMode = dbEditAdd;
    m_edit.clear();
    // Members and their snapshots both become defaults, so Update stores only members that differ
    // from them. A qint32 member left at 0 is not named in the INSERT, and the column takes the
    // table's own default.
    ResetBound();
}

void Recordset::Edit()
{
    if (!CanUpdate())
        throw DaoException(QStringLiteral("Database or object is read-only."));
    RequireCurrent();
    // Reads the row before the edit begins, so a row that is gone throws here and the mode stays
    // as it was.
    CurrentRow();
    m_editMode = dbEditInProgress;
    m_edit.clear();
    // Snapshots are taken anew, so what a member went through before Edit does not count as a
    // change; StoreBound compares with its value at this point.
    for (Binding &b : m_bindings)
        b.before = Snap(b.member);
}

void Recordset::CancelUpdate()
{
    if (m_editMode == dbEditNone)
        throw DaoException(QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    m_editMode = dbEditNone;
    m_edit.clear();
    LoadBound();
}

void Recordset::Update()
{
    if (m_editMode == dbEditNone)
        throw DaoException(QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    // Moves the changed members into m_edit first, since the list of written fields, and with it
    // the SQL, is made from m_edit.
    StoreBound();
    std::vector<int> &written = m_writtenFields;
    written.clear();
    for (const auto &[field, value] : m_edit)
        written.push_back(field);
    const std::vector<RecordsetField> &fields = m_shape->fields;
    if (m_editMode == dbEditAdd) {
        // Rows added one after another most often write the same fields.
        if (!m_insertSql || written != m_insertFields) {
            m_insertSql = &m_shape->inserts[written];
            m_insertFields = written;
        }
        QString &sql = *m_insertSql;
        const QString table = sql.isEmpty() ? Database::QuoteIdentifier(m_table) : QString();
        if (sql.isEmpty() && written.empty()) {
            // An INSERT with an empty column list is not valid in SQLite; this form adds a row
            // with nothing set.
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
        } else if (sql.isEmpty()) {
            QStringList columns;
            QStringList marks;
            for (int field : written) {
                columns << Database::QuoteIdentifier(fields[size_t(field)].origin);
                marks << QStringLiteral("?");
            }
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
        Write(sql);
        // Must follow the write directly, as another insert on this connection would change the
        // answer.
        const qint64 rowid = m_db->LastInsertRowId();
        AppendKey(rowid);
        ++m_live;
        // With three rows and the position after the last, m_pos is 3; the new row takes index 3,
        // so m_pos goes on to 4. Otherwise the new row would silently become the current one.
        if (m_pos == qsizetype(m_keys.size()) - 1)
            ++m_pos;                 // stay "after the last row" when that is where we were
        m_lastModified = rowid;
    } else {
        const qint64 rowid = m_keys[size_t(m_pos)];
        // With nothing changed no UPDATE runs, yet the row still counts as the last modified.
        if (!written.empty()) {
            QString &sql = m_shape->updates[written];
            if (sql.isEmpty()) {
                QStringList sets;
                for (int field : written)
                    sets << Database::QuoteIdentifier(fields[size_t(field)].origin) + QStringLiteral(" = ?");
                sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                          .arg(Database::QuoteIdentifier(m_table), sets.join(QStringLiteral(", ")), m_shape->rowIdName);
            }
            try {
                Write(sql, rowid);
            } catch (const DaoException &e) {
                // The operator is told which fields were not stored.
                QStringList names;
                for (int field : written)
                    names << fields[size_t(field)].info.name;
                throw e.withFields(names);
            }
            // An UPDATE that met no row means that the row id has left the table since it was
            // read.
            if (m_db->GetRecordsAffected() == 0)
                throw DaoException(QStringLiteral("Record is deleted."));
        }
        m_lastModified = rowid;
    }
    // Reached only after a successful write. An exception above leaves the mode and the values in
    // m_edit, so the caller can correct them and call Update again, or call CancelUpdate.
    m_editMode = dbEditNone;
    // The values just written stay at hand for GetFieldValueAt, and m_edit gets the old list with
    // its reserved room instead of allocating again.
    m_written.swap(m_edit);
    m_edit.clear();
    m_currentPos = -2;
    // Loads the row at m_pos, which after AddNew is the row from before and not the new one;
    // GetLastModifiedBookmark leads to that.
    LoadBound();
}

// sql must be a text held in the shape's maps, since its address, not its content, is the key of
// the kept statement.
void Recordset::Write(const QString &sql, std::optional<qint64> rowid)
{
    // Rows are often written one after another: the statement stays with the recordset.
    std::unique_ptr<SqliteStatement> &stmt = m_writers[&sql];
    if (!stmt)
        stmt = m_db->TakeStatement(sql);
    // The edited values are bound where they are, in field order as the statement names them.
    int index = 0;
    for (const auto &[field, value] : m_edit)
        stmt->Bind(++index, value);
    // The row id is bound last because its mark stands in the WHERE, after those of the SET list.
    if (rowid)
        stmt->Bind(++index, DaoValue(double(*rowid)));
    m_db->ExecutePrepared(*stmt, {});
}

void Recordset::Delete()
{
    if (!CanUpdate())
        throw DaoException(QStringLiteral("Database or object is read-only."));
    RequireCurrent();
    m_db->Execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(Database::QuoteIdentifier(m_table), m_shape->rowIdName),
                  {DaoValue(double(m_keys[size_t(m_pos)]))});
    // The row is marked and not removed, so m_pos and the positions of other rows stay right. The
    // bound members keep its values until the next move.
    m_deleted[size_t(m_pos)] = true;
    // GetFieldValueAt would otherwise go on answering with the written values of a row that is
    // gone.
    if (m_keys[size_t(m_pos)] == m_lastModified)
        m_written.clear();
    --m_live;
    m_currentPos = -2;
    m_editMode = dbEditNone;
}

bool Recordset::Find(const QString &criteria, const QList<DaoValue> &params, qsizetype start, int step)
{
    if (m_table.isEmpty())
        throw DaoException(QStringLiteral("Operation is not supported for this type of object."));
    const auto n = qsizetype(m_keys.size());
    // The number of rows the walk can reach: of 100 rows, start 90 gives 10 forwards and 91
    // backwards.
    const qsizetype span = step > 0 ? n - start : start + 1;
    if (start < 0 || start >= n || span <= 0)
        return false;

    // Each row of the recordset is tested by its row id. Over many rows, the recordset's
    // own query with the criteria added gives the hits at once; rows added here since
    // the query ran are still tested one by one.
    constexpr qsizetype kRowByRow = 64;
    // Of 100 rows, a forward search from 90 spans 10 and tests row by row, while FindFirst spans
    // 100 and asks once for the hits.
    const bool bulk = span > kRowByRow;
    QSet<qint64> hits;
    if (bulk) {
        std::unique_ptr<SqliteStatement> query = m_db->TakeStatement(
            QStringLiteral("SELECT %1 FROM (%2) WHERE (%3)").arg(kRowid, wrap(m_shape->base, m_filter, {}), criteria));
        // The values follow the order of the marks in the nested SQL: source, filter, criteria.
        QList<DaoValue> all = m_params;
        all += m_filterParams;
        all += params;
        query->Bind(all);
        while (query->Step())
            hits.insert(query->Int64(0));
        m_db->ReturnStatement(std::move(query));
    }
    std::unique_ptr<SqliteStatement> probe;
    auto matches = [&](qsizetype i) {
        if (bulk && i < m_queried)
            return hits.contains(m_keys[size_t(i)]);
        if (!probe) {
            probe = m_db->TakeStatement(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?1 AND (%3)")
                                            .arg(Database::QuoteIdentifier(m_table), m_shape->rowIdName, criteria));
        }
        probe->Reset();
        probe->BindInt64(1, m_keys[size_t(i)]);
        // ?1 is the row id, and SQLite numbers the next plain '?' one above the highest so far, so
        // the criteria's values begin at 2.
        for (int p = 0; p < params.size(); ++p)
            probe->Bind(p + 2, params[p]);
        const bool hit = probe->Step();
        probe->Reset();
        return hit;
    };
    bool found = false;
    // The hits have no order of their own; walking m_keys from start gives the nearest one in the
    // order of the recordset. Position and edit mode change only on a hit, so a failed search
    // leaves both.
    for (qsizetype i = start; i >= 0 && i < n; i += step) {
        if (!m_deleted[size_t(i)] && matches(i)) {
            m_editMode = dbEditNone;
            SetPosition(i);
            found = true;
            break;
        }
    }
    if (probe)
        m_db->ReturnStatement(std::move(probe));
    return found;
}

bool Recordset::FindFirst(const QString &criteria, const QList<DaoValue> &params)
{
    return Find(criteria, params, 0, 1);
}

// Starts beside the current row, which is not tested again. On the last row the start lies outside
// the rows, and Find returns false.
bool Recordset::FindNext(const QString &criteria, const QList<DaoValue> &params)
{
    return Find(criteria, params, m_pos + 1, 1);
}

bool Recordset::FindPrev(const QString &criteria, const QList<DaoValue> &params)
{
    return Find(criteria, params, m_pos - 1, -1);
}

bool Recordset::FindLast(const QString &criteria, const QList<DaoValue> &params)
{
    return Find(criteria, params, qsizetype(m_keys.size()) - 1, -1);
}

void Recordset::TrimRight(QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    text.truncate(n);
}

// The recordset keeps the pointer, so the member must live as long as it is bound. The field index
// stays -1 until Run looks the column up, so bind before Open.
void Recordset::BindField(const QString &column, qint32 *member) { m_bindings.push_back({column, member, {}, -1}); }
void Recordset::BindField(const QString &column, bool *member) { m_bindings.push_back({column, member, {}, -1}); }
void Recordset::BindField(const QString &column, float *member) { m_bindings.push_back({column, member, {}, -1}); }
void Recordset::BindField(const QString &column, QString *member) { m_bindings.push_back({column, member, {}, -1}); }
void Recordset::BindField(const QString &column, QDateTime *member) { m_bindings.push_back({column, member, {}, -1}); }

// Members are compared as they are, without making database values of them.
Recordset::Snapshot Recordset::Snap(const Member &member)
{
    return std::visit([](auto *p) { return Snapshot(*p); }, member);
}

void Recordset::ResetBound()
{
    // Twice for each row added: the member and its snapshot are set in one visit.
    for (Binding &b : m_bindings) {
        std::visit([&b](auto *p) {
            using T = std::remove_pointer_t<decltype(p)>;
            *p = T();
            b.before.emplace<T>();
        }, b.member);
    }
}

void Recordset::LoadBound()
{
    if (m_bindings.empty())
        return;
    // Without a live row the members get defaults, and OnFieldsLoaded is not called.
    if (!HasCurrent() || m_deleted[size_t(m_pos)]) {
        ResetBound();
        return;
    }
    const std::vector<DaoValue> &row = CurrentRow();
    for (Binding &b : m_bindings) {
        const DaoValue &v = row[size_t(b.field)];
        std::visit([&v](auto *p) {
            using T = std::remove_pointer_t<decltype(p)>;
            // Text goes through QString::toInt, which gives 0 when it is not a whole number.
            if constexpr (std::is_same_v<T, qint32>)
                *p = qint32(v.isText() ? v.text().toInt() : v.toInt64());
            else if constexpr (std::is_same_v<T, bool>)
                *p = v.toBool();
            else if constexpr (std::is_same_v<T, float>)
                *p = v.toFloat();
            else if constexpr (std::is_same_v<T, QString>)
                *p = v.isText() ? v.text() : QString();
            else
                *p = v.dateTime();
        }, b.member);
    }
    // Runs before the snapshots are taken, so a member that the hook alters is not later seen as
    // changed and written back by StoreBound.
    OnFieldsLoaded();
    for (Binding &b : m_bindings)
        b.before = Snap(b.member);
}

void Recordset::StoreBound()
{
    for (const Binding &b : m_bindings) {
        std::visit([this, &b](auto *p) {
            using T = std::remove_pointer_t<decltype(p)>;
            // get_if gives null when the snapshot holds another type, and the member then counts
            // as changed. A float that is NaN does not equal itself, so it is stored at each
            // Update.
            const T *was = std::get_if<T>(&b.before);
            if (!was || !(*was == *p))
                SetField(b.field, DaoValue(*p));
        }, b.member);
    }
}
