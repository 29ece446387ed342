// Storing one result and reading a day's records back, on a real Data.mdb made from the
// delivered schema.
#include "model/CHemraRecordset.h"
#include "model/CViscSet.h"
#include "model/DeliveredDatabases.h"
#include "platform/Database.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

struct Point
{
    float x = 0;
    float y = 0;
};

constexpr float kRates[10] = {1, 3, 5, 10, 30, 50, 100, 150, 200, 300};

struct Store
{
    Store()
    {
        DeliveredDatabases::CreateMissing(dir.path() + "/");
        db.Open(dir.path() + "/Data.mdb");
        CHemraRecordset::SetMainDatabase(&db);
        curve.resize(250);
        for (size_t i = 0; i < curve.size(); ++i)
            curve[i] = {float(i) * 0.1f, 300.0f / (1.0f + float(i))};
        QByteArray model;
        CHemraRecordset::AppendFloat(model, 1.9f);
        CHemraRecordset::AppendFloat(model, 2.3f);
        casson = model;
    }

    // One whole-blood result: its TestData row and ten Visc rows in one transaction.
    void storeResult(QDate day, int serial)
    {
        DaoTransaction t(db);
        CHemraRecordset record;
        record.Open(Recordset::dbOpenDynaset, "SELECT * FROM TestData WHERE 日期 = ? AND 序号 = ?",
                    {DaoValue(day), DaoValue(serial)});
        record.AddNew();
        record.SetFieldValue("序号", DaoValue(serial));
        record.SetFieldValue("日期", DaoValue(day));
        record.SetFieldValue("时间", DaoValue(QTime(9, 30, 0)));
        record.SetFieldValue("姓名", DaoValue("张三"));
        record.SetFieldValue("性别", DaoValue(true));
        record.SetFieldValue("年龄", DaoValue(56));
        record.SetFieldValue("压积", DaoValue(0.45f));
        record.SetFieldValue("血浆粘度", DaoValue(1.42f));
        record.SetFieldValue("全血粘度数据", DaoValue(casson));
        record.SetFieldPoints("ViscRaw", curve);
        record.Update();
        const int id = int(record.GetLastModifiedBookmark());
        CViscSet visc;
        visc.OpenForTest(id);
        for (float rate : kRates) {
            visc.AddNew();
            visc.m_TestDataID = id;
            visc.m_ShearRate = rate;
            visc.m_Visc = 4.0f + 16.0f / rate;
            visc.Update();
        }
        t.Commit();
    }

    QTemporaryDir dir;
    Database db;
    std::vector<Point> curve;
    QByteArray casson;
};

void BM_StoreResult(benchmark::State &state)
{
    Store store;
    int serial = 0;
    const QDate day(2026, 12, 17);
    for (auto _ : state)
        store.storeResult(day, ++serial);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreResult)->Unit(benchmark::kMicrosecond);

// A database of a month of days with state.range(0) records each; one day read back:
// every record's fields, raw curve and Visc rows.
void BM_ReadDay(benchmark::State &state)
{
    Store store;
    const int perDay = int(state.range(0));
    const QDate first(2026, 11, 17);
    for (int d = 0; d < 30; ++d) {
        DaoTransaction t(store.db);
        for (int s = 1; s <= perDay; ++s)
            store.storeResult(first.addDays(d), s);
        t.Commit();
    }
    const QDate day = first.addDays(15);
    std::vector<Point> points;
    for (auto _ : state) {
        CHemraRecordset record;
        record.Open(Recordset::dbOpenDynaset, "SELECT * FROM TestData WHERE 日期 = ? ORDER BY 序号",
                    {DaoValue(day)});
        double sum = 0;
        int count = 0;
        CViscSet visc;
        for (; !record.IsEOF(); record.MoveNext()) {
            sum += record.GetFieldInt("序号") + record.GetFieldFloat("血浆粘度");
            record.GetFieldPoints("ViscRaw", points);
            visc.OpenForTest(record.GetFieldInt("TestDataID"));
            for (; !visc.IsEOF(); visc.MoveNext())
                sum += visc.m_Visc;
            ++count;
        }
        if (count != perDay)
            state.SkipWithError("wrong number of records");
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * perDay);
}
BENCHMARK(BM_ReadDay)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
