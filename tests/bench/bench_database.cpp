// Storing one result and reading a day's records back, on a real Data.mdb made from the
// delivered schema. Storing is timed twice in the same run, on the same file system with
// the same pragmas: through the record layer and through SQLite's C API with prepared
// statements; the ratio of the two is printed at the end.
//
// HEMRA_BENCH_DIR names the folder the databases are made in (default: the temporary
// folder), so that ext4 and tmpfs (/dev/shm) can be compared.
#include "model/CHemraRecordset.h"
#include "model/CViscSet.h"
#include "model/DeliveredDatabases.h"
#include "platform/Database.h"
#include "support/ResultStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

struct Point
{
    float x = 0;
    float y = 0;
};

QString benchFolder()
{
    const QByteArray folder = qgetenv("HEMRA_BENCH_DIR");
    return folder.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(folder);
}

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
        QByteArray points;
        for (const Point &p : curve) {
            CHemraRecordset::AppendFloat(points, p.x);
            CHemraRecordset::AppendFloat(points, p.y);
        }
        values = {{"时间", DaoValue(QTime(9, 30, 0))}, {"姓名", DaoValue("张三")}, {"性别", DaoValue(true)},
                  {"年龄", DaoValue(56)}, {"压积", DaoValue(0.45f)}, {"血浆粘度", DaoValue(1.42f)},
                  {"全血粘度数据", DaoValue(casson)}, {"ViscRaw", DaoValue(points)}};
    }

    // One whole-blood result: its TestData row and ten Visc rows in one transaction.
    void storeResult(QDate day, int serial)
    {
        ResultStore::Store(db, day, serial, values);
    }

    QTemporaryDir dir{benchFolder() + "/bench_database-XXXXXX"};
    Database db;
    std::vector<Point> curve;
    QByteArray casson;
    QList<std::pair<QString, DaoValue>> values;
};

void BM_StoreResult(benchmark::State &state)
{
    Store store;
    int serial = 0;
    const QDate day(2026, 12, 17);
    // Both sides prepare their statements before the clock runs (the raw side in its
    // constructor): one result of the day before learns the shapes and prepares them here.
    store.storeResult(day.addDays(-1), 1);
    for (auto _ : state)
        store.storeResult(day, ++serial);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreResult)->Unit(benchmark::kMicrosecond);

// The same result stored through SQLite's C API: one transaction, statements prepared
// once, the same values bound in their stored forms.
struct RawStore
{
    RawStore()
    {
        {
            Store made;   // the delivered schema, under our own name
            made.db.Close();
            path = (dir.path() + "/Data.mdb").toStdString();
            QFile::copy(made.dir.path() + "/Data.mdb", QString::fromStdString(path));
            casson = made.casson;
            raw = made.values.last().second.bytes();
        }
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "PRAGMA journal_mode = WAL;", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
        sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT INTO TestData (序号, 日期, 时间, 姓名, 性别, 年龄, 压积, 血浆粘度, 全血粘度数据, ViscRaw) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           -1, &record, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO Visc (TestDataID, ShearRate, Visc) VALUES (?, ?, ?)", -1, &visc, nullptr);
    }
    ~RawStore()
    {
        for (sqlite3_stmt *s : {begin, commit, record, visc})
            sqlite3_finalize(s);
        sqlite3_close_v2(db);
    }

    static void step(sqlite3_stmt *s)
    {
        if (sqlite3_step(s) != SQLITE_DONE)
            std::abort();
        sqlite3_reset(s);
    }

    void storeResult(int serial)
    {
        step(begin);
        sqlite3_bind_int(record, 1, serial);
        sqlite3_bind_text(record, 2, "2026-12-17", -1, SQLITE_STATIC);
        sqlite3_bind_text(record, 3, "09:30:00", -1, SQLITE_STATIC);
        sqlite3_bind_text(record, 4, "张三", -1, SQLITE_STATIC);
        sqlite3_bind_int(record, 5, 1);
        sqlite3_bind_int(record, 6, 56);
        sqlite3_bind_double(record, 7, double(0.45f));
        sqlite3_bind_double(record, 8, double(1.42f));
        sqlite3_bind_blob(record, 9, casson.constData(), int(casson.size()), SQLITE_STATIC);
        sqlite3_bind_blob(record, 10, raw.constData(), int(raw.size()), SQLITE_STATIC);
        step(record);
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        for (float rate : ResultStore::kRates) {
            sqlite3_bind_int64(visc, 1, id);
            sqlite3_bind_double(visc, 2, double(rate));
            sqlite3_bind_double(visc, 3, double(4.0f + 16.0f / rate));
            step(visc);
        }
        step(commit);
    }

    QTemporaryDir dir{benchFolder() + "/bench_database-XXXXXX"};
    std::string path;
    sqlite3 *db = nullptr;
    sqlite3_stmt *begin = nullptr;
    sqlite3_stmt *commit = nullptr;
    sqlite3_stmt *record = nullptr;
    sqlite3_stmt *visc = nullptr;
    QByteArray casson;
    QByteArray raw;
};

void BM_StoreResultRaw(benchmark::State &state)
{
    RawStore store;
    int serial = 0;
    for (auto _ : state)
        store.storeResult(++serial);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreResultRaw)->Unit(benchmark::kMicrosecond);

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

// The console report, and the time of each repetition of each benchmark for the ratio.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds[run.run_name.function_name].push_back(run.real_accumulated_time / double(run.iterations));
        }
    }

    double median(const std::string &name) const
    {
        const auto it = seconds.find(name);
        if (it == seconds.end() || it->second.empty())
            return 0;
        std::vector<double> sorted = it->second;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }

    std::map<std::string, std::vector<double>> seconds;
};

} // namespace

int main(int argc, char **argv)
{
    // The machine may be busy: repetitions of both sides interleave, and the ratio is
    // that of the medians, unless other repetitions are asked for.
    std::vector<char *> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=30";
    std::string minTime = "--benchmark_min_time=0.1";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(), [](const char *a) { return std::strstr(a, "repetitions"); })) {
        args.push_back(repetitions.data());
        args.push_back(minTime.data());
        args.push_back(interleave.data());
    }
    argc = int(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double ours = reporter.median("BM_StoreResult");
    const double raw = reporter.median("BM_StoreResultRaw");
    if (ours > 0 && raw > 0) {
        std::printf("store one result in %s: ours %.1f us, raw SQLite %.1f us, ours/raw %.2f\n",
                    qPrintable(benchFolder()), ours * 1e6, raw * 1e6, ours / raw);
    }
    return 0;
}
