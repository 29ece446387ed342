#pragma once

#include "plugins/nolbe/CNolbeApp.h"

// Pastri: every stored record copied into the table [patient] of the Yemba database, a
// SQLite file, one row a record found by its date and number in [recordnum]. Configured
// and run as Nolbe is.
namespace Pastri {

class CYembaSet : public Recordset
{
public:
    explicit CYembaSet(Database *db) : Recordset(db) {}
    QString GetDefaultSQL() const override { return QStringLiteral("[patient]"); }
};

// "yyyyMMdd" of the date followed by the number, at least three digits.
QString RecordKey(QDate day, int number);

class CPastriApp : public Nolbe::CNolbeApp
{
public:
    const char *GetDesc() const override { return "导出到Yemba数据库"; }
    int UploadToTarget(int testDataId) override;
};

} // namespace Pastri
