/*
 * Builds a grid of test items from one record and writes the operator's edits back into it. Fill
 * reads the item, shear-rate and viscosity tables and lays down rows whose kind sits in the cell
 * data of column 0 and whose comparison sits in that of the hidden range column; drawing, editing
 * and reloading work from these two. An edit starts in CreateEdit and ends in OnSave, which first
 * brings the recordset to the bookmarked record and then hands over to the viscosity or the item
 * save. When an input of the derived indices changes, they are recomputed and ReloadValues
 * refreshes the cells.
 */
#include "screens/CGroupView.h"

#include "model/CHemraRecordset.h"
#include "model/CItemSet.h"
#include "model/CShearRateSet.h"
#include "model/CViscSet.h"
#include "model/NormalRange.h"
#include "platform/CSettingsStore.h"
#include "platform/DaoException.h"
#include "platform/NumberText.h"
#include "screens/IScreenHost.h"
#include "screens/ItemEditors.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Fill spreads the item of this name over several rows, which all take their unit from it.
const QString kVisc = QStringLiteral("全血粘度");
const QString kSex = QStringLiteral("性别");
const QColor kClassFace(200, 200, 255);

// An empty part drops the space too: "3.5-4.5" with "mPa.s" gives "3.5-4.5 mPa.s", while an item
// without a range shows its unit alone. The viscosity rows test for an empty range first, so
// theirs stays blank.
QString WithUnit(const QString &range, const QString &unit)
{
    return unit.isEmpty() || range.isEmpty() ? range + unit : range + u' ' + unit;
}

// The range of the ShearRate row of that rate (in "%g") for the sex; empty when none.
QString ShearRateRange(Database *db, const QString &rate, bool male)
{
    // The rate arrives as text because that is how a grid row keeps it, so each table rate goes
    // through the same "%g" format: 200.0 becomes "200" and matches a row showing 200. The first
    // match decides.
    CShearRateSet rates(db);
    rates.Open();
    for (; !rates.IsEOF(); rates.MoveNext()) {
        if (NumberText::format("%g", double(rates.m_ShearRate)) == rate)
            return male ? rates.m_MaleNormal : rates.m_FemaleNormal;
    }
    return QString();
}

bool IsMale(const CHemraRecordset &record)
{
    return record.GetFieldInt(kSex) != 0;
}

} // namespace

CGroupView::CGroupView(QWidget *parent) : CCustomStringView(parent)
{
    m_bChangeHeight = false;
    m_bMultiSelect = false;
    // Also the lower bound of ContentWidth, so a computed width is never narrower than this.
    m_nDefColWidth = 120;
    m_clrGrid = palette().color(QPalette::Dark);
}

CGroupView::~CGroupView() = default;

// A null recordset counts as having no record, so the command handlers can ask before anything is
// bound.
bool CGroupView::HasNoCurrentRecord(const CHemraRecordset *recordset)
{
    return !recordset || !recordset->IsOpen() || recordset->IsBOF() || recordset->IsEOF();
}

// Rows are counted in m_nRows while filling; Fill gives the grid its size once at the end. The
// kind goes into column 0 because RowKindOf reads it there.
int CGroupView::AddRow(int kind, const QStringList &texts)
{
    const int row = m_nRows++;
    for (int col = 0; col < texts.size(); ++col)
        SetCellText(row, col, texts[col]);
    SetCellData(row, 0, quint32(kind));
    return row;
}

// Compares against the text of the hidden range column, so that cell must be written first. A
// result of -1 is stored as 0xFFFFFFFF, and ComparisonOf casts it back to -1.
void CGroupView::SetComparison(int row, const QString &value)
{
    SetCellData(row, kRangeCol, quint32(qint32(CompareWithRange(GetCellText(row, kRangeCol), value))));
}

