/*
 * Moves one item's value between the grid's record and its line, in both directions. Loading reads
 * the field, compares it with the normal range for the record's sex and shows it with the unit; a
 * committed edit is checked, converted and written, then compared again. The range flag left by
 * the last comparison decides the text colour that data() returns. A refused or failed store
 * reloads the line when there is a record to edit, so the typed text does not stay on display.
 */
#include "screens/CGridItem.h"

#include "model/CHemraRecordset.h"
#include "model/CItemSet.h"
#include "model/NormalRange.h"
#include "platform/DaoException.h"
#include "platform/NumberText.h"
#include "screens/CEditGrid.h"
#include "screens/RecordViewHelpers.h"
#include "widgets/CPropertyGrid.h"

#include <cmath>

CGridItem::CGridItem(CEditGrid &grid, const QString &name, const QString &value)
    : QTreeWidgetItem(QStringList{name, value}), m_grid(grid)
{
    SetReadOnly(false);
    LookUpItem();
}

// The unnamed bool only selects this overload. Skipping the lookup leaves the unit empty and the
// length limit at 0.
CGridItem::CGridItem(CEditGrid &grid, const QString &name, bool)
    : QTreeWidgetItem(QStringList{name}), m_grid(grid)
{
    SetReadOnly(true);
}

// An unknown name or a database error is not fatal: fields not yet assigned keep their defaults,
// giving a line without unit, options or length limit.
void CGridItem::LookUpItem()
{
    try {
        CItemSet items;
        items.Open();
        if (!items.FindByName(Name()))
            return;
        unit = items.m_Unit;
        m_editType = items.m_EditType;
        m_mru = items.m_MRU;
        m_size = RecordViews::TextColumnSize(Name());
    } catch (const DaoException &e) {
        qCDebug(lcRecordViews) << "item" << Name() << "lookup failed:" << e.message();
    }
}

QStringList &CGridItem::Options() const
{
    if (m_options)
        return *m_options;
    // The list is created before the queries run, so a failed read leaves it cached as it stands
    // and is not repeated each time the view asks.
    m_options.emplace();
    try {
        if (m_editType == QStringLiteral("ET_COMBODROPDOWN")) {
            *m_options = RecordViews::LibraryNames(Name());
            // Remembered entries and the distinct stored values serve as a fallback when the
            // library has no names for the item; AppendNew puts the remembered ones first.
            if (m_options->isEmpty()) {
                *m_options = RecordViews::MruLines(m_mru);
                RecordViews::AppendNew(*m_options, RecordViews::DistinctValueTexts(Name()));
            }
        } else if (m_editType == QStringLiteral("ET_SEX")) {
            *m_options = {QStringLiteral("女"), QStringLiteral("男")};
        }
    } catch (const DaoException &e) {
        qCDebug(lcRecordViews) << "options of" << Name() << "not read:" << e.message();
    }
    return *m_options;
}

QString CGridItem::Value() const
{
    return text(CPropertyGrid::kValueColumn);
}

CHemraRecordset *CGridItem::GetRecord() const
{
    CHemraRecordset *record = m_grid.GetRecord();
    return RecordViews::IsUsable(record) ? record : nullptr;
}

void CGridItem::SetReadOnly(bool readOnly)
{
    CPropertyGrid::SetEditable(this, !readOnly);
}

void CGridItem::SetValue(const QString &value)
{
    m_grid.SetValue(this, value);
}

QString CGridItem::WithUnit(const QString &value) const
{
    // "5.2" with unit "g/L" becomes "5.2 g/L"; an empty value stays empty, so a unit never stands
    // alone.
    return value.isEmpty() || unit.isEmpty() ? value : value + u' ' + unit;
}

void CGridItem::ShowValue(const QString &value)
{
    SetValue(WithUnit(value));
}

void CGridItem::AddOption(const QString &option)
{
    RecordViews::AppendNew(Options(), {option});
}

// Options, length limit and range colour are answered on request and not stored in the item, so
// they follow the current state. Without a valid range colour the base class answers.
QVariant CGridItem::data(int column, int role) const
{
    if (column == CPropertyGrid::kValueColumn && role == CPropertyGrid::kOptionsRole)
        return Options();
    if (column == CPropertyGrid::kValueColumn && role == CPropertyGrid::kMaxLengthRole)
        return m_size;
    if (column == CPropertyGrid::kValueColumn && role == Qt::ForegroundRole) {
        QColor colour;
        if (PrepareValueColor(colour) == 0 && colour.isValid())
            return colour;
    }
    return QTreeWidgetItem::data(column, role);
}

