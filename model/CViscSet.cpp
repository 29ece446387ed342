/*
 * Binds the table's columns and opens the set on one record's rows; the filter and sort must be
 * set before Open to apply.
 */
#include "model/CViscSet.h"

CViscSet::CViscSet(Database *db) : CHemraRecordset(db)
{
    BindField(QStringLiteral("ViscID"), &m_ViscID);
    BindField(QStringLiteral("TestDataID"), &m_TestDataID);
    BindField(QStringLiteral("ShearRate"), &m_ShearRate);
    BindField(QStringLiteral("Visc"), &m_Visc);
}

void CViscSet::OpenForTest(int testDataId)
{
    SetFilter(QStringLiteral("[TestDataID] = ?"), {DaoValue(testDataId)});
    SetSort(QStringLiteral("ShearRate ASC"));
    Open();
}