void CGroupView::Fill(CHemraRecordset *record, const QStringList &classes)
{
    if (classes.isEmpty())
        throw std::invalid_argument("CGroupView::Fill needs at least one item class");
    DestroyEditor();   // unsaved: the record may be another one now
    m_pRecord = record;
    m_classes = classes;
    m_strName = classes.first();
    ResetContent();
    m_nViscHeader = -1;
    m_nViscRows = 0;
    m_nRows = 0;
    m_focus = CGridCood{};
    m_selection = CGridRect{};
    SetCols(0);
    SetRows(0);
    // Read once per fill, so a changed colour setting shows after the next Fill.
    m_colours = RecordViews::ReadRangeColours();
    m_bookmark.reset();
    // The grid fills even when no bookmark can be had; OnSave then works at the recordset's
    // current position.
    if (IsRecordUsable()) {
        try {
            m_bookmark = m_pRecord->GetBookmark();
        } catch (const DaoException &) {
        }
    }
    if (!IsRecordUsable()) {
        UpdateScrollSize();
        viewport()->update();
        return;
    }
    // A database error ends the reading, but the rows added so far stay: m_nRows counts them and
    // the sizing below still runs.
    try {
        const bool male = IsMale(*m_pRecord);
        Database *db = m_pRecord->GetDatabase();
        for (const QString &itemClass : m_classes) {
            AddRow(kClassRow, {itemClass});
            CItemSet items(db);
            items.OpenClass(itemClass);
            for (; !items.IsEOF(); items.MoveNext()) {
                const QString range = male ? items.m_MaleNormal : items.m_FemaleNormal;
                if (items.m_Name != kVisc) {
                    const QString value = m_pRecord->GetFieldText(items.m_Name);
                    // The range is stored twice: with its unit for the operator in column 2, and
                    // plain in the hidden column for the comparison.
                    const int row = AddRow(kItemRow, {items.m_Name, value, WithUnit(range, items.m_Unit), range});
                    SetComparison(row, value);
                    continue;
                }
                m_nViscHeader = AddRow(kViscHeaderRow, {QStringLiteral("全血切变率"), kVisc, QStringLiteral("参考值")});
                CViscSet visc(db);
                visc.OpenForTest(m_pRecord->GetFieldInt(QStringLiteral("TestDataID")));
                for (; !visc.IsEOF(); visc.MoveNext()) {
                    const QString rate = NumberText::format("%g", double(visc.m_ShearRate));
                    const QString rateRange = ShearRateRange(db, rate, male);
                    const QString value = visc.GetFieldText(QStringLiteral("Visc"));
                    const int row = AddRow(kViscRow, {rate, value,
                                                      rateRange.isEmpty() ? QString() : WithUnit(rateRange, items.m_Unit),
                                                      rateRange});
                    // The key of the viscosity row goes with the value cell, so saving and
                    // reloading find exactly this row without comparing rates.
                    SetCellData(row, 1, quint32(visc.m_ViscID));
                    SetComparison(row, value);
                    ++m_nViscRows;
                }
            }
        }
    } catch (const DaoException &e) {
        qCDebug(lcRecordViews) << "item-class grid built in part:" << e.message();
    }
    // Three columns although rows carry four texts: the range column lies beyond the count and is
    // not shown, yet its text and data can still be read.
    SetCols(3);
    SetRows(m_nRows);
    SetFixedCols(1);
    // The operator's widths; a column never sized by the operator shows its texts whole.
    const CSettingsStore store(CSettingsStore::kWorkstation);
    // While this is set, OnColWidthChange stores nothing. Otherwise a computed width would be kept
    // as the operator's own, and later fills would stop fitting the column to its texts.
    m_loadingWidths = true;
    for (int col = 0; col < 3; ++col)
        SetColWidth(col, store.GetProfileInt(WidthSection(), QString::number(col), ContentWidth(col)));
    m_loadingWidths = false;
    UpdateScrollSize();
    viewport()->update();
}

void CGroupView::CommitEdit()
{
    Save(true);
}

void CGroupView::BeginEdit()
{
    // With only fixed cells, or after Fill left the grid empty, there is no cell to focus.
    if (GetRows() <= GetFixedRows() || GetCols() <= GetFixedCols())
        return;
    const int row = GetFixedRows();
    const int col = GetFixedCols();
    if (m_focus.row != row || m_focus.col != col) {
        SelectCell(row, col);
        SetFocusCell(row, col);
    }
    EditCell(row, col);
}

// The viscosity rows have no item of their own, so ReloadRanges takes the unit from here; it is
// empty when the item is not in the table.
QString CGroupView::ViscUnit() const
{
    CItemSet items(m_pRecord ? m_pRecord->GetDatabase() : nullptr);
    items.Open();
    return items.FindByName(kVisc) ? items.m_Unit : QString();
}

