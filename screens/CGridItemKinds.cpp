/*
 * Gives the grid lines their own load and store rules on top of CGridItem. Without a record,
 * loading falls back to the document's current hole or today's date. A store may write the record,
 * switch the grid to another record, or throw the text away and show the old value again.
 */
#include "screens/CGridItemKinds.h"

#include "document/CHemraDoc.h"
#include "model/CHemraRecordset.h"
#include "platform/DaoException.h"
#include "platform/NumberText.h"
#include "screens/CEditGrid.h"
#include "screens/IScreenHost.h"
#include "screens/RecordViewHelpers.h"

#include <QDate>
#include <QLocale>

void CGridItemID::LoadFromRecord()
{
    if (GetRecord()) {
        CGridItem::LoadFromRecord();
        return;
    }
    rangeFlag = 0;
    CHemraDoc *doc = Grid().Document();
    CHole *hole = doc ? doc->GetHole(doc->nCurrentHole) : nullptr;
    ShowValue(hole ? QString::number(hole->nSerial) : QString());
}

// Returns false on every path, because the typed number selects a record and is not itself a
// stored value.
bool CGridItemID::StoreToRecord(const QString &text)
{
    bool ok = false;
    const int serial = NumberText::leadingInt(text, &ok);
    CHemraDoc *doc = Grid().Document();
    CHole *hole = doc ? doc->GetHole(doc->nCurrentHole) : nullptr;
    if (!ok || !hole || serial == hole->nSerial) {
        LoadFromRecord();
        return false;
    }
    try {
        // Opened before the hole is touched, so a throw leaves nSerial alone: when 15 is typed
        // over 12 and the open fails, the hole keeps 12.
        std::unique_ptr<CHemraRecordset> record = ScreenHost::GetTestRecord(serial, QDate::currentDate(), false);
        hole->nSerial = serial;
        Grid().PostSetCurrentRecord(std::move(record));
    } catch (const DaoException &e) {
        qCDebug(lcRecordViews) << "cannot open record" << serial << e.message();
        LoadFromRecord();
    }
    return false;
}

void CGridItemDate::LoadFromRecord()
{
    SetReadOnly(true);
    if (GetRecord()) {
        CGridItem::LoadFromRecord();
        return;
    }
    rangeFlag = 0;
    ShowValue(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
}

bool CGridItemDate::StoreToRecord(const QString &)
{
    // Reloading replaces whatever text was entered.
    LoadFromRecord();
    return false;
}

bool CGridItemSex::StoreToRecord(const QString &text)
{
    rangeFlag = 0;
    CHemraRecordset *record = RecordForEdit();
    if (!record)
        return false;
    try {
        record->Edit();
        record->SetFieldValue(Name(), DaoValue(text.contains(QStringLiteral("男")) ? 1 : 0));
        record->Update();
    } catch (const DaoException &e) {
        qCDebug(lcRecordViews) << "cannot store the sex" << e.message();
        // Edit itself may have thrown, so the update is cancelled only while one is pending.
        if (record->GetEditMode() != Recordset::dbEditNone)
            record->CancelUpdate();
        LoadFromRecord();
        return false;
    }
    return true;
}

bool CGridItemTest::StoreToRecord(const QString &text)
{
    const bool stored = CGridItem::StoreToRecord(text);
    // A refused store changed nothing the indices could depend on, so they are left alone.
    if (stored)
        Grid().RecomputeIndices();
    return stored;
}
