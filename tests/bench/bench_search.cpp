// The search pane's query on a Data.mdb of 1,000,000 records with their Visc rows: one
// month of dates and a patient's name, opened through the record layer as the document
// opens it and read up to the first page of the result list, and the same query through
// SQLite's C API (every matching row stepped, as the list needs them all, the first page's
// cells read). Both run in the same process on the same file; the ratio is printed.
//
// In the same run, a result list of 100,000 records is sorted by the name (a text column)
// as the list's column header sorts it, through the record layer, and SQLite orders the
// same rows by the same column with its own ORDER BY; that ratio is printed too (and, for
// reference, SQLite's time in the list's GBK order).
//
// The database is made once in HEMRA_BENCH_DIR (default: the temporary folder) as
// "bench_search-Data.mdb" and kept for later runs.
#include "model/CHemraRecordset.h"
#include "model/DeliveredDatabases.h"
#include "platform/Database.h"
#include "screens/CQueryResultView.h"
#include "screens/QueryWhere.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <sqlite3.h>
#include <string>

namespace {

constexpr int kRecords = 1000000;
constexpr int kPerDay = 900;
constexpr int kPage = 30;
constexpr int kSortRows = 100000;
const QDate kFirstDay(2021, 1, 1);

QString benchFolder()
{
    const QByteArray folder = qgetenv("HEMRA_BENCH_DIR");
    return folder.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(folder);
}

QString Name(qint64 i)
{
    static const char *const family[] = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴"};
    static const char *const given[] = {"三", "伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军"};
    return QString::fromUtf8(family[i % 10]) + QString::fromUtf8(given[(i / 10) % 10])
           + QString::number((i / 100) % 100);
}

// Fills the file through SQLite directly: building it is not what is measured.
void Fill(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // No journal and a large cache while filling; the workstation's WAL mode afterwards.
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-200000; BEGIN", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt *record = nullptr;
    sqlite3_stmt *visc = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO TestData (序号, 日期, 姓名, 性别, 年龄, 血浆粘度) VALUES (?, ?, ?, ?, ?, ?)", -1,
                       &record, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO Visc (TestDataID, ShearRate, Visc) VALUES (?, ?, ?)", -1, &visc, nullptr);
    const float rates[] = {1, 3, 5, 10, 30, 50, 100, 150, 200, 250};
    for (int i = 0; i < kRecords; ++i) {
        const QByteArray day = kFirstDay.addDays(i / kPerDay).toString(Qt::ISODate).toUtf8();
        // 64-bit: the product leaves int's range.
        const QByteArray name = Name(qint64(i) * 7919).toUtf8();
        sqlite3_bind_int(record, 1, i % kPerDay + 1);
        sqlite3_bind_text(record, 2, day.constData(), int(day.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(record, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(record, 4, i & 1);
        sqlite3_bind_int(record, 5, 20 + i % 60);
        sqlite3_bind_double(record, 6, 1.2 + (i % 50) / 100.0);
        sqlite3_step(record);
        sqlite3_reset(record);
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        for (float rate : rates) {
            sqlite3_bind_int64(visc, 1, id);
            sqlite3_bind_double(visc, 2, rate);
            sqlite3_bind_double(visc, 3, 20.0 / (1.0 + rate / 10.0));
            sqlite3_step(visc);
            sqlite3_reset(visc);
        }
    }
    sqlite3_finalize(record);
    sqlite3_finalize(visc);
    sqlite3_exec(db, "COMMIT; PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

struct SearchDatabase
{
    SearchDatabase()
    {
        const QString folder = benchFolder() + "/bench_search/";
        QDir().mkpath(folder);
        path = folder + "Data.mdb";
        if (!QFile::exists(path)) {
            std::fprintf(stderr, "making %s with %d records ...\n", qPrintable(path), kRecords);
            DeliveredDatabases::CreateMissing(folder);
            Fill(path);
        }
        db.Open(path);
        CHemraRecordset::SetMainDatabase(&db);
        criteria.byDate = true;
        criteria.dateMode = QueryCriteria::Between;
        criteria.from = QDate(2022, 3, 1);
        criteria.to = QDate(2022, 3, 31);
        criteria.byName = true;
        criteria.name = Name(qint64(7919) * 4321);   // a name that occurs in the month
        where = BuildQueryWhere(criteria, QDate(2022, 4, 1), {});
    }
    ~SearchDatabase() { CHemraRecordset::SetMainDatabase(nullptr); }

    QString path;
    Database db;
    QueryCriteria criteria;
    QueryWhere where;
};

SearchDatabase &Data()
{
    static SearchDatabase data;
    return data;
}

std::map<std::string, double> g_nsPerQuery;

void Record(benchmark::State &state, const char *name, const QElapsedTimer &, qint64 ns, int rows)
{
    g_nsPerQuery[name] = double(ns) / double(state.iterations());
    state.counters["rows"] = rows;
    state.counters["ms_per_query"] = g_nsPerQuery[name] / 1e6;
}

// As the search pane runs it: the document's query, then the list's first page of cells.
void BM_SearchRecordLayer(benchmark::State &state)
{
    SearchDatabase &data = Data();
    int rows = 0;
    qint64 total = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        CHemraRecordset query(&data.db);
        query.SetFilter(data.where.where, data.where.values);
        query.SetSort(QStringLiteral("日期, 序号"));
        query.Open(Recordset::dbOpenDynaset, QStringLiteral("SELECT * FROM TestData "));
        rows = query.GetRecordCount();
        int shown = 0;
        for (query.MoveFirst(); !query.IsEOF() && shown < kPage; query.MoveNext(), ++shown) {
            benchmark::DoNotOptimize(query.GetBookmark());
            benchmark::DoNotOptimize(query.GetFieldText(QStringLiteral("日期")));
            benchmark::DoNotOptimize(query.GetFieldText(QStringLiteral("序号")));
            benchmark::DoNotOptimize(query.GetFieldText(QStringLiteral("姓名")));
        }
        total += timer.nsecsElapsed();
    }
    Record(state, "layer", timer, total, rows);
}

void BM_SearchSqlite(benchmark::State &state)
{
    SearchDatabase &data = Data();
    sqlite3 *db = data.db.handle();
    const QByteArray sql = ("SELECT rowid, * FROM TestData WHERE " + data.where.where + " ORDER BY 日期, 序号").toUtf8();
    const QByteArray from = data.criteria.from.toString(Qt::ISODate).toUtf8();
    const QByteArray to = data.criteria.to.toString(Qt::ISODate).toUtf8();
    const QByteArray like = data.where.values[2].text().toUtf8();
    int rows = 0;
    qint64 total = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, from.constData(), int(from.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, to.constData(), int(to.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 3, like.constData(), int(like.size()), SQLITE_STATIC);
        rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 0));
            if (rows < kPage) {
                for (int c = 1; c <= 4; ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
            }
            ++rows;
        }
        sqlite3_finalize(stmt);
        total += timer.nsecsElapsed();
    }
    Record(state, "sqlite", timer, total, rows);
}

// Runs body once an iteration and records its time; body gives the rows it went through.
template <class Body>
void Time(benchmark::State &state, const char *name, Body body)
{
    int rows = 0;
    qint64 total = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        rows = body();
        total += timer.nsecsElapsed();
    }
    Record(state, name, timer, total, rows);
}

// The result list's sort by a column: the list's bookmarks in the open query, ordered by
// the records' names.
void BM_SortRecordLayer(benchmark::State &state)
{
    SearchDatabase &data = Data();
    CHemraRecordset query(&data.db);
    query.SetFilter(QStringLiteral("TestDataID <= ?"), {DaoValue(kSortRows)});
    query.Open(Recordset::dbOpenDynaset, QStringLiteral("SELECT * FROM TestData "));
    QList<Recordset::Bookmark> rows;
    rows.reserve(kSortRows);
    for (query.MoveFirst(); !query.IsEOF(); query.MoveNext())
        rows << query.GetBookmark();
    Time(state, "sort layer", [&] {
        return int(CQueryResultView::SortOrder(query, QStringLiteral("姓名"), rows).size());
    });
}

// SQLite's own ORDER BY of the same rows, in its binary order, and in the list's order
// (GBK bytes, through the connection's collation).
void SortInSqlite(benchmark::State &state, const char *name, const char *sql)
{
    sqlite3 *db = Data().db.handle();
    Time(state, name, [db, sql] {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        sqlite3_bind_int(stmt, 1, kSortRows);
        int rows = 0;
        for (; sqlite3_step(stmt) == SQLITE_ROW; ++rows)
            benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 0));
        sqlite3_finalize(stmt);
        return rows;
    });
}

