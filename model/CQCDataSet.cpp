/*
 * Binds one stored control result to members and writes them back explicitly through SetAllFields,
 * which is called between starting an add or edit and its update.
 */
#include "model/CQCDataSet.h"

#include "model/QcDatabase.h"
#include "platform/DaoValue.h"

// The date starts at a valid day zero in UTC rather than as an invalid QDateTime.
CQCDataSet::CQCDataSet(Database *db)
    : Recordset(QcDatabase::Or(db)), m_Date(DaoValue::zeroDay().startOfDay(Qt::UTC))
{
    BindField(QStringLiteral("ID"), &m_ID);
    BindField(QStringLiteral("ItemID"), &m_ItemID);
    BindField(QStringLiteral("ReagentID"), &m_ReagentID);
    BindField(QStringLiteral("Date"), &m_Date);
    BindField(QStringLiteral("Value"), &m_Value);
}

void CQCDataSet::SetAllFields()
{
    SetFieldValue(QStringLiteral("ItemID"), DaoValue(m_ItemID));
    SetFieldValue(QStringLiteral("ReagentID"), DaoValue(m_ReagentID));
    SetFieldValue(QStringLiteral("Date"), DaoValue(m_Date));
    SetFieldValue(QStringLiteral("Value"), DaoValue(m_Value));
}
