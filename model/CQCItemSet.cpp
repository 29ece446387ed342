/*
 * Binds the control item table's columns to members, falling back to the shared quality-control
 * database when none is given.
 */
#include "model/CQCItemSet.h"

#include "model/QcDatabase.h"

CQCItemSet::CQCItemSet(Database *db) : Recordset(QcDatabase::Or(db))
{
    BindField(QStringLiteral("ID"), &m_ID);
    BindField(QStringLiteral("Name"), &m_Name);
    BindField(QStringLiteral("Code"), &m_Code);
    BindField(QStringLiteral("Type"), &m_Type);
}
