#pragma once

#include "platform/Recordset.h"

#include <QDateTime>

// Table Data of QC.mdb: one stored control result, the day of its run (time 0:00) and
// the viscosity in mPa·s.
class CQCDataSet : public Recordset
{
public:
    // db null: the application's QC.mdb.
    explicit CQCDataSet(Database *db = nullptr);

    // Puts every member but the ID into the add or edit in progress: a member still at
    // its reset value would otherwise stay unwritten (Null) in an added row.
    void SetAllFields();

    QString GetDefaultSQL() const override { return QStringLiteral("[Data]"); }

    qint32 m_ID = 0;
    qint32 m_ItemID = 0;
    qint32 m_ReagentID = 0;
    QDateTime m_Date;
    float m_Value = 0.0f;
};
