#include "DocFixture.h"

#include "model/CShearRateSet.h"
#include "model/CViscSet.h"
#include "support/RecordDump.h"

#include <cmath>

using CaliFixture::casson;
using Script = SimUnits::TestScript;

namespace {

void expectRelative(double actual, double expected, const char *what, double tolerance = 1e-3)
{
    EXPECT_NEAR(actual, expected, tolerance * std::max(1.0, std::fabs(expected))) << what;
}

// A store's report: in Chinese, saying what was not stored, with no database text in it.
void expectChineseReport(const QString &message, const char *opening)
{
    EXPECT_TRUE(message.startsWith(QString::fromUtf8(opening))) << message.toStdString();
    for (const char *english : {"refused", "constraint", "FOREIGN", "field", "transaction", "rolled"})
        EXPECT_FALSE(message.contains(QLatin1String(english), Qt::CaseInsensitive)) << message.toStdString();
}

QMap<float, float> viscRows(Database &db, int testDataId)
{
    CViscSet visc(&db);
    visc.OpenForTest(testDataId);
    QMap<float, float> rows;
    for (; !visc.IsEOF(); visc.MoveNext()) {
        EXPECT_FALSE(rows.contains(visc.m_ShearRate)) << "two rows at " << visc.m_ShearRate;
        rows.insert(visc.m_ShearRate, visc.m_Visc);
    }
    return rows;
}

} // namespace

// Positions measured by the real bus connection on the simulated analyser.
class DocResults : public DocFixture
{
protected:
    std::unique_ptr<CCmd485> bus;

    TestDoc &start(const char *model)
    {
        bus = connected(model);
        return makeDoc(model);
    }
    // Puts the position into the run as the command layer would.
    CHole &testing(int position, quint32 code, int serial)
    {
        CHole &hole = doc->holes[size_t(position)];
        hole.nCode = code;
        hole.nSerial = serial;
        hole.nState = 5;
        doc->queue.Add(quint32(position));
        return hole;
    }
    void measure(CHole &hole, const Script &script)
    {
        sim.setTestScript(script);
        QString error;
        ASSERT_TRUE(bus->RunTest(nullptr, hole.nCode, &hole, &error)) << error.toStdString();
    }
    // Measures and checks until the document stops asking; the number of measurements.
    int measureUntilDone(CHole &hole, const Script &script)
    {
        int runs = 0;
        do {
            measure(hole, script);
            ++runs;
        } while (doc->CheckResult(hole.nIndex) && runs < 10);
        return runs;
    }
};

// A sample of known Casson coefficients comes back with them, its Visc rows, its Casson
// values and its indices.
TEST_F(DocResults, KnownSampleIsStoredWithEverythingItGives)
{
    TestDoc &d = start("Bexan");
    CHole &hole = testing(3, 0, 7);
    EXPECT_EQ(measureUntilDone(hole, Script::cassonSample(2.0, 1.0, kDownTo30)), 1);
    EXPECT_FALSE(hole.bOverLimit);

    auto rs = record(7);
    ASSERT_NE(rs, nullptr);
    const auto c = rs->LoadWholeBloodCoefficients();
    ASSERT_TRUE(c.has_value());
    expectRelative((*c)[0], 2.0, "c0");
    expectRelative((*c)[1], 1.0, "c1");
    std::vector<CPointF> raw;
    rs->GetFieldPoints("ViscRaw", raw);
    EXPECT_EQ(raw.size(), size_t(kDownTo30.size() + 1));

    const QMap<float, float> rows = viscRows(data, rs->GetFieldInt("TestDataID"));
    EXPECT_EQ(rows.keys(), (QList<float>{1, 5, 10, 30, 50, 100, 150, 200}));
    for (auto it = rows.begin(); it != rows.end(); ++it)
        expectRelative(it.value(), casson(2, 1, it.key()), "Visc row");
    expectRelative(rs->GetFieldFloat("卡松粘度"), 4.0, "卡松粘度");
    EXPECT_EQ(rs->GetFieldText("屈服应力"), "1.00");
    // By hand: 9 at 1 1/s, (2 + 1/sqrt(200))^2 at 200 1/s.
    const double low = 9.0, high = casson(2, 1, 200);
    expectRelative(rs->GetFieldFloat("红细胞聚集指数"), low / high, "聚集指数");
    expectRelative(rs->GetFieldValue("低切流阻").toDouble(), low * 2.986, "低切流阻");
    expectRelative(rs->GetFieldValue("高切流阻").toDouble(), high * 6.985, "高切流阻");
    EXPECT_TRUE(view.hints.contains({CHemraDoc::HINT_RESULT_STORED, 7}));
}