int CGridItem::PrepareValueColor(QColor &colour) const
{
    // Flag 0 leaves the colour invalid, which makes data() fall back to the default.
    if (rangeFlag != 0)
        colour = m_grid.Colours().of(rangeFlag);
    return 0;
}

bool CGridItem::OnUpdateValue(const QString &text)
{
    return StoreToRecord(text);
}

QString CGridItem::FieldText() const
{
    CHemraRecordset *record = GetRecord();
    return record ? record->GetFieldText(Name()) : QString();
}

// Without a usable record, or after a database error, the line ends up empty and with flag 0, so
// no colour of an earlier record remains.
void CGridItem::LoadFromRecord()
{
    rangeFlag = 0;
    QString value;
    try {
        if (GetRecord()) {
            value = FieldText();
            CheckNormalRange(value);
        }
    } catch (const DaoException &e) {
        qCDebug(lcRecordViews) << "cannot load" << Name() << e.message();
        value.clear();
    }
    ShowValue(value);
}

// Needs a usable record, since it is dereferenced unchecked; CheckNormalRange tests for one first.
// Any nonzero "性别" selects the male range.
int CGridItem::CompareForSex(const QString &male, const QString &female, const QString &text) const
{
    CHemraRecordset *record = GetRecord();
    const bool isMale = record->GetFieldInt(QStringLiteral("性别")) != 0;
    return CompareWithRange(isMale ? male : female, text);
}

void CGridItem::CheckNormalRange(const QString &text)
{
    rangeFlag = 0;
    if (!GetRecord())
        return;
    // The Items row is read at each check, so a changed range takes effect at the next load or
    // store.
    CItemSet items;
    items.Open();
    if (items.FindByName(Name()))
        rangeFlag = CompareForSex(items.m_MaleNormal, items.m_FemaleNormal, text);
}

CHemraRecordset *CGridItem::RecordForEdit()
{
    if (CHemraRecordset *record = GetRecord())
        return record;
    return m_grid.CreateRecord();
}

bool CGridItem::StoreToRecord(const QString &typed)
{
    rangeFlag = 0;
    // Refused before a record is made for the edit.
    if (m_size > 0 && !RecordViews::TextFits(Name(), typed)) {
        LoadFromRecord();
        return false;
    }
    // May create a record, so a refused edit must have returned before this when the length alone
    // rules it out.
    CHemraRecordset *record = RecordForEdit();
    if (!record)
        return false;
    const QString name = Name();
    QString text = typed;
    try {
        // Every record editor stores an emptied value as Null.
        if (!text.isEmpty() && record->IsNumericField(name)) {
            int end = 0;
            const float number = float(NumberText::parsePrefix(text, &end));
            // Refuses text with no leading number, and numbers too large for a float: 1e39 becomes
            // infinite here.
            if (end == 0 || !std::isfinite(number)) {
                LoadFromRecord();
                return false;
            }
            // Six significant digits hide the float's rounding error: 5.20 is held as about
            // 5.1999998 and stored as "5.2".
            text = NumberText::format("%g", double(number));
        } else if (!text.isEmpty()) {
            text = RecordViews::LibraryNameOfCode(name, text);
            // Checked a second time because the library lookup may have replaced a short code with
            // a longer name.
            if (!RecordViews::TextFits(name, text, record->GetDatabase())) {
                LoadFromRecord();
                return false;
            }
        }
        record->Edit();
        if (text.isEmpty())
            record->SetFieldValueNull(name);
        else
            record->SetFieldValue(name, DaoValue(text));
        record->Update();
        CheckNormalRange(text);
        // The field is read back, so the new option has the form the line displays and not the
        // typed one.
        if (const QString shown = WithUnit(record->GetFieldText(name)); !shown.isEmpty())
            AddOption(shown);
    } catch (const DaoException &e) {
        qCDebug(lcRecordViews) << "cannot store" << name << e.message();
        // The error may come before Edit or after Update, when no edit is open to cancel.
        if (record->GetEditMode() != Recordset::dbEditNone)
            record->CancelUpdate();
        LoadFromRecord();
        return false;
    }
    return true;
}

// takeChild detaches the child without deleting it, so each one is deleted here. Taking index 0
// until none is left avoids skipping items as the rest move up.
void CGridItem::RemoveSubItems()
{
    setExpanded(false);
    while (childCount() > 0)
        delete takeChild(0);
}
