#include "model/TestRecords.h"

#include "model/CShearRateSet.h"
#include "model/CViscSet.h"
#include "platform/Database.h"

#include <QTime>
#include <algorithm>
#include <vector>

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
    // The record and its Visc rows are made together or not at all.
    DaoTransaction transaction(*db);
    if (serial == -1)
        serial = GetNextSerialOfDay(db, date);
    if (serial >= 0) {
        sql += QStringLiteral(" AND [序号] = ?");
        params << DaoValue(serial);
    }
    sql += QStringLiteral(" ORDER BY [序号] ASC");
    rs->Open(Recordset::dbOpenDynaset, sql, params);

    if (rs->IsEOF() && rs->IsBOF()) {
        if (!create) {
            transaction.Commit();   // nothing written; a caller's own transaction goes on
            return nullptr;
        }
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

    // One Visc row a reference shear rate; rows that an interrupted older program never
    // added are added now.
    const int id = rs->GetFieldInt(QStringLiteral("TestDataID"));
    CViscSet visc(db);
    visc.OpenForTest(id);
    AddMissingViscRows(visc, id);
    transaction.Commit();
    return rs;
}

void AddMissingViscRows(CViscSet &visc, int testDataId)
{
    std::vector<float> present;
    for (; !visc.IsEOF(); visc.MoveNext())
        present.push_back(visc.m_ShearRate);
    CShearRateSet rates(visc.GetDatabase());
    rates.SetSort(QStringLiteral("ShearRate ASC"));
    rates.Open();
    for (; !rates.IsEOF(); rates.MoveNext()) {
        if (std::find(present.begin(), present.end(), rates.m_ShearRate) != present.end())
            continue;
        visc.AddNew();
        visc.m_TestDataID = testDataId;
        visc.m_ShearRate = rates.m_ShearRate;
        visc.m_Visc = 0.0f;
        visc.Update();
        present.push_back(rates.m_ShearRate);
    }
}

} // namespace TestRecords
