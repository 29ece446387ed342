/*
 * Finds the mean and standard deviation for one control item and batch. A stored row marked as
 * specified wins; otherwise both are computed from the stored results.
 * LookupStatisticByBatchAndCode turns a batch number and an item code into ids and passes them to
 * LookupStatistic, while EditOrAdd prepares the stored row for writing. All of these reopen this
 * set through OpenFor, which replaces whatever row was current.
 */
#include "model/CQCStatisticSet.h"

#include "model/CQCItemSet.h"
#include "model/CQCReagentSet.h"
#include "model/QcDatabase.h"
#include "platform/DaoValue.h"
#include "platform/DaoException.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcQc, "hemra.qc")

namespace {
// The batch comes first and the item second, the reverse of the methods' arguments; the values
// bound to it must keep this order.
const QString kBatchAndItem = QStringLiteral("[ReagentID] = ? AND [ItemID] = ?");
} // namespace

CQCStatisticSet::CQCStatisticSet(Database *db) : Recordset(QcDatabase::Or(db))
{
    BindField(QStringLiteral("ID"), &m_ID);
    BindField(QStringLiteral("ReagentID"), &m_ReagentID);
    BindField(QStringLiteral("ItemID"), &m_ItemID);
    BindField(QStringLiteral("Average"), &m_Average);
    BindField(QStringLiteral("SD"), &m_SD);
    BindField(QStringLiteral("Specify"), &m_Specify);
}

void CQCStatisticSet::SetAllFields()
{
    SetFieldValue(QStringLiteral("ReagentID"), DaoValue(m_ReagentID));
    SetFieldValue(QStringLiteral("ItemID"), DaoValue(m_ItemID));
    SetFieldValue(QStringLiteral("Average"), DaoValue(m_Average));
    SetFieldValue(QStringLiteral("SD"), DaoValue(m_SD));
    SetFieldValue(QStringLiteral("Specify"), DaoValue(m_Specify));
}

void CQCStatisticSet::OpenFor(qint32 itemId, qint32 batchId)
{
    // An open set is closed first so that the new filter takes effect in a fresh query.
    if (IsOpen())
        Close();
    SetFilter(kBatchAndItem, {int(batchId), int(itemId)});
    Open();
}

void CQCStatisticSet::EditOrAdd(qint32 itemId, qint32 batchId)
{
    OpenFor(itemId, batchId);
    // No row for this pair yet: one is started and given its two keys. In both branches the caller
    // still has to fill in the values and call Update.
    if (IsEOF()) {
        AddNew();
        m_ReagentID = batchId;
        m_ItemID = itemId;
    } else {
        Edit();
    }
}

bool CQCStatisticSet::LookupStatistic(qint32 itemId, qint32 batchId)
{
    try {
        OpenFor(itemId, batchId);
        // The end test comes first because without a row m_Specify describes no stored statistic.
        // A row that is not specified falls through to the computed values.
        if (!IsEOF() && m_Specify)
            return true;
        Recordset result(GetDatabase());
        result.Open(dbOpenSnapshot,
                    QStringLiteral("SELECT AVG([Value]) AS av, StDev([Value]) AS sd, COUNT(*) AS cnt FROM [Data] WHERE ")
                        + kBatchAndItem,
                    {int(batchId), int(itemId)});
        // An aggregate query without grouping returns a row even when nothing matches, so the
        // count, not the end test, shows that there are no results.
        if (result.IsEOF() || result.GetFieldValue(QStringLiteral("cnt")).toInt64() == 0)
            return false;
        // A single result has no SD: Null reads as 0.
        m_Specify = false;
        // The computed figures go into the members only; the stored row is not changed.
        m_Average = result.GetFieldValue(QStringLiteral("av")).toFloat();
        m_SD = result.GetFieldValue(QStringLiteral("sd")).toFloat();
        return true;
    } catch (const DaoException &e) {
        qCDebug(lcQc) << "no statistic:" << e.message();
        return false;
    }
}

bool CQCStatisticSet::LookupStatisticByBatchAndCode(const QString &code, const QString &batchNo)
{
    try {
        CQCReagentSet batch(GetDatabase());
        batch.SetFilter(QStringLiteral("[BatchNo] = ?"), {batchNo});
        // Batch numbers may repeat; sorting by ID makes the lowest one the batch used every time.
        batch.SetSort(QStringLiteral("[ID]"));
        batch.Open();
        if (batch.IsEOF())
            return false;
        CQCItemSet item(GetDatabase());
        item.SetFilter(QStringLiteral("[Code] = ?"), {code});
        item.Open();
        if (item.IsEOF())
            return false;
        return LookupStatistic(item.m_ID, batch.m_ID);
    } catch (const DaoException &e) {
        // An unknown batch, an unknown code and a database failure all give false; only the
        // failure leaves a log line.
        qCDebug(lcQc) << "no statistic:" << e.message();
        return false;
    }
}
