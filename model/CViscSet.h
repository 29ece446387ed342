#pragma once

#include "model/CHemraRecordset.h"

// Table Visc of Data.mdb: the whole-blood viscosity (mPa·s) of one record at one
// reference shear rate. Its updates announce the parent record.
class CViscSet : public CHemraRecordset
{
public:
    explicit CViscSet(Database *db = nullptr);

    QString GetDefaultSQL() const override { return QStringLiteral("[Visc]"); }

    // Opens the rows of one record by ascending shear rate.
    void OpenForTest(int testDataId);

    qint32 m_ViscID = 0;
    qint32 m_TestDataID = 0;
    float m_ShearRate = 0.0f;
    float m_Visc = 0.0f;
};
