/*
 * Binds a control batch to members and writes them back on request; SetAllFields belongs between
 * the start of an add or edit and its update.
 */
#include "model/CQCReagentSet.h"

#include "model/QcDatabase.h"
#include "platform/DaoValue.h"

CQCReagentSet::CQCReagentSet(Database *db)
    : Recordset(QcDatabase::Or(db)), m_Date(DaoValue::zeroDay().startOfDay(Qt::UTC))
{
    BindField(QStringLiteral("ID"), &m_ID);
    BindField(QStringLiteral("BatchNo"), &m_BatchNo);
    BindField(QStringLiteral("Date"), &m_Date);
    BindField(QStringLiteral("Type"), &m_Type);
}

void CQCReagentSet::SetAllFields()
{
    // The ID is left out, so an edit keeps the row's identity.
    SetFieldValue(QStringLiteral("BatchNo"), DaoValue(m_BatchNo));
    SetFieldValue(QStringLiteral("Date"), DaoValue(m_Date));
    SetFieldValue(QStringLiteral("Type"), DaoValue(m_Type));
}
