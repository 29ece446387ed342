#pragma once

#include "platform/DaoValue.h"
#include "platform/Database.h"

#include <QHash>
#include <QList>
#include <QString>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

class SqliteStatement;
struct RecordsetShape;
struct RecordsetField;

// DAO's recordset over SQLite. A dynaset (a table, or a query whose columns all come
// from one table) keeps the keys of its rows and reads a row when it becomes current,
// so rows added here are appended at the end and edits of other openers show after a
// move; a snapshot (any other query) holds its values and cannot be updated.
// Filters and sorts are SQL text of the program; outside values go in as '?' parameters.
class Recordset
{
public:
    enum OpenType { dbOpenTable = 1, dbOpenDynaset = 2, dbOpenSnapshot = 4 };
    enum EditMode { dbEditNone = 0, dbEditInProgress = 1, dbEditAdd = 2 };
    using Bookmark = qint64;

    explicit Recordset(Database *db);
    virtual ~Recordset();
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    Database *GetDatabase() const { return m_db; }
    void SetDatabase(Database *db) { m_db = db; }
    // The table or query opened when Open is given none (as "[Table]" or "SELECT ...").
    virtual QString GetDefaultSQL() const { return {}; }

    void SetFilter(const QString &where, const QList<DaoValue> &params = {});
    QString GetFilter() const { return m_filter; }
    void SetSort(const QString &orderBy) { m_sort = orderBy; }
    QString GetSort() const { return m_sort; }

    // source: a table name ("Items" or "[Items]") or a SELECT with '?' parameters.
    void Open(OpenType type = dbOpenDynaset, const QString &source = {}, const QList<DaoValue> &params = {});
    void Close();
    bool IsOpen() const { return m_open; }
    bool CanUpdate() const { return m_open && !m_table.isEmpty() && !m_db->IsReadOnly(); }
    void Requery();

    bool IsBOF() const;
    bool IsEOF() const;
    // A row is current and not deleted: its fields can be read.
    bool HasCurrentRecord() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrev();
    int GetRecordCount() const;    // rows that are not deleted

    Bookmark GetBookmark() const;
    void SetBookmark(Bookmark bookmark);
    Bookmark GetLastModifiedBookmark() const;
    // One field of every row, by bookmark, read in one pass (for sorting a list of the
    // rows); the current row stays where it is.
    std::unordered_map<Bookmark, DaoValue> GetColumnValues(const QString &name) const;

    // Moves to the first (next ...) row of the recordset meeting an SQL condition on its
    // table's columns; false leaves it where it was.
    bool FindFirst(const QString &criteria, const QList<DaoValue> &params = {});
    bool FindNext(const QString &criteria, const QList<DaoValue> &params = {});
    bool FindPrev(const QString &criteria, const QList<DaoValue> &params = {});
    bool FindLast(const QString &criteria, const QList<DaoValue> &params = {});

    void AddNew();
    void Edit();
    // Writes the added or edited row. After an add-new the row current before stays current.
    virtual void Update();
    void CancelUpdate();
    void Delete();
    EditMode GetEditMode() const { return m_editMode; }

    int GetFieldCount() const;
    DaoFieldInfo GetFieldInfo(int index) const;
    DaoFieldInfo GetFieldInfo(const QString &name) const;
    bool HasField(const QString &name) const;
    // A field that does not exist raises DaoException, as DAO does.
    DaoValue GetFieldValue(const QString &name) const;
    DaoValue GetFieldValue(int index) const;
    void SetFieldValue(const QString &name, const DaoValue &value);
    void SetFieldValueNull(const QString &name) { SetFieldValue(name, DaoValue()); }

protected:
    // Field exchange: bound members are loaded whenever a row becomes current and only
    // the members changed since AddNew or Edit are written by Update.
    void BindField(const QString &column, qint32 *member);
    void BindField(const QString &column, bool *member);
    void BindField(const QString &column, float *member);
    void BindField(const QString &column, QString *member);
    void BindField(const QString &column, QDateTime *member);
    // Runs after bound members were loaded (for trimming texts).
    virtual void OnFieldsLoaded() {}
    // Strips trailing white space, as the bound texts of several tables are.
    static void TrimRight(QString &text);

    // The field's index, -1 when the recordset has no field of that name.
    int FindField(const QString &name) const;
    // A field (by index) of a row other than the current one, the current row left as it is.
    DaoValue GetFieldValueAt(Bookmark bookmark, int index) const;

private:
    using Member = std::variant<qint32 *, bool *, float *, QString *, QDateTime *>;
    using Snapshot = std::variant<qint32, bool, float, QString, QDateTime>;
    struct Binding
    {
        QString column;
        Member member;
        Snapshot before;      // value when the edit began, for change detection
        int field;            // index in the shape's fields once open
    };

