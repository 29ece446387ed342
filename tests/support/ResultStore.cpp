/*
 * Adds the TestData row first, because each Visc row needs its new key, and commits only after the
 * last of them.
 */
#include "support/ResultStore.h"

#include "model/CViscSet.h"
#include "platform/Database.h"

namespace ResultStore {

int Store(Database &db, QDate day, int serial, const QList<std::pair<QString, DaoValue>> &values)
{
    DaoTransaction transaction(db);
    CHemraRecordset record(&db);
    // The condition matches no row: this recordset serves only to add one.
    record.Open(Recordset::dbOpenDynaset, QStringLiteral("SELECT * FROM TestData WHERE 0"));
    record.AddNew();
    record.SetFieldValue(QStringLiteral("序号"), DaoValue(serial));
    record.SetFieldValue(QStringLiteral("日期"), DaoValue(day));
    for (const auto &[name, value] : values)
        record.SetFieldValue(name, value);
    record.Update();
    const int id = int(record.GetLastModifiedBookmark());
    CViscSet visc(&db);
    visc.OpenForTest(id);
    for (float rate : kRates) {
        visc.AddNew();
        visc.m_TestDataID = id;
        visc.m_ShearRate = rate;
        // The value falls as the rate rises: 20 at rate 1, 5.6 at rate 10.
        visc.m_Visc = 4.0f + 16.0f / rate;
        visc.Update();
    }
    transaction.Commit();
    return id;
}

} // namespace ResultStore
