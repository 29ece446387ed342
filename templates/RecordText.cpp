/*
 * Answers what record-bound objects need while drawing: whether there is a usable row, which sex's
 * normal range applies, how a value is marked against it, and which viscosity row to show. Shear
 * rate and viscosity rows are found by stepping through their recordsets from the first row.
 */
#include "templates/RecordText.h"

#include "model/CHemraRecordset.h"
#include "model/CItemSet.h"
#include "model/CShearRateSet.h"
#include "model/CViscSet.h"
#include "model/NormalRange.h"
#include "platform/DaoException.h"

namespace RecordText {

bool IsUsable(const CHemraRecordset *record)
{
    return record && record->IsOpen() && !(record->IsBOF() && record->IsEOF());
}

bool IsMale(const CHemraRecordset &record)
{
    return record.GetFieldInt(QStringLiteral("性别")) != 0;
}

QString Marked(const QString &value, const QString &range)
{
    switch (CompareWithRange(range, value)) {
    case 1: return value + QStringLiteral("↑");
    case -1: return value + QStringLiteral("↓");
    default: return value + QStringLiteral("  ");
    }
}

// The first matching row wins; when none matches, range is left untouched.
bool FindShearRateRange(Database *db, float rate, bool male, QString *range)
{
    // The rate as it would be printed with two decimals, compared with the stored float,
    // so a rate of 2.2 finds its row.
    const float wanted = float(QString::asprintf("%.2f", double(rate)).toDouble());
    CShearRateSet rates(db);
    rates.Open();
    for (; !rates.IsEOF(); rates.MoveNext()) {
        if (rates.m_ShearRate == wanted) {
            *range = male ? rates.m_MaleNormal : rates.m_FemaleNormal;
            return true;
        }
    }
    return false;
}

// False also covers an unusable record and a failed read, so it does not by itself mean female.
bool IsMaleOrFemale(const PTDrawContext &context)
{
    if (!IsUsable(context.record))
        return false;
    try {
        return IsMale(*context.record);
    } catch (const DaoException &) {
        return false;
    }
}

Database *DatabaseOf(const PTDrawContext &context)
{
    return context.record ? context.record->GetDatabase() : nullptr;
}

QString RangeFor(const CItemSet &items, bool male)
{
    return male ? items.m_MaleNormal : items.m_FemaleNormal;
}

// n counts from 1: 3 moves twice, 1 or less stays on the first row. With fewer than n rows the set
// is left at its end, so test IsEOF before reading.
void OpenViscRow(CViscSet &visc, const CHemraRecordset &record, int n)
{
    visc.OpenForTest(record.GetFieldInt(QStringLiteral("TestDataID")));
    for (int i = 1; i < n && !visc.IsEOF(); ++i)
        visc.MoveNext();
}

} // namespace RecordText
