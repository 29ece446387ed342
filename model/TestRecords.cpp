#include "model/TestRecords.h"

#include "model/CShearRateSet.h"
#include "model/CViscSet.h"

#include <QTime>

namespace TestRecords {

int GetNextSerialOfDay(Database *db, QDate date)
{
    CHemraRecordset rs(db);
    rs.Open(Recordset::dbOpenSnapshot,
            QStringLiteral("SELECT [序号] FROM TestData WHERE [日期] = ? ORDER BY [序号] DESC LIMIT 1"),
            {DaoValue(date)});
    const int highest = rs.IsEOF() ? 0 : rs.GetFieldInt(QStringLiteral("序号"));
    return highest + 1;
}

std::unique_ptr<CHemraRecordset> GetTestRecord(Database *db, int serial, QDate date, bool create,
                                               const QString &tester)
{
    auto rs = std::make_unique<CHemraRecordset>(db);
    QString sql = QStringLiteral("SELECT * FROM TestData WHERE [日期] = ?");
    QList<DaoValue> params{DaoValue(date)};
    if (serial == -1)
        serial = GetNextSerialOfDay(db, date);
    if (serial >= 0) {
        sql += QStringLiteral(" AND [序号] = ?");
        params << DaoValue(serial);
    }
    sql += QStringLiteral(" ORDER BY [序号] ASC");
    rs->Open(Recordset::dbOpenDynaset, sql, params);

    if (rs->IsEOF() && rs->IsBOF()) {
        if (!create)
            return nullptr;
        rs->AddNew();
        rs->SetFieldValue(QStringLiteral("序号"), DaoValue(serial));
        rs->SetFieldValue(QStringLiteral("日期"), DaoValue(date));
        const QTime now = QTime::currentTime();
        rs->SetFieldValue(QStringLiteral("时间"), DaoValue(QTime(now.hour(), now.minute(), now.second())));
        rs->SetFieldValue(QStringLiteral("检验医生"), DaoValue(tester));
        rs->SetFieldValue(QStringLiteral("性别"), DaoValue(true));
        rs->Update();
        rs->SetBookmark(rs->GetLastModifiedBookmark());
    }

    const int id = rs->GetFieldInt(QStringLiteral("TestDataID"));
    CViscSet visc(db);
    visc.OpenForTest(id);
    if (!visc.IsOpen() || (visc.IsEOF() && visc.IsBOF())) {
        CShearRateSet rates(db);
        rates.Open();
        for (; !rates.IsEOF(); rates.MoveNext()) {
            visc.AddNew();
            visc.m_TestDataID = id;
            visc.m_ShearRate = rates.m_ShearRate;
            visc.Update();
        }
    }
    return rs;
}

} // namespace TestRecords