TEST_F(DocResults, BadCurvesAreMeasuredAgainAtMostTwice)
{
    TestDoc &d = start("Bexan");
    CHole &four = testing(1, 0, 1);
    EXPECT_EQ(measureUntilDone(four, Script::fourPoints()), 3);
    std::vector<CPointF> raw;
    record(1)->GetFieldPoints("ViscRaw", raw);
    EXPECT_EQ(raw.size(), 4u);   // the last run alone, not the three together

    CHole &low = testing(2, 0, 2);
    EXPECT_EQ(measureUntilDone(low, Script::startsBelow50()), 3);

    // 50 1/s is not too low: a curve the shape check passes is stored at once.
    QList<QPair<float, float>> at50 = {{0, 50}, {1, 45}, {2, 40}, {3, 35}, {4, 30}};
    CHole &fifty = testing(4, 0, 4);
    measure(fifty, Script::curve(at50));
    ASSERT_TRUE(d.IsCurveValid(4));
    EXPECT_FALSE(d.CheckResult(4));
    EXPECT_NE(record(4), nullptr);
}

TEST_F(DocResults, CoefficientsAreClamped)
{
    start("Bexan");
    CHole &hole = testing(1, 0, 1);
    // A steep sample, measured only where its curve still decays in time.
    measure(hole, Script::cassonSample(-2.0, 45.0, {200, 190, 180, 170, 160, 150}));
    doc->StoreResult(1, -1);
    const auto c = record(1)->LoadWholeBloodCoefficients();
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ((*c)[0], 0.0f);
    EXPECT_EQ((*c)[1], 30.0f);
}