void BM_SortSqlite(benchmark::State &state)
{
    SortInSqlite(state, "sort sqlite", "SELECT rowid FROM TestData WHERE TestDataID <= ?1 ORDER BY 姓名");
}

void BM_SortSqliteGbk(benchmark::State &state)
{
    SortInSqlite(state, "sort sqlite gbk", "SELECT rowid FROM TestData WHERE TestDataID <= ?1 ORDER BY 姓名 COLLATE GBK");
}

BENCHMARK(BM_SearchRecordLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortRecordLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortSqliteGbk)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_nsPerQuery.count("layer") && g_nsPerQuery.count("sqlite")) {
        std::printf("search, one month and a name in %d records: record layer %.2f ms, SQLite C API %.2f ms, "
                    "ratio %.2f (goal <= 1.2)\n",
                    kRecords, g_nsPerQuery["layer"] / 1e6, g_nsPerQuery["sqlite"] / 1e6,
                    g_nsPerQuery["layer"] / g_nsPerQuery["sqlite"]);
    }
    if (g_nsPerQuery.count("sort layer") && g_nsPerQuery.count("sort sqlite")) {
        std::printf("sort, %d rows of a result list by name: record layer %.2f ms, SQLite ORDER BY %.2f ms, "
                    "ratio %.2f (goal <= 1.5); SQLite in the list's GBK order %.2f ms\n",
                    kSortRows, g_nsPerQuery["sort layer"] / 1e6, g_nsPerQuery["sort sqlite"] / 1e6,
                    g_nsPerQuery["sort layer"] / g_nsPerQuery["sort sqlite"], g_nsPerQuery["sort sqlite gbk"] / 1e6);
    }
    benchmark::Shutdown();
    return 0;
}
