/*
 * Turns the TestData records of one day into an editable grid and writes each committed cell back.
 * Load builds row 0 from the item names and then fills the record rows by looking up those header
 * texts as field names, so a column's header decides how it is read, edited and saved. CreateEdit
 * opens a cell and prepares the bottom row when needed; OnSave finds the record by the serial kept
 * in m_items together with m_date, then splits into serial number, barcode and ordinary values.
 * Those two keys have to match the rows on show.
 */
#include "screens/CStringGridView.h"

#include "model/CHemraRecordset.h"
#include "model/CItemSet.h"
#include "platform/CPrompter.h"
#include "platform/CSettingsStore.h"
#include "platform/DaoException.h"
#include "platform/NumberText.h"
#include "screens/IScreenHost.h"
#include "screens/ItemEditors.h"
#include "screens/LogFont.h"
#include "screens/RecordViewHelpers.h"
#include "widgets/ViewFactory.h"

#include <QContextMenuEvent>
#include <QDateEdit>
#include <QFontDialog>
#include <QMenu>
#include <QToolBar>

namespace {

const QString kSerialField = QStringLiteral("序号");
const QString kBarcode = QStringLiteral("条码");

} // namespace

CStringGridView::CStringGridView(QWidget *parent) : CCustomStringView(parent), m_date(QDate::currentDate())
{
    m_nDefColWidth = kDefaultWidth;
    m_bDefaultDraw = true;
    m_bChangeWidth = true;
    m_bChangeHeight = false;
    m_bEdit = true;
    m_clrFixed = ScreenHost::AppearanceColour();
    m_clrGrid = QColor(191, 219, 255);
}

CStringGridView::~CStringGridView()
{
    // The date bar belongs to this screen: it goes when the screen goes.
    if (m_dateBar)
        m_dateBar->hide();
    // Called here while the object is still a CStringGridView: virtual calls made from the base
    // destructor would no longer reach this class's overrides. ResetContent also stores the column
    // widths a last time.
    OnDestroy();
    ResetContent();
}

std::unique_ptr<CHemraRecordset> CStringGridView::OpenDistinctValues(const QString &column)
{
    return RecordViews::OpenDistinctValues(column);
}

// Null covers rows outside the vector as well as rows without an item, such as the header and the
// empty bottom row; OnSave relies on this to refuse them.
CCellItem *CStringGridView::ItemOf(int row) const
{
    return row >= 0 && size_t(row) < m_items.size() ? m_items[size_t(row)].get() : nullptr;
}

// Grows the vector up to the row, leaving skipped entries null. Records start at row 1, so entry 0
// stays null. An existing item is reused and only its number changes.
void CStringGridView::SetItem(int row, int serial)
{
    if (m_items.size() <= size_t(row))
        m_items.resize(size_t(row) + 1);
    if (!m_items[size_t(row)])
        m_items[size_t(row)] = std::make_unique<CCellItem>();
    m_items[size_t(row)]->nSerial = serial;
}

// Exact match on the header row, the first column winning; -1 when there is none. It sees only
// columns already counted by GetCols.
int CStringGridView::ColumnOf(const QString &header) const
{
    for (int col = 0; col < GetCols(); ++col) {
        if (GetCellText(0, col) == header)
            return col;
    }
    return -1;
}

// Stores the widths before clearing, under "Col0", "Col1" and so on, thus by position and not by
// header. Load reads them back after rebuilding the columns, which is how a width survives a
// reload.
void CStringGridView::ResetContent()
{
    CSettingsStore store(CSettingsStore::kWorkstation);
    for (int col = 0; col < GetCols(); ++col)
        store.WriteProfileInt(kWidthSection, QStringLiteral("Col%1").arg(col), GetColWidth(col));
    m_items.clear();
    CCustomStringView::ResetContent();
}

QWidget *CStringGridView::DatePicker() const
{
    return m_datePicker;
}