    int FieldIndex(const QString &name) const;
    const RecordsetField &Field(int index) const;   // raises for an index out of range
    void SetField(int index, const DaoValue &value);
    // Runs an insert (or an update of the row rowid) of the values in m_edit.
    void Write(const QString &sql, std::optional<qint64> rowid = std::nullopt);
    std::shared_ptr<RecordsetShape> PlanShape() const;
    void LearnFields(RecordsetShape &shape, const SqliteStatement &stmt) const;
    void Run();
    void ReleaseFetch();
    void SetPosition(qsizetype pos);
    bool HasCurrent() const;
    const std::vector<DaoValue> &CurrentRow() const;
    std::vector<DaoValue> FetchRow(qint64 rowid) const;
    qsizetype LiveRowFrom(qsizetype pos, int step) const;
    void AppendKey(qint64 key);
    qsizetype PositionOf(Bookmark bookmark) const;   // -1 when no live row has that key
    bool Find(const QString &criteria, const QList<DaoValue> &params, qsizetype start, int step);
    void RequireCurrent() const;
    void LoadBound();
    void ResetBound();
    void StoreBound();
    static Snapshot Snap(const Member &member);

    Database *m_db;
    bool m_open = false;
    OpenType m_type = dbOpenDynaset;
    QString m_source;
    QList<DaoValue> m_params;
    QString m_filter;
    QList<DaoValue> m_filterParams;
    QString m_sort;

    // What every open of the same source, filter and sort finds alike: its table, its
    // columns and its statements. Shared through the connection, never changed.
    std::shared_ptr<const RecordsetShape> m_shape;
    QString m_table;                 // empty for a snapshot
    qsizetype m_queried = 0;         // keys that came from the query; later ones were added here
    std::vector<qint64> m_keys;      // rowids (dynaset) or row numbers (snapshot)
    std::vector<bool> m_deleted;
    // Position of each key, made at the first bookmark looked up; a key that a query gave
    // twice keeps its first position and marks the recordset for a scan past it.
    mutable std::unordered_map<qint64, qsizetype> m_positions;
    mutable bool m_positionsMade = false;
    mutable bool m_repeatedKeys = false;
    std::vector<std::vector<DaoValue>> m_rows;   // snapshot values
    qsizetype m_pos = -1;            // -1 before the first row, size() after the last
    int m_live = 0;
    mutable std::vector<DaoValue> m_current;
    mutable qsizetype m_currentPos = -2;
    mutable std::unique_ptr<SqliteStatement> m_fetch;   // taken at the first row read
    // Insert and update statements in use, by their text in the shape (which outlives them).
    std::map<const QString *, std::unique_ptr<SqliteStatement>> m_writers;
    Bookmark m_lastModified = -1;

    EditMode m_editMode = dbEditNone;
    // Values by field, in field order; a few per row, so a sorted vector that keeps its
    // memory from row to row.
    class FieldValues
    {
    public:
        const DaoValue *find(int field) const
        {
            const auto it = lowerBound(field);
            return it != m_values.end() && it->first == field ? &it->second : nullptr;
        }
        void set(int field, DaoValue value)
        {
            // Fields are mostly set in their order.
            if (m_values.empty() || m_values.back().first < field) {
                m_values.emplace_back(field, std::move(value));
                return;
            }
            const auto it = lowerBound(field);
            if (it != m_values.end() && it->first == field)
                it->second = std::move(value);
            else
                m_values.insert(it, {field, std::move(value)});
        }
        void clear() { m_values.clear(); }
        void reserve(size_t n) { m_values.reserve(n); }
        size_t size() const { return m_values.size(); }
        auto begin() const { return m_values.begin(); }
        auto end() const { return m_values.end(); }
        void swap(FieldValues &other) { m_values.swap(other.m_values); }

    private:
        std::vector<std::pair<int, DaoValue>>::iterator lowerBound(int field) const
        {
            auto &values = const_cast<std::vector<std::pair<int, DaoValue>> &>(m_values);
            return std::lower_bound(values.begin(), values.end(), field,
                                    [](const std::pair<int, DaoValue> &p, int f) { return p.first < f; });
        }
        std::vector<std::pair<int, DaoValue>> m_values;
    };
    FieldValues m_edit;              // field -> value of the add or edit in progress
    FieldValues m_written;           // what the last update wrote into m_lastModified
    std::vector<int> m_writtenFields;    // buffer of Update, kept from row to row
    std::vector<int> m_insertFields;     // the fields of the last insert, and its text in the shape
    QString *m_insertSql = nullptr;
    mutable QString m_lastName;         // the last name FindField looked up, and its field
    mutable int m_lastField = -1;
    std::vector<Binding> m_bindings;
};
