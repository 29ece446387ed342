#pragma once

#include "platform/Recordset.h"

#include <QDateTime>

// Table Reagent of QC.mdb: the control batches. Two batches may share a batch number; the
// first one found is the one the run dialogs use.
class CQCReagentSet : public Recordset
{
public:
    // db null: the application's QC.mdb.
    explicit CQCReagentSet(Database *db = nullptr);

    // Puts every member but the ID into the add or edit in progress: a member still at
    // its reset value would otherwise stay unwritten (Null) in an added row.
    void SetAllFields();

    QString GetDefaultSQL() const override { return QStringLiteral("[Reagent]"); }

    qint32 m_ID = 0;
    QString m_BatchNo;
    QDateTime m_Date;    // DAO's day zero until set
    qint32 m_Type = 1;   // 0 whole-blood batch, 1 plasma batch
};