// A fit that gives no finite, positive viscosity is not stored as a made-up flat value:
// nothing is written and the operator is told why.
TEST_F(DocResults, ResultWithoutFinitePositiveViscositiesIsNotStored)
{
    const struct
    {
        const char *what;
        float p0;
        Script script;
        QList<SampleCode> codes;
        int serial;
    } cases[] = {
        // A yield-stress whole-blood sample whose high-shear factor turns the fit into NaN.
        {"negative p0", -1.0f, Script::cassonSample(2.0, 1.0, {200, 150, 100, 60, 30, 20, 10, 5}), {0}, 3},
        // A curve that never falls to 240 1/s: the fit is (0, 0), viscosity 0 everywhere.
        {"no decay measured", 1.0f, Script::curve({{0, 300}, {1, 295}, {2, 290}, {3, 285}, {4, 280}}), {0, 1}, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        start("Bexan");
        doc->pCalibration->SetParam(0, c.p0);
        prompter().clear();
        for (SampleCode code : c.codes) {
            CHole &hole = testing(1, code, c.serial);
            hole.bOverLimit = true;
            measure(hole, c.script);
            doc->StoreResult(1, -1);
            EXPECT_EQ(record(c.serial), nullptr) << code;
            EXPECT_FALSE(hole.bOverLimit) << code;
            hole.Reset();
        }
        const QString message = QStringLiteral("第%1号样本的结果没有保存: 算出的粘度不是有限的正数, 请检查标定!").arg(c.serial);
        EXPECT_EQ(prompter().messages(), QStringList(c.codes.size(), message));
    }
}

// On autosampler models the plasma offset is added to values above 1 only.
TEST_F(DocResults, PlasmaOffsetAboveOne)
{
    start("Bexan");
    doc->pCalibration->SetParam(2, 0.5f);
    const auto plasma = [](double v) { return [v](double) { return v; }; };
    for (auto [viscosity, expected] : {std::pair{0.8, 0.8}, std::pair{1.6, 2.1}}) {
        CHole &hole = testing(1, 1, 1);
        const std::vector<CPointF> raw = CaliFixture::rawCurve(plasma(viscosity), {200, 150, 100, 60, 30});
        QList<QPair<float, float>> points;
        for (const CPointF &p : raw)
            points.append({p.x, p.y});
        measure(hole, Script::curve(points));
        doc->StoreResult(1, -1);
        expectRelative(record(1)->GetFieldFloat("血浆粘度"), expected, "血浆粘度", 1e-2);
        hole.Reset();
    }
}

// A capillary reading goes through the capillary map alone, with no live re-run.
TEST_F(DocResults, CapillaryReadingThroughTheMapOnly)
{
    TestDoc &d = start("BexanPlus");
    view.liveView = true;
    d.nCurrentHole = 2;
    CHole &hole = testing(2, 0x10001, 5);
    sim.setCapillaryReading(1500);
    EXPECT_EQ(measureUntilDone(hole, Script::fourPoints()), 1);
    EXPECT_FALSE(hole.bFitted);
    auto rs = record(5);
    EXPECT_FLOAT_EQ(rs->GetFieldFloat("血浆粘度"), 1.5f);   // 1 + (1500 - 1000) / 1000
    EXPECT_TRUE(rs->GetFieldBytes("全血粘度数据").isEmpty());
    std::vector<CPointF> raw;
    rs->GetFieldPoints("PlasmRaw", raw);
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(raw[0].x, 1500.0f);
    EXPECT_EQ(raw[0].y, 9999.0f);
}

// Over the limits: style 2 retests twice, then pauses and sounds the alarm; style 3 only
// says so and goes on.
TEST_F(DocResults, AlarmStyles)
{
    // 6.68 mPa·s at 200 1/s, above the default 6.5.
    const Script overLimit = Script::cassonSample(2.5, 1.2, kDownTo30);
    for (int style : {2, 3}) {
        TestDoc &d = start("Bexani");
        d.nHandleStyle = style;
        d.nMaxRetryTimes = 2;
        CHole &hole = testing(1, 0, 1);
        EXPECT_EQ(measureUntilDone(hole, overLimit), 3) << style;
        EXPECT_TRUE(hole.bOverLimit);
        const QStringList texts = status.texts().filter("报警限");
        ASSERT_GE(texts.size(), 3) << style;
        const QStringList last3 = texts.mid(texts.size() - 3);
        EXPECT_EQ(last3[0], "测试结果超过报警限, 第1次重测");
        EXPECT_EQ(last3[1], "测试结果超过报警限, 第2次重测");
        if (style == 2) {
            EXPECT_EQ(last3[2], "测试结果超过报警限, 超过重测次数");
            EXPECT_TRUE(d.bPaused);
            EXPECT_EQ(d.seams, QStringList{"AlarmOn"});
        } else {
            EXPECT_EQ(last3[2], "测试结果超过报警限, 超过重测次数, 继续下一个测试");
            EXPECT_FALSE(d.bPaused);
            EXPECT_TRUE(d.seams.isEmpty());
        }
    }
}

// A rate such as 2.2 is held as a Single: storing twice keeps one row per rate.
TEST_F(DocResults, StoringTwiceKeepsOneViscRowPerRate)
{
    start("Bexan");
    CShearRateSet rates(&data);
    rates.Open();
    rates.AddNew();
    rates.m_ShearRate = 2.2f;
    rates.Update();
    CHole &hole = testing(1, 0, 1);
    measure(hole, Script::cassonSample(2.0, 1.0, kDownTo30));
    doc->StoreResult(1, -1);
    doc->StoreResult(1, -1);
    const QMap<float, float> rows = viscRows(data, record(1)->GetFieldInt("TestDataID"));
    EXPECT_EQ(rows.size(), 9);
    ASSERT_TRUE(rows.contains(2.2f));
    expectRelative(rows.value(2.2f), casson(2, 1, 2.2f), "2.2 1/s");
}

// The current position is measured once more to be drawn live: the first run's curve is
// stored, the second only drawn; the views get the readings and the live points.
TEST_F(DocResults, LiveReRunThroughHint11)
{
    TestDoc &d = start("Bexan");
    view.liveView = true;
    d.nCurrentHole = 3;
    CHole &hole = testing(3, 0, 9);

    d.OnLivePoint(0.0f, 240.0f, false);   // no raw point yet: (time, shear rate) from the call
    ASSERT_EQ(view.readings.size(), 1);
    EXPECT_EQ(view.readings[0].x, 240.0f);
    EXPECT_EQ(view.readings[0].y, 0.0f);

    measure(hole, Script::cassonSample(2.0, 1.0, kDownTo30));
    const CPointArray first = hole.CopyRaw();
    d.OnLivePoint(30.0f, first[first.GetSize() - 1].x, false);
    EXPECT_EQ(view.readings.last().y, 30.0f);

    EXPECT_TRUE(d.CheckResult(3));
    EXPECT_TRUE(hole.bFitted);
    expectRelative(hole.fParams[0], 2.0, "live c0");
    expectRelative(hole.fParams[1], 1.0, "live c1");
    EXPECT_EQ(record(9), nullptr);   // nothing stored yet

    measure(hole, Script::cassonSample(2.0, 1.0, kDownTo30));
    EXPECT_EQ(hole.CopyRaw(), first);
    const CPointArray live = hole.CopyConverted();
    ASSERT_EQ(live.GetSize(), kDownTo30.size());   // 240 1/s is above 210
    expectRelative(live[live.GetSize() - 1].y, casson(2, 1, 30), "live viscosity");

    const int readings = int(view.readings.size());
    d.OnLivePoint(30.0f, 4.0f, false);
    EXPECT_EQ(view.readings.size(), readings);   // a live fit shows no raw readings
    ASSERT_EQ(view.livePoints.size(), 1);
    EXPECT_EQ(view.livePoints[0].x, 30.0f);
    d.OnLivePoint(1.0f, 1.0f, true);   // clear calls do nothing
    EXPECT_EQ(view.livePoints.size(), 1);

    EXPECT_FALSE(d.CheckResult(3));
    ASSERT_NE(record(9), nullptr);
    EXPECT_TRUE(record(9)->LoadWholeBloodCoefficients().has_value());
}

TEST_F(DocResults, FinishedTestsBeepAndLeaveTheQueue)
{
    TestDoc &d = makeDoc("Bexan");
    d.queue.Add(3);
    d.queue.Add(4);
    d.holes[3].nState = 5;
    d.holes[3].nRetry = 1;
    d.nMode = 2;
    d.OnTestFinished(3);
    EXPECT_EQ(sound.beeps, (QList<QPair<int, int>>{{1200, 300}}));
    EXPECT_EQ(d.holes[3].nState, 6);
    EXPECT_EQ(d.holes[3].nRetry, 0);
    EXPECT_EQ(d.nMode, 0);
    EXPECT_EQ(d.queue.Find(3), -1);
    EXPECT_TRUE(view.hints.contains({CHemraDoc::HINT_POSITION_STATE, 3}));
    d.OnTestFinished(4);
    EXPECT_EQ(sound.beeps, (QList<QPair<int, int>>{{1200, 300}, {1200, 300}, {2100, 1000}}));
    EXPECT_TRUE(calls.filter("Clean").isEmpty());   // autosampler models clean in the run
}

// Single-position models clean after each test unless the pane starts the cleaning itself.
TEST_F(DocResults, SinglePositionCleansAfterTheTest)
{
    struct Case { const char *model; quint32 code; bool paneCleans; QString clean; int mode; };
    const Case cases[] = {
        {"Avrel", 0, false, "Clean 0 0 1", 4},
        {"AvrelPlus", 0x10001, false, "Clean 0 1 1", 6},
        {"AvrelPlus", 0x10001, true, "", 0},
    };
    for (const Case &c : cases) {
        calls.clear();
        TestDoc &d = makeDoc(c.model);
        view.cleansItself = c.paneCleans;
        d.holes[0].nCode = c.code;
        d.OnTestFinished(0);
        EXPECT_EQ(calls.filter("Clean").join(""), c.clean) << c.model;
        EXPECT_EQ(d.nMode, c.mode) << c.model;
    }
}

TEST_F(DocResults, CleanFinishedMovesToTheNextNumber)
{
    TestDoc &d = makeDoc("Avrel");
    ASSERT_NE(host.GetTestRecord(5, QDate::currentDate(), true), nullptr);
    ASSERT_NE(host.GetTestRecord(6, QDate::currentDate(), true), nullptr);
    d.holes[0].nSerial = 5;
    d.pCurrent = record(5);
    d.nMode = 4;
    d.OnCleanFinished();
    EXPECT_EQ(d.nMode, 0);
    EXPECT_EQ(d.holes[0].nSerial, 6);
    ASSERT_NE(d.pCurrent, nullptr);
    EXPECT_EQ(d.pCurrent->GetFieldInt("序号"), 6);
    EXPECT_TRUE(status.texts().contains("清洗完成"));
    EXPECT_EQ(sound.beeps, (QList<QPair<int, int>>{{800, 200}, {800, 300}}));
}

// A store the database refuses is reported, stores nothing half, keeps the over-limit flag,
// and the run goes on.
TEST_F(DocResults, RefusedStoreIsReportedAndTheRunGoesOn)
{
    start("Bexan");
    CHole &hole = testing(1, 0, 1);
    hole.bOverLimit = true;
    measure(hole, Script::cassonSample(2.0, 1.0, kDownTo30));
    ASSERT_NE(host.GetTestRecord(1, QDate::currentDate(), true), nullptr);
    data.Execute("CREATE TRIGGER refuse BEFORE UPDATE OF ViscRaw ON TestData "
                 "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");

    EXPECT_FALSE(doc->CheckResult(1));
    EXPECT_TRUE(hole.bOverLimit);
    ASSERT_EQ(prompter().messages().size(), 1);
    expectChineseReport(prompter().messages()[0], "样品1的“全血粘度数据”、“ViscRaw”未能保存");
    EXPECT_EQ(prompter().calls()[0].type, MB_ICONEXCLAMATION);
    auto rs = record(1);
    EXPECT_TRUE(rs->GetFieldBytes("全血粘度数据").isEmpty());
    EXPECT_TRUE(rs->GetFieldBytes("ViscRaw").isEmpty());
}

// Plug-ins hear of a stored result only once all of it is committed: whoever reads the
// record at an announcement finds the whole result.
TEST_F(DocResults, AnnouncedOnlyOnceTheWholeResultIsCommitted)
{
    start("Bexan");
    Database other;
    other.Open(TestEnv::programFolder() + "Data.mdb", Database::Mode::ReadOnly);
    QStringList seen;
    CHemraRecordset::SetRecordSavedSink([&](int id) {
        CHemraRecordset rs(&other);
        rs.Open(Recordset::dbOpenSnapshot, "SELECT * FROM TestData WHERE TestDataID = ?", {DaoValue(id)});
        seen << QString("%1 %2 %3").arg(int(data.InTransaction())).arg(rs.GetFieldText("屈服应力"),
                                                                        rs.GetFieldText("红细胞聚集指数").isEmpty() ? "-" : "+");
    });
    CHole &hole = testing(1, 0, 1);
    measure(hole, Script::cassonSample(2.0, 1.0, kDownTo30));
    EXPECT_FALSE(doc->CheckResult(1));
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.count("0 1.00 +"), seen.size()) << seen.join(", ").toStdString();
}

