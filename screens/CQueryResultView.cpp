/*
 * Lists the records of the document's query in a table of three text columns and runs the record
 * commands on them. Document hints arrive through OnUpdate, which refills, clears or steps the
 * list. Refill copies the records into the model with their bookmarks, and from then on a row
 * reaches its record through MoveTo, which sets the position of the shared recordset. A change of
 * the focused row moves the recordset and then hands it to the central editor. OnCommand asks
 * OnUpdateCommand before it runs a command, and sorting and deleting rebuild the row list with the
 * selection signals blocked.
 */
#include "screens/CQueryResultView.h"

#include "document/CHemraDoc.h"
#include "model/CHemraRecordset.h"
#include "model/NormalRange.h"
#include "platform/CPrompter.h"
#include "platform/DaoException.h"
#include "platform/Gbk.h"
#include "platform/NumberText.h"
#include "screens/CShowRecord.h"
#include "screens/IScreenHost.h"
#include "screens/RawDataWindow.h"
#include "widgets/ViewFactory.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QSet>
#include <unordered_map>
#include <cmath>
#include <variant>

namespace {

// These are field names as well as header titles: Refill and SortByColumn pass them to the
// recordset, so a changed title would also change the field that is read.
const QString kColumns[] = {QStringLiteral("日期"), QStringLiteral("序号"), QStringLiteral("姓名")};
constexpr int kColumnCount = 3;

// A snapshot of one record. The cells hold text read by Refill and do not follow later edits; the
// bookmark leads back to the record whatever the order of the list.
struct Row
{
    Recordset::Bookmark bookmark = 0;
    QString cells[kColumnCount];
};

// Qt keeps override cursors on a stack, so set and restore must pair up. The destructor sees to
// that on early returns and exceptions too.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Chooses the numeric sort in SortOrder. Date is left out because it has its own key; other types
// are sorted as text.
bool IsNumberType(DaoType type)
{
    switch (type) {
    case DaoType::Boolean:
    case DaoType::Byte:
    case DaoType::Integer:
    case DaoType::Long:
    case DaoType::Single:
    case DaoType::Double:
        return true;
    default:
        return false;
    }
}

// The value a row sorts by: a date or a number (texts sort by TextKey).
using SortKey = std::variant<QDateTime, float>;

// Strict "comes before" for std::stable_sort. SortOrder fills its keys from one field type, so
// both sides normally hold the same alternative; the index test keeps std::get from throwing if
// they do not.
bool Less(const SortKey &a, const SortKey &b)
{
    if (a.index() != b.index())
        return a.index() < b.index();
    if (const auto *d = std::get_if<QDateTime>(&a)) {
        const QDateTime &e = std::get<QDateTime>(b);
        // A missing date sorts first, as the zero date does.
        if (d->isValid() != e.isValid())
            return !d->isValid();
        return *d < e;
    }
    return std::get<float>(a) < std::get<float>(b);
}

} // namespace

class QueryResultModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : kColumnCount; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return rows[index.row()].cells[index.column()];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < kColumnCount)
            return kColumns[section];
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // A full reset for a list whose length or records change. The view drops its selection and
    // focus with it, so RemoveRows restores them afterwards.
    void reset(QList<Row> list)
    {
        beginResetModel();
        rows = std::move(list);
        endResetModel();
    }
    // For the same rows in another order. Persistent indexes are not moved here, so the caller has
    // to set the selection and the focus again by bookmark.
    void reorder(QList<Row> list)
    {
        emit layoutAboutToBeChanged();
        rows = std::move(list);
        emit layoutChanged();
    }

    QList<Row> rows;
};

