/*
 * Ties four table columns to the members of the set and sorts the rows by shear rate.
 */
#include "model/CShearRateSet.h"

CShearRateSet::CShearRateSet(Database *db) : CHemraRecordset(db)
{
    BindField(QStringLiteral("ShearRateID"), &m_ShearRateID);
    BindField(QStringLiteral("ShearRate"), &m_ShearRate);
    BindField(QStringLiteral("MaleNormal"), &m_MaleNormal);
    BindField(QStringLiteral("FemaleNormal"), &m_FemaleNormal);
    SetSort(QStringLiteral("ShearRate"));
}