// A retest whose store fails: an error the transaction survives leaves the refused field as
// it was and stores the rest; one that ends the transaction, or a COMMIT that fails, leaves
// the first result whole, value for value. Each is reported once, in the operator's words,
// and only what was committed is announced.
TEST_F(DocResults, FailedRetestKeepsTheFieldOrTheWholeFirstResult)
{
    start("Bexan");
    CHole &hole = testing(1, 0, 1);
    measure(hole, Script::cassonSample(2.0, 1.0, kDownTo30));
    EXPECT_FALSE(doc->CheckResult(1));
    ASSERT_TRUE(RecordDump::Of(data, 1).contains("屈服应力='1.00'"));
    const int id = record(1)->GetFieldInt("TestDataID");
    // A row that breaks a foreign key checked only at the commit, added with the Casson value.
    data.ExecuteScript("PRAGMA foreign_keys = ON;"
                       "CREATE TABLE Owner (id INTEGER PRIMARY KEY);"
                       "CREATE TABLE Late (owner INTEGER REFERENCES Owner(id) DEFERRABLE INITIALLY DEFERRED);");

    for (const char *action : {"ROLLBACK", "ABORT", "COMMIT"}) {
        SCOPED_TRACE(action);
        data.Execute("DROP TRIGGER IF EXISTS refuse");
        if (QByteArray(action) == "COMMIT") {
            data.Execute("CREATE TRIGGER refuse AFTER UPDATE OF 卡松粘度 ON TestData "
                         "BEGIN INSERT INTO Late (owner) VALUES (42); END");
        } else {
            data.Execute(QString("CREATE TRIGGER refuse BEFORE UPDATE OF 卡松粘度 ON TestData "
                                 "BEGIN SELECT RAISE(%1, 'refused by the test'); END").arg(action));
        }
        const QString before = RecordDump::Of(data, 1);
        announced.clear();
        prompter().clear();
        hole.bOverLimit = true;
        {
            std::lock_guard guard(hole.lock);   // a retest measures afresh
            hole.raw.RemoveAll();
        }
        measure(hole, Script::cassonSample(2.5, 0.8, kDownTo30));
        doc->StoreResult(1, -1);
        ASSERT_EQ(prompter().messages().size(), 1);

        auto rs = record(1);
        const auto c = rs->LoadWholeBloodCoefficients();
        ASSERT_TRUE(c.has_value());
        if (QByteArray(action) != "ABORT") {
            expectChineseReport(prompter().messages()[0], "样品1的结果未能保存");
            EXPECT_EQ(RecordDump::Of(data, 1), before);
            EXPECT_TRUE(announced.empty());
            EXPECT_TRUE(hole.bOverLimit);   // as before the store
            EXPECT_FALSE(data.InTransaction());
        } else {
            // The new fit and its Visc rows, the Casson values as they were.
            expectChineseReport(prompter().messages()[0], "样品1的“卡松粘度”未能保存");
            expectRelative((*c)[0], 2.5, "c0");
            const QMap<float, float> rows = viscRows(data, id);
            expectRelative(rows.value(1.0f), casson(2.5, 0.8, 1.0), "Visc row");
            EXPECT_FLOAT_EQ(rs->GetFieldFloat("卡松粘度"), 4.0f);
            EXPECT_EQ(rs->GetFieldText("屈服应力"), "1.00");
            EXPECT_NE(RecordDump::Of(data, 1), before);
            EXPECT_FALSE(announced.empty());
        }
    }
}

// An operator whose name does not fit "检验医生" (a user file from before names were
// checked): the result is stored without the name, and the operator is told which field
// was left empty.
TEST_F(DocResults, AnOperatorNameThatDoesNotFitLeavesOnlyThatFieldEmpty)
{
    host.tester = QString(51, QChar(u'王'));
    start("Bexan");
    CHole &hole = testing(1, 0, 1);
    measure(hole, Script::cassonSample(2.0, 1.0, kDownTo30));
    EXPECT_FALSE(doc->CheckResult(1));

    auto rs = record(1);
    ASSERT_NE(rs, nullptr);
    EXPECT_TRUE(rs->GetFieldValue("检验医生").isNull());
    EXPECT_EQ(rs->GetFieldText("屈服应力"), "1.00");
    EXPECT_EQ(viscRows(data, rs->GetFieldInt("TestDataID")).size(), 8);
    EXPECT_FALSE(announced.empty());
    ASSERT_EQ(prompter().messages().size(), 1);
    expectChineseReport(prompter().messages()[0], "样品1的“检验医生”未能保存");
    EXPECT_TRUE(prompter().messages()[0].contains("50"));
}
