#pragma once

#include "platform/Recordset.h"

// Table Statistic of QC.mdb: per batch and item the target mean and SD. With Specify set
// they are the values to use; else they are computed from the batch's results whenever
// needed (LookupStatistic).
class CQCStatisticSet : public Recordset
{
public:
    // db null: the application's QC.mdb.
    explicit CQCStatisticSet(Database *db = nullptr);

    // Puts every member but the ID into the add or edit in progress: a member still at
    // its reset value would otherwise stay unwritten (Null) in an added row.
    void SetAllFields();

    QString GetDefaultSQL() const override { return QStringLiteral("[Statistic]"); }

    // The batch's target of the item: the specified row, or else the mean and sample SD
    // of its stored results (SD 0 for a single one) with Specify false; nothing is
    // written. False when there is neither, or when the database fails.
    bool LookupStatistic(qint32 itemId, qint32 batchId);
    // LookupStatistic for the item of that code and the first batch of that number,
    // whatever its type; false when either is unknown.
    bool LookupStatisticByBatchAndCode(const QString &code, const QString &batchNo);
    // Opens the set on the row of the batch and item (none may exist).
    void OpenFor(qint32 itemId, qint32 batchId);
    // Moves to the row of the batch and item, adding one when there is none; the set is
    // then in an edit (Edit or AddNew) that Update writes.
    void EditOrAdd(qint32 itemId, qint32 batchId);

    qint32 m_ID = 0;
    qint32 m_ReagentID = 0;
    qint32 m_ItemID = 0;
    float m_Average = 0.0f;
    float m_SD = 0.0f;
    bool m_Specify = false;
};