CQueryResultView::CQueryResultView(QWidget *parent, CHemraDoc *doc)
    : QTableView(parent), m_doc(doc ? doc : CHemraDoc::instance()), m_model(new QueryResultModel(this))
{
    // setModel gives the view a new selection model, so it must come before the connection to
    // selectionModel() below.
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSortIndicatorShown(false);
    for (int c = 0; c < kColumnCount; ++c)
        setColumnWidth(c, 60);
    // Selected rows keep the highlight colours when the list loses the focus.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CQueryResultView::SortByColumn);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { OnCurrentRowChanged(current); });
    // A click on the row that already has the focus changes no current row, so it needs this
    // handler to bring the record back into the centre.
    connect(this, &QTableView::clicked, this, [this] {
        if (IsQueryUsable())
            ShowQueryRecord();
    });
    if (m_doc)
        m_doc->AddView(this);
}

CQueryResultView::~CQueryResultView()
{
    if (m_doc)
        m_doc->RemoveView(this);
}

// Fetched from the document on each call and not kept here, because the document can replace its
// query. The result can be null.
CHemraRecordset *CQueryResultView::Query() const
{
    return m_doc ? m_doc->pQuery.get() : nullptr;
}

// BOF and EOF both true mean an open recordset without records. The actions test this first
// because they go on to dereference Query().
bool CQueryResultView::IsQueryUsable() const
{
    const CHemraRecordset *query = Query();
    return query && query->IsOpen() && !(query->IsBOF() && query->IsEOF());
}

int CQueryResultView::RowCount() const
{
    return m_model->rowCount();
}

// A row outside the list gives an empty text, as value() then returns a default Row. The column is
// not checked and must be 0 to 2.
QString CQueryResultView::CellText(int row, int column) const
{
    return m_model->rows.value(row).cells[column];
}

Recordset::Bookmark CQueryResultView::RowBookmark(int row) const
{
    return m_model->rows.value(row).bookmark;
}

// Sorted ascending because selectedRows() follows the order of selecting: rows picked as 7, 2, 5
// are visited and printed as 2, 5, 7.
QList<int> CQueryResultView::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CQueryResultView::OnUpdate(IDocumentView *, int hint, void *payload)
{
    switch (hint) {
    case CHemraDoc::HINT_QUERY_REPLACED:
        Refill();
        break;
    case CHemraDoc::HINT_SHOW_QUERY:
        Clear();
        break;
    // The payload is read for this hint alone; it holds the signed number of rows to move.
    case CHemraDoc::HINT_RECORD_STEP:
        StepRecord(PayloadIndex(payload));
        break;
    default:
        break;
    }
}

void CQueryResultView::Clear()
{
    m_model->reset({});
    emit countChanged(0);
}

// Walks the whole recordset and so moves its position, which ends on the first record again. An
// unusable query gives an empty list. If a move fails on the way, the rows read up to then are
// still shown.
void CQueryResultView::Refill()
{
    QList<Row> rows;
    if (IsQueryUsable()) {
        CHemraRecordset &query = *Query();
        try {
            for (query.MoveFirst(); !query.IsEOF(); query.MoveNext()) {
                Row row;
                row.bookmark = query.GetBookmark();
                for (int c = 0; c < kColumnCount; ++c) {
                    try {
                        row.cells[c] = query.GetFieldText(kColumns[c]);
                    } catch (const DaoException &) {
                        // A cell that cannot be read stays empty.
                    }
                }
                rows.append(row);
            }
            query.MoveFirst();
        } catch (const DaoException &) {
        }
    }
    m_model->reset(std::move(rows));
    resizeColumnsToContents();
    emit countChanged(RowCount());
}

// Returns false without moving when there is no query or the row is out of range. A DaoException
// from SetBookmark passes through to the caller.
bool CQueryResultView::MoveTo(int row)
{
    CHemraRecordset *query = Query();
    if (!query || row < 0 || row >= RowCount())
        return false;
    query->SetBookmark(RowBookmark(row));
    return true;
}