void CStringGridView::OnInitialUpdate()
{
    const CSettingsStore store(CSettingsStore::kWorkstation);
    QByteArray bytes;
    QFont font;
    // The font is replaced only when the entry exists and its bytes decode; otherwise the view
    // keeps the one it has.
    if (store.GetProfileBinary(kFontSection, kFontEntry, &bytes) && LogFont::ToFont(bytes, &font))
        setFont(font);
    // A view that is its own window has no frame to search, so both pointers stay null and
    // OnDateBar does nothing.
    if (window() != this) {
        m_dateBar = window()->findChild<QToolBar *>(kDateBarName);
        m_datePicker = window()->findChild<QDateEdit *>(kDatePickerName);
    }
    // Only the view with the first pane's id sets the frame's date control to its own date. The
    // blocker keeps this from being signalled as a date change.
    if (ViewFactory::IdOf(this) == ViewFactory::kFirstPaneId) {
        if (auto *picker = qobject_cast<QDateEdit *>(DatePicker())) {
            const QSignalBlocker block(picker);
            picker->setDate(m_date);
        }
    }
    Load();
}

// Uses the header text as the field name, so the header row and the column count must be in place
// first.
void CStringGridView::FillRow(int row, const CHemraRecordset &record)
{
    for (int col = 0; col < GetCols(); ++col)
        SetCellText(row, col, record.GetFieldText(GetCellText(0, col)));
}