// Keeps the rows and ranges and reads only the values again, each followed by its comparison. It
// reads the record the recordset stands on; during a save OnSave has already put it on the grid's
// own.
void CGroupView::ReloadValues()
{
    if (IsRecordUsable()) {
        try {
            CViscSet visc(m_pRecord->GetDatabase());
            visc.OpenForTest(m_pRecord->GetFieldInt(QStringLiteral("TestDataID")));
            for (int row = 0; row < GetRows(); ++row) {
                if (RowKindOf(row) == kItemRow) {
                    SetCellText(row, 1, m_pRecord->GetFieldText(GetCellText(row, 0)));
                    SetComparison(row, GetCellText(row, 1));
                } else if (RowKindOf(row) == kViscRow) {
                    // A row whose Visc row has gone keeps its text.
                    if (visc.FindFirst(QStringLiteral("[ViscID] = ?"), {DaoValue(int(GetCellData(row, 1)))}))
                        SetCellText(row, 1, visc.GetFieldText(QStringLiteral("Visc")));
                    SetComparison(row, GetCellText(row, 1));
                }
            }
        } catch (const DaoException &e) {
            qCDebug(lcRecordViews) << "item-class grid not reloaded:" << e.message();
        }
    }
    viewport()->update();
}

// Replaces the shown and the plain range but leaves the comparisons as they were; a caller that
// needs the marks to follow calls ReloadValues afterwards.
void CGroupView::ReloadRanges()
{
    if (IsRecordUsable()) {
        try {
            const bool male = IsMale(*m_pRecord);
            Database *db = m_pRecord->GetDatabase();
            const QString viscUnit = ViscUnit();
            CItemSet items(db);
            items.Open();
            for (int row = 0; row < GetRows(); ++row) {
                // A row whose item is no longer in the table keeps its old range.
                if (RowKindOf(row) == kItemRow && items.FindByName(GetCellText(row, 0))) {
                    const QString range = male ? items.m_MaleNormal : items.m_FemaleNormal;
                    SetCellText(row, 2, WithUnit(range, items.m_Unit));
                    SetCellText(row, kRangeCol, range);
                } else if (RowKindOf(row) == kViscRow) {
                    const QString range = ShearRateRange(db, GetCellText(row, 0), male);
                    SetCellText(row, 2, range.isEmpty() ? QString() : WithUnit(range, viscUnit));
                    SetCellText(row, kRangeCol, range);
                }
            }
        } catch (const DaoException &e) {
            qCDebug(lcRecordViews) << "ranges not reloaded:" << e.message();
        }
    }
    viewport()->update();
}

// ---- drawing and widths ------------------------------------------------------------

