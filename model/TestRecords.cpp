/*
 * Finds or creates the TestData record of a sample, completes its Visc rows and words the messages
 * about values that were not stored. GetTestRecord takes a new number from GetNextSerialOfDay if
 * asked to, inserts the record and passes its id to AddMissingViscRows, all in one transaction.
 * OperatorNameSize builds on TextColumnSize to find the limit for names.
 */
#include "model/TestRecords.h"

#include "model/CShearRateSet.h"
#include "model/CViscSet.h"
#include "platform/DaoException.h"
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
    // Sorted descending, the single row holds the highest number: 1, 2 and 7 give 8, so gaps are
    // not filled again.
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
    // Any other negative number adds no condition, and the set then opens on the whole day, lowest
    // number first.
    if (serial >= 0) {
        sql += QStringLiteral(" AND [序号] = ?");
        params << DaoValue(serial);
    }
    sql += QStringLiteral(" ORDER BY [序号] ASC");
    rs->Open(Recordset::dbOpenDynaset, sql, params);

    // Both ends at once mean that the set is empty.
    if (rs->IsEOF() && rs->IsBOF()) {
        if (!create) {
            transaction.Commit();   // nothing written; a caller's own transaction goes on
            return nullptr;
        }
        rs->AddNew();
        rs->SetFieldValue(QStringLiteral("序号"), DaoValue(serial));
        rs->SetFieldValue(QStringLiteral("日期"), DaoValue(date));
        const QTime now = QTime::currentTime();
        // Rebuilt from whole seconds to drop the milliseconds: 10:15:30.420 is stored as 10:15:30.
        rs->SetFieldValue(QStringLiteral("时间"), DaoValue(QTime(now.hour(), now.minute(), now.second())));
        rs->SetFieldValue(QStringLiteral("性别"), DaoValue(true));
        // A name the column cannot hold (a user file from before names were checked) is left
        // out: the record and the result still go in.
        try {
            rs->SetFieldValue(QStringLiteral("检验医生"), DaoValue(tester));
        } catch (const DaoException &e) {
            rs->NoteNotStored(e);
        }
        rs->Update();
        // In DAO an added record does not become the current one by itself. Without this move the
        // TestDataID read below would not come from the new record.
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
    // Runs from the current row to the end, so the set must come in positioned on its first row.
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
        // Noting the added rate keeps a repeated ShearRate row from giving a second Visc row: 1,
        // 5, 5 with 1 present adds a single 5.
        present.push_back(rates.m_ShearRate);
    }
}

int TextColumnSize(Database *db, const QString &column)
{
    if (!db || column.isEmpty())
        return 0;
    try {
        const DaoFieldInfo info = db->GetFieldInfo(QStringLiteral("TestData"), column);
        return info.type == DaoType::Text ? info.size : 0;
    } catch (const DaoException &) {
        return 0;   // not a column of TestData
    }
}

int OperatorNameSize(Database *db)
{
    int size = 0;
    for (const QString &column : {QStringLiteral("检验医生"), QStringLiteral("核对医生")}) {
        const int limit = TextColumnSize(db, column);
        // The smaller real limit wins, and 0 counts as no limit: 20 and 10 give 10, 0 and 10 also
        // give 10.
        if (limit > 0 && (size == 0 || limit < size))
            size = limit;
    }
    return size;
}

QString NotStoredText(const DaoException &e)
{
    const QString what = e.fields().isEmpty() ? QStringLiteral("部分结果") : DaoException::quotedNames(e.fields());
    // Both texts go in with one arg call, so a "%2" inside the field names is not taken for the
    // place of the reason.
    return QStringLiteral("%1未能保存: %2.").arg(what, e.reason());
}

QString NotStoredText(int serial, const DaoException &e)
{
    return QStringLiteral("样品%1的").arg(serial) + NotStoredText(e);
}

QString ResultNotStoredText(int serial, const DaoException &e)
{
    return QStringLiteral("样品%1的结果未能保存: %2.").arg(serial).arg(e.reason());
}

} // namespace TestRecords
