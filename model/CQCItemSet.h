#pragma once

#include "platform/Recordset.h"

// Table Item of QC.mdb: the control items, found by their fixed codes ("ViscLow",
// "ViscMiddle", "ViscHigh", "Plasma"). Read only: the installation delivers its rows.
class CQCItemSet : public Recordset
{
public:
    // db null: the application's QC.mdb.
    explicit CQCItemSet(Database *db = nullptr);

    QString GetDefaultSQL() const override { return QStringLiteral("[Item]"); }

    qint32 m_ID = 0;
    QString m_Name;
    QString m_Code;
    qint32 m_Type = 1;   // 0 whole-blood control, 1 plasma control
};