void CQueryResultView::OnCurrentRowChanged(const QModelIndex &current)
{
    // The index is invalid when the focus is lost, for instance as the list empties. The editor
    // then keeps what it shows.
    if (!current.isValid() || !IsQueryUsable())
        return;
    try {
        MoveTo(current.row());
    } catch (const DaoException &) {
        // The record could not be reached, so the recordset does not stand on this row and the
        // editor must not be told that it does.
        return;
    }
    ShowQueryRecord();
}

void CQueryResultView::ShowQueryRecord()
{
    IScreenHost *host = ScreenHost::Get();
    QWidget *view = host ? host->CreateCentralView(QStringLiteral("CQueryResultEditView"), ViewFactory::kFirstPaneId)
                         : nullptr;
    // QWidget and CShowRecord are unrelated bases of the editor, so only a dynamic_cast gets from
    // one to the other. It also covers a null view and a view that shows no records.
    if (auto *show = dynamic_cast<CShowRecord *>(view))
        show->ShowRecord(Query());
}

// Moves the focus by step rows and stops at both ends without wrapping. With the focus on row 4 of
// 6 rows (0 to 5), +1 goes to row 5 and a further +1 does nothing.
void CQueryResultView::StepRecord(int step)
{
    const QModelIndex focused = currentIndex();
    if (!focused.isValid())
        return;
    const int next = focused.row() + step;
    if (next < 0 || next >= RowCount())
        return;
    // Just the old focused row is deselected, so other selected rows stay selected.
    // setCurrentIndex then fires currentRowChanged, and OnCurrentRowChanged moves the recordset
    // and shows the record.
    selectionModel()->select(focused, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    selectionModel()->setCurrentIndex(m_model->index(next, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    scrollTo(m_model->index(next, 0));
}

namespace {

// A text's GBK bytes with their first eight as a big-endian number: most names differ
// there, so most comparisons of a long list are one integer comparison.
struct TextKey
{
    // Texts under eight bytes are padded with zero bytes at the end: "AB" gives
    // 0x4142000000000000, which sorts before "ABC" with 0x4142430000000000.
    quint64 head = 0;
    int index = 0;
    QByteArray bytes;
};

TextKey MakeTextKey(QByteArray bytes, int index)
{
    // The cast to quint8 matters: GBK lead bytes lie above 0x7F, and as signed chars they would
    // smear ones over the higher bits of the head.
    TextKey key;
    for (int i = 0; i < 8; ++i)
        key.head = (key.head << 8) | (i < bytes.size() ? quint8(bytes[i]) : 0);
    key.index = index;
    key.bytes = std::move(bytes);
    return key;
}

// In the order of the bytes (unsigned; a text before the longer ones it begins).
bool TextLess(const TextKey &a, const TextKey &b)
{
    if (a.head != b.head)
        return a.head < b.head;
    // With equal heads, two texts of at most eight bytes can differ in nothing but zero bytes at
    // the end, so the shorter one comes first and the bytes need no second look.
    if (a.bytes.size() <= 8 && b.bytes.size() <= 8)
        return a.bytes.size() < b.bytes.size();
    return a.bytes < b.bytes;
}

} // namespace

std::vector<int> CQueryResultView::SortOrder(const CHemraRecordset &query, const QString &field,
                                             const QList<Recordset::Bookmark> &rows)
{
    // One pass over the field, then a sort in memory: a row-by-row read would make a long
    // list slow to sort.
    const DaoType type = query.GetFieldInfo(field).type;
    // Keyed by bookmark because the list may already be in another order than the recordset.
    const std::unordered_map<Recordset::Bookmark, DaoValue> values = query.GetColumnValues(field);
    // Returns a reference into values, so no value is copied per row. A listed record that is no
    // longer there ends the sort by exception, and SortByColumn then leaves the list as it was.
    auto valueOf = [&values](Recordset::Bookmark bookmark) -> const DaoValue & {
        const auto it = values.find(bookmark);
        if (it == values.end())
            throw DaoException(QStringLiteral("Record is deleted."));
        return it->second;
    };
    // order[k] is the old index of the row that moves to place k: the texts C, A, B give 1, 2, 0.
    std::vector<int> order;
    order.reserve(size_t(rows.size()));
    if (type != DaoType::Date && !IsNumberType(type)) {
        std::vector<TextKey> keys;
        keys.reserve(size_t(rows.size()));
        for (int i = 0; i < rows.size(); ++i)
            keys.push_back(MakeTextKey(Gbk::encode(VariantToText(valueOf(rows[i]))), i));
        // The sort is stable, so equal texts keep their present order. Sorting by name and then by
        // date therefore leaves the names in order within a date.
        std::stable_sort(keys.begin(), keys.end(), TextLess);
        for (const TextKey &key : keys)
            order.push_back(key.index);
        return order;
    }
    std::vector<SortKey> keys;
    keys.reserve(size_t(rows.size()));
    for (Recordset::Bookmark bookmark : rows) {
        const DaoValue &v = valueOf(bookmark);
        // A value of another type in a date field gets an invalid QDateTime, which Less puts
        // first. In a number field, text is trimmed and its leading number used, and a value that
        // is neither text nor number counts as 0.
        if (type == DaoType::Date)
            keys.emplace_back(v.type() == DaoType::Date ? v.dateTime() : QDateTime());
        else
            keys.emplace_back(v.isText() ? float(NumberText::parsePrefix(v.text().trimmed()))
                                         : v.isNumeric() ? v.toFloat() : 0.0f);
    }
    for (size_t i = 0; i < keys.size(); ++i)
        order.push_back(int(i));
    // Indices are sorted and the keys stay in place, so a key can still be looked up by its old
    // row number.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return Less(keys[size_t(a)], keys[size_t(b)]); });
    return order;
}

// Sorts ascending; a second click on the same header does not reverse the order.
void CQueryResultView::SortByColumn(int column)
{
    if (!IsQueryUsable() || column < 0 || column >= kColumnCount)
        return;
    WaitCursor wait;
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    // Bookmarks are collected before the reorder, since row numbers mean other records after it.
    QSet<Recordset::Bookmark> selectedMarks;
    for (int row : SelectedRows())
        selectedMarks.insert(RowBookmark(row));
    const Recordset::Bookmark currentMark = current >= 0 ? RowBookmark(current) : -1;
    QList<Recordset::Bookmark> marks;
    marks.reserve(RowCount());
    for (const Row &row : m_model->rows)
        marks << row.bookmark;
    std::vector<int> order;
    try {
        order = SortOrder(*Query(), kColumns[column], marks);
    } catch (const DaoException &) {
        return;
    }
    QList<Row> rows;
    rows.reserve(RowCount());
    for (int i : order)
        rows << m_model->rows[i];
    // The selection and the focused row follow their records.
    const QSignalBlocker block(selectionModel());
    // With the signals blocked, the clear and the new focus do not run OnCurrentRowChanged, so the
    // recordset and the editor stay on their record.
    m_model->reorder(std::move(rows));
    selectionModel()->clear();
    QItemSelection selection;
    for (int row = 0; row < RowCount(); ++row) {
        if (selectedMarks.contains(RowBookmark(row)))
            selection.select(m_model->index(row, 0), m_model->index(row, kColumnCount - 1));
        // NoUpdate moves the focus without touching the selection, because the focused row need
        // not be a selected one.
        if (RowBookmark(row) == currentMark)
            selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
    }
    selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The view did not hear of the blocked selection changes, so it has to be repainted here.
    viewport()->update();
}

// Calls visit with the recordset on each selected record in list order until it returns false,
// then goes back to the position found at the start. Callers check IsQueryUsable first, as the
// query is dereferenced at once. Exceptions from visit pass to the caller.
template <class Visit>
void CQueryResultView::VisitSelected(Visit visit)
{
    CHemraRecordset &query = *Query();
    std::optional<Recordset::Bookmark> saved;
    try {
        saved = query.GetBookmark();
    } catch (const DaoException &) {
        // Without a bookmark the position is not restored.
    }
    for (int row : SelectedRows()) {
        MoveTo(row);
        if (!visit(query))
            break;
    }
    if (saved)
        query.SetBookmark(*saved);
}

// With ask false the question is skipped, which Shift+Delete uses; the right to delete is tested
// either way.
void CQueryResultView::DeleteSelected(bool ask)
{
    const QList<int> selected = SelectedRows();
    if (selected.isEmpty() || !IsQueryUsable() || !ScreenHost::AllowDelete())
        return;
    if (ask && AfxMessageBox(QStringLiteral("确实要删除选择的记录吗?"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    CHemraRecordset &query = *Query();
    // Marks deleted rows by their place in the list. The list itself stays unchanged during the
    // loop, so the row numbers in selected remain valid.
    std::vector<bool> gone(size_t(RowCount()), false);
    bool any = false;
    for (auto it = selected.crbegin(); it != selected.crend(); ++it) {
        try {
            MoveTo(*it);
            // A record and its Visc rows go together or not at all.
            DaoTransaction transaction(*query.GetDatabase());
            // The Visc rows go first, while the record they belong to is still the current one.
            query.DeleteViscRows();
            query.Delete();
            transaction.Commit();
        } catch (const DaoException &e) {
            // The first failure ends the loop. Records committed before it stay deleted, and their
            // rows still leave the list below.
            AfxMessageBox(QStringLiteral("记录未能删除: %1.").arg(e.reason()), MB_OK | MB_ICONEXCLAMATION);
            break;
        }
        gone[size_t(*it)] = true;
        any = true;
    }
    if (any)
        RemoveRows(gone);
    // The recordset was last used for a deletion, so it is moved to the newly focused row before
    // the editor is shown. RemoveRows does not do this, as it blocks the signal that would.
    try {
        const QModelIndex focused = currentIndex();
        if (focused.isValid())
            MoveTo(focused.row());
        else
            query.MoveFirst();
    } catch (const DaoException &) {
    }
    ShowQueryRecord();
    emit countChanged(RowCount());
}

// gone must have one entry per listed row, since it is indexed by row and also sizes the selected
// flags.
void CQueryResultView::RemoveRows(const std::vector<bool> &gone)
{
    // The list is rebuilt once: removing the rows one by one would take time in the square
    // of a long selection. The focus goes to the nearest row left above it (else below),
    // and rows still selected stay so, as single removals would leave them.
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    int newCurrent = -1;
    QList<Row> rows;
    QList<int> stillSelected;
    const QModelIndexList selectedIndexes = selectionModel()->selectedRows();
    std::vector<bool> selected(gone.size(), false);
    for (const QModelIndex &index : selectedIndexes)
        selected[size_t(index.row())] = true;
    rows.reserve(RowCount());
    for (int row = 0; row < RowCount(); ++row) {
        if (gone[size_t(row)])
            continue;
        // Rows up to the old focus overwrite newCurrent, so the last one kept wins; a later row
        // counts only if none was kept before it. With the focus on 2, deleting 2 and 3 of rows 0
        // to 4 gives new row 1; deleting 0 to 2 gives new row 0, the old row 3.
        if (row <= current || newCurrent < 0)
            newCurrent = int(rows.size());
        if (selected[size_t(row)])
            stillSelected << int(rows.size());
        rows << m_model->rows[row];
    }
    // Without a focus before, the loop would still have picked the first kept row.
    if (current < 0)
        newCurrent = -1;
    const QSignalBlocker block(selectionModel());
    m_model->reset(std::move(rows));
    QItemSelection selection;
    for (int row : stillSelected)
        selection.select(m_model->index(row, 0), m_model->index(row, kColumnCount - 1));
    selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (newCurrent >= 0)
        selectionModel()->setCurrentIndex(m_model->index(newCurrent, 0), QItemSelectionModel::NoUpdate);
    viewport()->update();
}

void CQueryResultView::PrintSelected()
{
    const QList<int> selected = SelectedRows();
    IScreenHost *host = ScreenHost::Get();
    if (selected.isEmpty() || !IsQueryUsable() || !host)
        return;
    CHemraRecordset *query = Query();
    const Recordset::Bookmark saved = query->GetBookmark();
    int next = 0;
    // The first record is set before the host starts printing. The callback supplies the following
    // ones: for three selected rows it returns 1, 1 and then 0 for the end.
    MoveTo(selected[next++]);
    host->PrintRecordList(query, [&](CHemraRecordset *&) {
        if (next >= selected.size())
            return 0;
        MoveTo(selected[next++]);
        return 1;
    });
    try {
        query->SetBookmark(saved);
    } catch (const DaoException &) {
    }
}

// Writes the operator's name, and the time where the table has that field, into the selected
// records. They are updated one by one, so those done before a failure keep the change.
void CQueryResultView::VerifySelected()
{
    IScreenHost *host = ScreenHost::Get();
    if (!IsQueryUsable() || !host || host->IsGuest())
        return;
    WaitCursor wait;
    const QString name = host->OperatorName();
    // Taken once before the loop, so the records of one run carry the same time. Rebuilding the
    // time from hour, minute and second drops the milliseconds.
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    try {
        VisitSelected([&](CHemraRecordset &record) {
            record.Edit();
            record.SetFieldValue(QStringLiteral("核对医生"), DaoValue(name));
            if (record.HasField(QStringLiteral("核对日期")))
                record.SetFieldValue(QStringLiteral("核对日期"), DaoValue(now));
            record.Update();
            return true;
        });
    } catch (const DaoException &e) {
        // The exception can come between Edit and Update. The open edit is cancelled so that the
        // recordset can be moved and edited again.
        if (Query()->GetEditMode() != Recordset::dbEditNone)
            Query()->CancelUpdate();
        AfxMessageBox(e.operatorText(), MB_OK | MB_ICONEXCLAMATION);
    }
}

// The ids are gathered before the host is called, so a read error means that nothing is sent.
void CQueryResultView::UploadSelected()
{
    IScreenHost *host = ScreenHost::Get();
    if (!IsQueryUsable() || !host)
        return;
    WaitCursor wait;
    QList<int> ids;
    try {
        VisitSelected([&](CHemraRecordset &record) {
            ids << record.GetFieldInt(QStringLiteral("TestDataID"));
            return true;
        });
    } catch (const DaoException &e) {
        AfxMessageBox(e.operatorText(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    host->UploadRecords(ids);
}

void CQueryResultView::ExportRecord()
{
    IScreenHost *host = ScreenHost::Get();
    const QList<int> selected = SelectedRows();
    if (selected.size() != 1 || !IsQueryUsable() || !host)
        return;
    QString path = CPrompter::instance().saveFileName(window(), QString(), QString(), kExportFilter);
    if (path.isEmpty())
        return;
    // The comparison ignores case, so a suffix typed in capitals is not added twice.
    if (!path.endsWith(kExportSuffix, Qt::CaseInsensitive))
        path += kExportSuffix;
    MoveTo(selected.first());
    WaitCursor wait;
    host->ExportRecord(Query(), path);
}

// Each model is a pair a, b of the Casson equation: the square root of the viscosity is a + b /
// sqrt(rate). The text gives the coefficient of variation of the resulting viscosities at six
// shear rates.
QString CQueryResultView::RepeatabilityText(const QList<std::array<float, 2>> &models)
{
    auto cv = [&](double rate) {
        // Fewer than two values have no sample deviation, and the division by size - 1 below would
        // be by zero. The text then shows 0.00%.
        if (models.size() < 2)
            return 0.0;
        QList<double> values;
        for (const auto &m : models) {
            const double root = double(m[0]) + double(m[1]) / std::sqrt(rate);
            values << root * root;
        }
        double mean = 0;
        for (double v : values)
            mean += v;
        mean /= double(values.size());
        double sum = 0;
        for (double v : values)
            sum += (v - mean) * (v - mean);
        // Sample deviation over n - 1. At rate 1 the models (1, 1) and (1, 0) give 4 and 1: the
        // mean is 2.5, the sum of squares 4.5, the deviation 2.121, and the result 0.8485 is
        // printed as 84.85%.
        const double sd = std::sqrt(sum / double(values.size() - 1));
        return mean != 0.0 ? sd / mean : 0.0;
    };
    return QString::asprintf("重复性: \n  1:%5.2f%%     3:%5.2f%%\n  5:%5.2f%%    10:%5.2f%%\n 50:%5.2f%%   200:%5.2f%%\n",
                             cv(1) * 100, cv(3) * 100, cv(5) * 100, cv(10) * 100, cv(50) * 100, cv(200) * 100);
}

void CQueryResultView::Repeatability()
{
    if (!IsQueryUsable() || SelectedRows().size() < 2)
        return;
    QList<std::array<float, 2>> models;
    try {
        VisitSelected([&](CHemraRecordset &record) {
            const QByteArray bytes = record.GetFieldBytes(QStringLiteral("全血粘度数据"));
            // The field holds two 4-byte floats, at offsets 0 and 4. Records with another length
            // are passed over, so fewer models than selected rows may come out.
            if (bytes.size() == 8)
                models.append({CHemraRecordset::FloatAt(bytes, 0), CHemraRecordset::FloatAt(bytes, 4)});
            return true;
        });
    } catch (const DaoException &e) {
        AfxMessageBox(e.operatorText(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (IScreenHost *host = ScreenHost::Get())
        host->ShowRepeatability(models, RepeatabilityText(models));
}

// Tab-separated lines numbered from 1, with up to six significant digits per value.
QString CQueryResultView::RawDataText(const QList<QPointF> &points)
{
    QString text = QStringLiteral("序号\t时间\t切变率\n");
    int index = 0;
    for (const QPointF &p : points)
        text += QStringLiteral("%1\t%2\t%3\n").arg(++index).arg(p.x(), 0, 'g', 6).arg(p.y(), 0, 'g', 6);
    return text;
}

// Works on the record the recordset stands on, which follows the focused row, and not on the
// selection. A command other than ID_RAW_PLASMA reads the whole blood field.
void CQueryResultView::ShowRawData(int command)
{
    if (!IsQueryUsable())
        return;
    struct P
    {
        float x, y;
    };
    std::vector<P> points;
    try {
        Query()->GetFieldPoints(command == ID_RAW_PLASMA ? QStringLiteral("PlasmRaw") : QStringLiteral("ViscRaw"), points);
    } catch (const DaoException &e) {
        AfxMessageBox(e.operatorText(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (points.empty()) {
        AfxMessageBox(QStringLiteral("没有和该记录相关的原始数据."));
        return;
    }
    QList<QPointF> list;
    for (const P &p : points)
        list << QPointF(double(p.x), double(p.y));
    const QString title = command == ID_RAW_PLASMA ? QStringLiteral("血浆数据") : QStringLiteral("全血数据");
    RawDataWindow::Show(title, RawDataText(list), ScreenHost::Get() ? ScreenHost::Get()->MainWindow() : window());
}

// Returns whether the id belongs to this view; whether it can run now is in state.enabled. The
// context menu and OnCommand both ask here, so the rule for a command has one place.
bool CQueryResultView::OnUpdateCommand(int id, CommandState &state)
{
    const int selected = int(selectionModel()->selectedRows().size());
    IScreenHost *host = ScreenHost::Get();
    switch (id) {
    case ID_PRINT:
        state.enabled = selected > 0;
        return true;
    case ID_DELETE:
        state.enabled = selected > 0 && ScreenHost::AllowDelete();
        return true;
    case ID_VERIFY:
        state.enabled = host && !host->IsGuest();
        return true;
    case ID_UPLOAD:
        state.enabled = host && host->CanUpload() && Query() && selected > 0;
        return true;
    case ID_EXPORT:
        state.enabled = selected == 1;
        return true;
    case ID_REPEATABILITY:
        state.enabled = selected > 1;
        return true;
    case ID_RAW_WHOLE_BLOOD:
    case ID_RAW_PLASMA:
        state.enabled = RowCount() > 0;
        return true;
    default:
        return false;
    }
}

bool CQueryResultView::OnCommand(int id)
{
    CommandState state;
    if (!OnUpdateCommand(id, state))
        return false;
    // A disabled command still counts as handled, so the caller does not take it for an unknown
    // one.
    if (!state.enabled)
        return true;
    switch (id) {
    case ID_PRINT:
        PrintSelected();
        break;
    case ID_DELETE:
        DeleteSelected(true);
        break;
    case ID_VERIFY:
        VerifySelected();
        break;
    case ID_UPLOAD:
        UploadSelected();
        break;
    case ID_EXPORT:
        ExportRecord();
        break;
    case ID_REPEATABILITY:
        Repeatability();
        break;
    // OnUpdateCommand has already turned away foreign ids, so just the two raw data commands get
    // here. A new command needs a case in both switches.
    default:
        ShowRawData(id);
        break;
    }
    return true;
}

QMenu *CQueryResultView::BuildContextMenu()
{
    const struct
    {
        int id;
        const char *text;
    } normal[] = {
        {ID_PRINT, "打印(&P)...\tCtrl+P"}, {ID_DELETE, "删除(&D)"}, {ID_VERIFY, "审核(&V)"},
        {ID_UPLOAD, "上传数据(&U)"}, {0, nullptr}, {ID_EXPORT, "打印到文件..."},
    }, privileged[] = {
        {0, nullptr}, {ID_REPEATABILITY, "计算重复性(&R)"}, {0, nullptr},
        {ID_RAW_WHOLE_BLOOD, "查看全血数据(&B)"}, {ID_RAW_PLASMA, "查看血浆数据(&L)"},
    };
    auto *menu = new QMenu(this);
    // The menu is shown with popup, which returns at once, so it lives on the heap and deletes
    // itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto add = [&](const auto &entries) {
        for (const auto &e : entries) {
            // An id of 0 marks a separator.
            if (!e.id) {
                menu->addSeparator();
                continue;
            }
            QAction *action = menu->addAction(QString::fromUtf8(e.text));
            action->setData(e.id);
            // The enabled state is worked out once, as the menu is built. OnCommand tests it again
            // when the entry is chosen.
            CommandState state;
            OnUpdateCommand(e.id, state);
            action->setEnabled(state.enabled);
            // The lambda outlives the local arrays, so it takes a copy of the id and no reference
            // to the entry.
            const int id = e.id;
            connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        }
    };
    add(normal);
    IScreenHost *host = ScreenHost::Get();
    if (host && host->OperatorLevel() >= kPrivilegedLevel)
        add(privileged);
    return menu;
}

void CQueryResultView::contextMenuEvent(QContextMenuEvent *event)
{
    BuildContextMenu()->popup(event->globalPos());
}

// Delete is consumed even when nothing can be deleted. Ctrl+A must come without other modifiers;
// the remaining keys go to QTableView.
void CQueryResultView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete) {
        if (!SelectedRows().isEmpty() && ScreenHost::AllowDelete())
            DeleteSelected(!(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    if (event->key() == Qt::Key_A && event->modifiers() == Qt::ControlModifier) {
        selectAll();
        return;
    }
    QTableView::keyPressEvent(event);
}