void CStringGridView::Load()
{
    // Must come before SetCols(0): it stores the widths of the columns still on show, and with no
    // columns left it would store nothing.
    ResetContent();
    SetRows(0);
    SetCols(0);
    m_focus = CGridCood{};
    m_selection = CGridRect{};
    int records = 0;
    try {
        QStringList headers;
        CItemSet items;
        items.OpenClass(QStringLiteral("基本信息"));
        for (; !items.IsEOF(); items.MoveNext()) {
            // Date and time get no column; the date is the same for the whole grid, which the
            // query below filters by it.
            if (items.m_Name != QStringLiteral("日期") && items.m_Name != QStringLiteral("时间"))
                headers << items.m_Name;
        }
        headers << QStringLiteral("血沉") << QStringLiteral("压积");
        for (int col = 0; col < headers.size(); ++col)
            SetCellText(0, col, headers[col]);
        // The count is set before the records are read because FillRow loops over GetCols.
        SetCols(int(headers.size()));

        CHemraRecordset day;
        day.SetFilter(QStringLiteral("[日期] = ?"), {DaoValue(m_date)});
        day.SetSort(QStringLiteral("[序号] ASC"));
        day.Open();
        for (; !day.IsEOF(); day.MoveNext()) {
            ++records;
            // records is raised first, so the first record lands in row 1, below the headers.
            FillRow(records, day);
            SetItem(records, day.GetFieldInt(kSerialField));
        }
    } catch (const DaoException &e) {
        m_items.clear();
        // The base version is called on purpose. The columns may already be counted while their
        // saved widths are not yet applied, and this class's ResetContent would write those widths
        // over the stored ones. SetCols(0) then keeps the next ResetContent from doing the same.
        CCustomStringView::ResetContent();
        SetCols(0);
        UpdateScrollSize();
        viewport()->update();
        CPrompter::instance().messageBox(e.operatorText(), QString(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // One row for the headers and one empty row at the bottom for new entries: 12 records give 14
    // rows, with row 13 empty.
    SetRows(records + 2);
    SetFixedRows(1);
    const CSettingsStore store(CSettingsStore::kWorkstation);
    for (int col = 0; col < GetCols(); ++col)
        SetColWidth(col, store.GetProfileInt(kWidthSection, QStringLiteral("Col%1").arg(col), kDefaultWidth));
    UpdateScrollSize();
    viewport()->update();
}

// ---- editing -----------------------------------------------------------------------

void CStringGridView::PrepareNewRow(int row)
{
    const int serialCol = ColumnOf(kSerialField);
    int serial = 1;
    if (row > 1) {
        const QString previous = serialCol >= 0 ? GetCellText(row - 1, serialCol) : QString();
        serial = NumberText::toInt(previous) + 1;
    }
    // A record with this number may have been added since the load; its fields are then shown
    // instead of a blank row.
    if (std::unique_ptr<CHemraRecordset> record = ScreenHost::GetTestRecord(serial, m_date, false))
        FillRow(row, *record);
    else if (serialCol >= 0)
        SetCellText(row, serialCol, QString::number(serial));
    // Without the item OnSave would refuse the row's texts. The added row keeps an empty one at
    // the bottom.
    SetItem(row, serial);
    SetRows(GetRows() + 1);
    UpdateScrollSize();
    viewport()->update();
}

// Null means the cell cannot be edited: the header row, a login name column while PromptLog is on,
// a header without an item, or a database error.
QWidget *CStringGridView::CreateEdit(int row, int col, QRect &rect, unsigned id)
{
    const QString header = GetCellText(0, col);
    if (row == 0 || (RecordViews::PromptLog() && RecordViews::IsLoginName(header)))
        return nullptr;
    try {
        // Done before the cell text is read below, since preparing the row may fill this very
        // cell.
        if (row == GetRows() - 1)
            PrepareNewRow(row);
        CItemSet items;
        items.Open();
        if (!items.FindByName(header))
            return nullptr;
        QWidget *editor = ItemEditors::NewEditor(viewport(), items, GetCellText(row, col), rect, 1, m_date);
        // Items without an editor of their own get the grid's plain one. Both kinds are then
        // limited to the column's text size.
        if (!editor)
            editor = CCustomStringView::CreateEdit(row, col, rect, id);
        RecordViews::LimitInput(editor, RecordViews::TextColumnSize(header));
        return editor;
    } catch (const DaoException &e) {
        qCDebug(lcRecordViews) << "no editor for" << header << e.message();
        return nullptr;
    }
}

bool CStringGridView::OnSave(int row, int col, QString &text)
{
    const CCellItem *item = ItemOf(row);
    if (row == 0 || !item)
        return false;
    // Copied now because Load, further down, clears m_items and would leave item dangling.
    const int serial = item->nSerial;
    const QString header = GetCellText(0, col);
    text = text.trimmed();
    // A typed serial number leads to a record and does not renumber this one. Typing 30 in row 5's
    // serial cell leaves record 5 alone, makes record 30 if it is missing, and the reload shows it
    // in its sorted place.
    if (header == kSerialField) {
        bool ok = false;
        const int number = NumberText::toInt(text, &ok);
        if (!ok) {
            OnCancel();
            return false;
        }
        if (number == serial)
            return false;
        try {
            // The row's own record keeps its number; the typed one is made when missing.
            ScreenHost::GetTestRecord(number, m_date, true);
        } catch (const DaoException &e) {
            qCWarning(lcRecordViews) << "cannot make record" << number << e.message();
        }
        // The grid has been rebuilt, so row and col may now name another cell; false keeps the
        // typed text from being put there.
        Load();
        return false;
    }
    // Enter saves before it moves on, and the move saves once more: what the cell already
    // shows is not written (nor its barcode fetched) again.
    if (text == GetCellText(row, col))
        return true;
    if (header == kBarcode)
        return SaveBarcode(row, col, serial, text);
    return SaveValue(col, serial, text);
}

// Looks first and creates second, so clearing a cell in a row without a record does not create
// one. Callers treat null with an empty text as a successful save.
std::unique_ptr<CHemraRecordset> CStringGridView::RowRecord(int serial, const QString &text) const
{
    std::unique_ptr<CHemraRecordset> record = ScreenHost::GetTestRecord(serial, m_date, false);
    if (!record && !text.isEmpty())
        record = ScreenHost::GetTestRecord(serial, m_date, true);
    return record;
}

bool CStringGridView::SaveBarcode(int row, int col, int serial, QString &text)
{
    try {
        if (!RecordViews::TextFits(kBarcode, text))
            return false;
        std::unique_ptr<CHemraRecordset> record = RowRecord(serial, text);
        if (!record)
            return text.isEmpty();
        record->Edit();
        record->SetFieldValue(kBarcode, text.isEmpty() ? DaoValue() : DaoValue(text));
        // The barcode is stored before the host is asked to download, and the host gets only the
        // record's id.
        record->Update();
        const int id = record->GetFieldInt(QStringLiteral("TestDataID"));
        IScreenHost *host = ScreenHost::Get();
        if (!text.isEmpty() && host && host->DownloadRecord(id, 1)) {
            // The plug-in wrote through its own connection: read the row afresh.
            if (std::unique_ptr<CHemraRecordset> fresh = ScreenHost::GetTestRecord(serial, m_date, false)) {
                FillRow(row, *fresh);
                // The caller's text is replaced by the barcode as now stored, so that the cell
                // agrees with the refreshed row.
                text = GetCellText(row, col);
            }
            viewport()->update();
        }
    } catch (const DaoException &e) {
        CPrompter::instance().messageBox(e.operatorText(), QString(), MB_OK | MB_ICONEXCLAMATION);
    }
    return true;
}

// Stores one ordinary cell. The item's editor may supply the value itself; otherwise the typed
// text is used. On success text is read back from the record, so the cell shows the stored form
// and not the typed one.
bool CStringGridView::SaveValue(int col, int serial, QString &text)
{
    const QString header = GetCellText(0, col);
    // Declared outside the try block so that the handler can still cancel an edit left open; it is
    // null there when the failure came before the record was found.
    std::unique_ptr<CHemraRecordset> record;
    try {
        // Checked before a new row's record is made, so a refused text leaves none behind.
        if (!RecordViews::TextFits(header, text))
            return false;
        record = RowRecord(serial, text);
        if (!record)
            return text.isEmpty();
        CItemSet items;
        items.Open();
        if (!items.FindByName(header)) {
            OnCancel();
            return false;
        }
        DaoValue value;
        const ItemEditors::Stored picked = ItemEditors::StoredValue(GetEditWnd(), items, text, value);
        if (picked == ItemEditors::Stored::Unchanged)
            return false;   // the cell keeps the stored value
        if (picked == ItemEditors::Stored::NotMine) {
            text = ItemEditors::TrimRight(text);
            // Numeric fields keep just the leading number: "12.5abc" is stored as "12.5". A text
            // with no leading number becomes empty and clears the field.
            if (record->IsNumericField(header)) {
                int used = 0;
                NumberText::parsePrefix(text, &used);
                text = text.left(used);
            }
            if (!text.isEmpty())
                value = DaoValue(text);
        }
        // Checked a second time because the value to store may differ from the typed text that
        // passed above.
        if (value.isText() && !RecordViews::TextFits(header, value.text()))
            return false;
        record->Edit();
        record->SetFieldValue(header, value);
        record->Update();
        // These two values feed derived indices, which are computed once the new value has been
        // stored.
        if (header == QStringLiteral("血沉") || header == QStringLiteral("压积"))
            record->ComputeDerivedIndices();
        text = record->GetFieldText(header);
    } catch (const DaoException &e) {
        // The cell keeps what it showed; the record (which may not exist) is not read.
        qCDebug(lcRecordViews) << "entry not stored:" << header << e.message();
        if (record && record->GetEditMode() != Recordset::dbEditNone)
            record->CancelUpdate();
        return false;
    }
    return true;
}

void CStringGridView::OnOK()
{
    if (m_focus.col >= 0 && GetCellText(0, m_focus.col) == kBarcode) {
        CCustomStringView::OnOK();
        return;
    }
    HandleKey(Qt::Key_Tab, Qt::NoModifier);
}

// ---- commands ----------------------------------------------------------------------

bool CStringGridView::OnCommand(int id)
{
    switch (id) {
    case ID_SHOW_DATE:
        OnDateBar();
        return true;
    case ID_FONT:
        OnFont();
        return true;
    default:
        return false;
    }
}

// False for other ids leaves them to be answered elsewhere; the two commands handled here are
// enabled at all times.
bool CStringGridView::OnUpdateCommand(int id, CommandState &state)
{
    if (id != ID_SHOW_DATE && id != ID_FONT)
        return false;
    state.enabled = true;
    return true;
}

void CStringGridView::OnDateBar()
{
    auto *picker = qobject_cast<QDateEdit *>(DatePicker());
    // An unchanged date is ignored, which spares a reload.
    if (!picker || !picker->date().isValid() || picker->date() == m_date)
        return;
    // The open cell must be saved while m_date still names the old day. Saving looks the record up
    // by serial and date, so after the change the text would go into the same number's record of
    // the new day.
    Save(true);
    m_date = picker->date();
    Load();
}

void CStringGridView::OnFont()
{
    QFontDialog dialog(m_cellFont, this);
    dialog.setObjectName(QStringLiteral("fontDialog"));
    if (ScreenHost::RunModal(dialog) != QDialog::Accepted)
        return;
    setFont(dialog.currentFont());
    CSettingsStore store(CSettingsStore::kWorkstation);
    store.WriteProfileBinary(kFontSection, kFontEntry, LogFont::FromFont(dialog.currentFont()));
}

QMenu *CStringGridView::NewContextMenu()
{
    auto *menu = new QMenu(QStringLiteral("字体"), this);
    QAction *font = menu->addAction(QStringLiteral("字体(&F)..."));
    connect(font, &QAction::triggered, this, [this] { OnCommand(ID_FONT); });
    return menu;
}

void CStringGridView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = NewContextMenu();
    menu->exec(event->globalPos());
    // exec returns once the menu has closed. The menu is a child of the view, so without this each
    // right click would leave one behind until the view is destroyed.
    menu->deleteLater();
}