void CGroupView::OnDrawCell(QPainter *painter, int row, int col, const QRect &inner, unsigned state)
{
    painter->setPen(Qt::black);
    if (RowKindOf(row) == kClassRow)
        painter->fillRect(inner, kClassFace);
    const int comparison = col == 1 ? ComparisonOf(row) : 0;
    if (comparison != 0)
        painter->setPen(m_colours.of(comparison));
    // Comes after the class background, which would otherwise cover the text, and before the mark,
    // which has to lie on top.
    CCustomStringView::OnDrawCell(painter, row, col, inner, state);
    if (comparison != 0) {
        painter->setFont(m_cellFont);
        // The mark stays 2 pixels off the right edge; ContentWidth reserves its width and those 2
        // pixels.
        painter->drawText(inner.adjusted(0, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                          comparison > 0 ? QStringLiteral("↑") : QStringLiteral("↓"));
    }
}

bool CGroupView::DrawsAsHeader(int row, int) const
{
    const int kind = RowKindOf(row);
    return kind == kClassRow || kind == kViscHeaderRow;
}

void CGroupView::OnColWidthChange(int col, int width)
{
    CCustomStringView::OnColWidthChange(col, width);
    if (m_loadingWidths)
        return;
    // The section carries the name of the first class, so grids led by different classes keep
    // separate widths.
    CSettingsStore store(CSettingsStore::kWorkstation);
    store.WriteProfileInt(WidthSection(), QString::number(col), width);
}

int CGroupView::ContentWidth(int col) const
{
    // The text starts 3 pixels into the cell, inside its 1-pixel border; the value column
    // also holds the mark at its right.
    const QFontMetrics metrics(m_cellFont);
    // The fixed part is 11 pixels: a text 140 pixels wide in column 0 asks for 151, while one of
    // 60 asks for 71 and the default width of 120 wins.
    const int room = 3 + 2 + 6 + (col == 1 ? metrics.horizontalAdvance(QStringLiteral("↑")) + 2 : 0);
    int width = m_nDefColWidth;
    for (int row = 0; row < GetRows(); ++row)
        width = std::max(width, metrics.horizontalAdvance(GetCellText(row, col)) + room);
    return width;
}

void CGroupView::mousePressEvent(QMouseEvent *event)
{
    int row = -1;
    int col = -1;
    // The focus is compared before the base class can move it, so only a click on the cell that
    // already had it opens the editor here.
    if (event->button() == Qt::LeftButton && HitTest(event->position().toPoint(), row, col) == HitCell
        && row == m_focus.row && col == m_focus.col) {
        EditCell(row, col);
        return;
    }
    CCustomStringView::mousePressEvent(event);
}

void CGroupView::showEvent(QShowEvent *event)
{
    CCustomStringView::showEvent(event);
    BeginEdit();
}

// ---- editing -----------------------------------------------------------------------

QWidget *CGroupView::CreateEdit(int row, int col, QRect &rect, unsigned id)
{
    const int kind = RowKindOf(row);
    // Only the value column of item and viscosity rows can be edited; a null result means the cell
    // gets no editor.
    if (col != 1 || kind == kClassRow || kind == kViscHeaderRow)
        return nullptr;
    // A measured shear rate is not an item, so there is no edit type to look up and the plain
    // editor serves.
    if (kind == kViscRow)
        return CCustomStringView::CreateEdit(row, col, rect, id);
    const QString name = GetCellText(row, 0);
    // The serial number and the date are not edited here, nor the login names while PromptLog is
    // on. SaveAtRecord refuses the first two again.
    if ((RecordViews::PromptLog() && RecordViews::IsLoginName(name)) || name == QStringLiteral("序号")
        || name == QStringLiteral("日期"))
        return nullptr;
    try {
        Database *db = m_pRecord ? m_pRecord->GetDatabase() : nullptr;
        CItemSet items(db);
        items.Open();
        if (!items.FindByName(name))
            return nullptr;
        QWidget *editor = ItemEditors::NewEditor(viewport(), items, GetCellText(row, col), rect, 0,
                                                 QDate::currentDate(), db);
        // Items for which ItemEditors has no special control fall back to the plain text editor.
        if (!editor)
            editor = CCustomStringView::CreateEdit(row, col, rect, id);
        RecordViews::LimitInput(editor, RecordViews::TextColumnSize(name, db));
        return editor;
    } catch (const DaoException &e) {
        qCDebug(lcRecordViews) << "no editor for" << name << e.message();
        return nullptr;
    }
}

bool CGroupView::OnSave(int row, int col, QString &text)
{
    // The result list may have moved the shared recordset to another record since the
    // grid was filled: the edit goes into its own record, and the recordset goes back.
    std::optional<Recordset::Bookmark> back;
    if (m_bookmark && m_pRecord && m_pRecord->IsOpen()) {
        std::optional<Recordset::Bookmark> now;
        try {
            if (IsRecordUsable())
                now = m_pRecord->GetBookmark();
        } catch (const DaoException &) {
        }
        // With the grid filled on record A and the list now on B, the recordset moves to A, saves,
        // and goes back to B. When it had no current record, there is nothing to return to and it
        // stays on A.
        if (now != m_bookmark) {
            try {
                m_pRecord->SetBookmark(*m_bookmark);
            } catch (const DaoException &e) {
                qCDebug(lcRecordViews) << "not saved, the record is gone:" << e.message();
                // Nothing has been written yet, so giving up here leaves the current record
                // untouched.
                return false;
            }
            back = now;
        }
    }
    const bool saved = SaveAtRecord(row, col, text);
    if (back) {
        // A failed return does not change the outcome: the edit itself is already decided.
        try {
            m_pRecord->SetBookmark(*back);
        } catch (const DaoException &) {
        }
    }
    return saved;
}

bool CGroupView::SaveAtRecord(int row, int col, QString &text)
{
    const int kind = RowKindOf(row);
    const QString name = GetCellText(row, 0);
    if (!IsRecordUsable() || col != 1 || kind == kClassRow || kind == kViscHeaderRow
        || (kind == kItemRow && (name == QStringLiteral("序号") || name == QStringLiteral("日期"))))
        return false;
    try {
        return kind == kViscRow ? SaveViscRow(row, text) : SaveItemRow(row, text);
    } catch (const DaoException &e) {
        qCDebug(lcRecordViews) << "not saved:" << name << e.message();
        // An exception between Edit and Update leaves the recordset in edit mode; the pending
        // change is dropped so that it cannot slip into a later save.
        if (m_pRecord->GetEditMode() != Recordset::dbEditNone)
            m_pRecord->CancelUpdate();
        // The cell goes back to the stored value. If even that cannot be read, the text stays as
        // it is.
        if (kind == kItemRow) {
            try {
                text = m_pRecord->GetFieldText(name);
            } catch (const DaoException &) {
            }
        }
        return false;
    }
}

bool CGroupView::SaveViscRow(int row, QString &text)
{
    CViscSet visc(m_pRecord->GetDatabase());
    visc.OpenForTest(m_pRecord->GetFieldInt(QStringLiteral("TestDataID")));
    // The row may have been deleted since the fill; the edit is then cancelled and no new row is
    // made.
    if (!visc.FindFirst(QStringLiteral("[ViscID] = ?"), {DaoValue(int(GetCellData(row, 1)))})) {
        OnCancel();
        return false;
    }
    // Only the leading number counts, so a typed unit does no harm; a value that is not finite is
    // stored as 0.
    float value = float(NumberText::parsePrefix(text.trimmed()));
    if (!std::isfinite(value))
        value = 0.0f;
    visc.Edit();
    visc.m_Visc = value;
    visc.Update();
    text = VariantToText(DaoValue(value));
    SetComparison(row, text);
    // Must follow Update, since the indices are worked out from the stored values; ReloadValues
    // then brings the new results into the grid.
    m_pRecord->ComputeDerivedIndices();
    ReloadValues();
    return true;
}

bool CGroupView::SaveItemRow(int row, QString &text)
{
    const QString name = GetCellText(row, 0);
    CItemSet items(m_pRecord->GetDatabase());
    items.Open();
    if (!items.FindByName(name)) {
        OnCancel();
        return false;
    }
    bool sexChanged = false;
    DaoValue value;
    // The editor decides first: nothing changed, a ready value such as a picked sex, or plain text
    // that is interpreted below.
    const ItemEditors::Stored picked = ItemEditors::StoredValue(GetEditWnd(), items, text, value);
    if (picked == ItemEditors::Stored::Unchanged)
        return false;   // the cell keeps the stored value
    if (picked == ItemEditors::Stored::Value) {
        if (items.m_EditType == QStringLiteral("ET_SEX")) {
            // Choosing the sex already stored writes nothing and spares the reload of the ranges.
            if ((value.toInt64() != 0) == IsMale(*m_pRecord)) {
                OnCancel();
                return false;
            }
            sexChanged = true;
        }
    } else {
        // A zero means "not measured".
        text = ItemEditors::TrimRight(text);
        int used = 0;
        const double number = NumberText::parsePrefix(text, &used);
        // "0" and "0.0" leave the value unset, as does an empty text, while "0.5" and words
        // without a leading number are stored as typed.
        if (!text.isEmpty() && !(used > 0 && number == 0.0))
            value = DaoValue(text);
    }
    // Checked before Edit, so a text too long for its column leaves no pending change to cancel.
    if (value.isText() && !RecordViews::TextFits(name, value.text(), m_pRecord->GetDatabase())) {
        text = m_pRecord->GetFieldText(name);
        return false;
    }
    m_pRecord->Edit();
    m_pRecord->SetFieldValue(name, value);
    m_pRecord->Update();
    // Read back so that the cell and its comparison use the text as the record holds it.
    text = m_pRecord->GetFieldText(name);
    SetComparison(row, text);
    if (sexChanged) {
        // The marks follow the ranges of the new sex at once.
        ReloadRanges();
        // Has to come second: the comparisons are computed here from the range texts just
        // replaced.
        ReloadValues();
    } else if (name == QStringLiteral("血沉") || name == QStringLiteral("压积") || name == QStringLiteral("血浆粘度")
               || name == kVisc) {
        m_pRecord->ComputeDerivedIndices();
        ReloadValues();
    }
    return true;
}

// ---- commands ----------------------------------------------------------------------

bool CGroupView::OnCommand(int id)
{
    if (id != ID_FILE_PRINT)
        return false;
    if (!HasNoCurrentRecord(m_pRecord)) {
        if (IScreenHost *host = ScreenHost::Get())
            host->PrintRecords(m_pRecord, true);
    }
    // The print command counts as handled even when there was no record to print.
    return true;
}

bool CGroupView::OnUpdateCommand(int id, CommandState &state)
{
    if (id != ID_FILE_PRINT)
        return false;
    // The same test as in OnCommand, so the command is offered only when it would have a record to
    // print.
    state.enabled = !HasNoCurrentRecord(m_pRecord);
    return true;
}
