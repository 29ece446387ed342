#pragma once

#include "model/CHemraRecordset.h"

// Table ShearRate of Data.mdb: the reference shear rates (1/s) at which whole-blood
// viscosity is reported, with their normal ranges; by shear rate.
class CShearRateSet : public CHemraRecordset
{
public:
    explicit CShearRateSet(Database *db = nullptr);

    QString GetDefaultSQL() const override { return QStringLiteral("[ShearRate]"); }

    qint32 m_ShearRateID = 0;
    float m_ShearRate = 0.0f;
    QString m_MaleNormal;
    QString m_FemaleNormal;
};
