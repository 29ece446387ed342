/*
 * Lists viscosities by shear rate as child lines of one group and writes an edited value back to
 * its row. The group builds its children from the record's rows, or from the reference rates when
 * there is no record. Each child then works alone: it finds its row again by test id and rate, so
 * no open recordset is kept between calls. A store also recomputes the grid's indices and checks
 * the new value against the reference range.
 */
#include "screens/CGridItemVisc.h"

#include "model/CHemraRecordset.h"
#include "model/CShearRateSet.h"
#include "model/CViscSet.h"
#include "model/NormalRange.h"
#include "platform/DaoException.h"
#include "platform/NumberText.h"
#include "screens/CEditGrid.h"
#include "screens/RecordViewHelpers.h"
#include "widgets/CPropertyGrid.h"

#include <cmath>

CGridItemVisc::CGridItemVisc(CEditGrid &grid, const QString &name) : CGridItem(grid, name, true) {}

void CGridItemVisc::LoadFromRecord()
{
    // The old lines go first, since AddViscSubItems only appends and a second load would list each
    // rate twice.
    RemoveSubItems();
    AddViscSubItems();
}

void CGridItemVisc::AddViscSubItems()
{
    auto *header = new QTreeWidgetItem(QStringList{QStringLiteral("切变率(1/s)"), QStringLiteral("粘度(mPa.s)")});
    CPropertyGrid::SetEditable(header, false);
    addChild(header);
    try {
        CHemraRecordset *record = GetRecord();
        if (!record) {
            CShearRateSet rates;
            rates.Open();
            for (; !rates.IsEOF(); rates.MoveNext())
                addChild(new CGridItemViscItem(Grid(), rates.m_ShearRate));
        } else {
            CViscSet visc(record->GetDatabase());
            visc.OpenForTest(record->GetFieldInt(QStringLiteral("TestDataID")));
            for (; !visc.IsEOF(); visc.MoveNext()) {
                auto *line = new CGridItemViscItem(Grid(), visc.m_ShearRate);
                addChild(line);
                // The line opens a set of its own here, so the position of the loop's set is not
                // disturbed.
                line->LoadFromRecord();
            }
        }
    } catch (const DaoException &e) {
        // Lines added before the failure stay, and the group is still expanded.
        qCDebug(lcRecordViews) << "cannot list the shear rates" << e.message();
    }
    setExpanded(true);
}

// The rate is kept as a float next to its name, because rows are matched by exact equality and
// "%g" shortens to six significant digits: 1.2345678 is named "1.23457".
CGridItemViscItem::CGridItemViscItem(CEditGrid &grid, float shearRate)
    : CGridItem(grid, NumberText::format("%g", double(shearRate))), m_shearRate(shearRate)
{
}

namespace {

// The Visc row of the record at the rate (compared as the floats both tables hold), or
// false with the set past its end.
bool FindViscRow(CViscSet &visc, int testDataId, float rate)
{
    visc.OpenForTest(testDataId);
    for (; !visc.IsEOF(); visc.MoveNext()) {
        // On a match the set stays on this row, which lets the callers read or edit it directly.
        if (visc.m_ShearRate == rate)
            return true;
    }
    return false;
}

} // namespace

void CGridItemViscItem::LoadFromRecord()
{
    rangeFlag = 0;
    QString value;
    try {
        if (CHemraRecordset *record = GetRecord()) {
            CViscSet visc(record->GetDatabase());
            if (FindViscRow(visc, record->GetFieldInt(QStringLiteral("TestDataID")), m_shearRate)) {
                value = visc.GetFieldText(QStringLiteral("Visc"));
                CheckNormalRange(value);
            }
        }
    } catch (const DaoException &e) {
        qCDebug(lcRecordViews) << "cannot load the viscosity at" << Name() << e.message();
        value.clear();
    }
    SetValue(value);
}

void CGridItemViscItem::CheckNormalRange(const QString &text)
{
    // The flag is cleared first, so a rate without a reference row leaves the value unflagged.
    rangeFlag = 0;
    CHemraRecordset *record = GetRecord();
    if (!record)
        return;
    CShearRateSet rates(record->GetDatabase());
    rates.Open();
    for (; !rates.IsEOF(); rates.MoveNext()) {
        if (rates.m_ShearRate == m_shearRate) {
            rangeFlag = CompareForSex(rates.m_MaleNormal, rates.m_FemaleNormal, text);
            return;
        }
    }
}

bool CGridItemViscItem::StoreToRecord(const QString &text)
{
    rangeFlag = 0;
    CHemraRecordset *record = RecordForEdit();
    if (!record)
        return false;
    try {
        CViscSet visc(record->GetDatabase());
        if (!FindViscRow(visc, record->GetFieldInt(QStringLiteral("TestDataID")), m_shearRate))
            return false;
        float value = float(NumberText::parsePrefix(text));
        // A value that is not finite as a float is stored as 0.
        if (!std::isfinite(value))
            value = 0.0f;
        visc.Edit();
        visc.m_Visc = value;
        visc.Update();
        // Every reference rate may feed an index, and the indices read their own rates.
        Grid().RecomputeIndices();
        // The range is judged on the value as stored, not on the typed text, which may have more
        // after the number.
        CheckNormalRange(VariantToText(DaoValue(value)));
    } catch (const DaoException &e) {
        qCDebug(lcRecordViews) << "cannot store the viscosity at" << Name() << e.message();
        LoadFromRecord();
        return false;
    }
    return true;
}
