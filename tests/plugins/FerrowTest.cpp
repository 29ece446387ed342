#include "SiteLinkFixture.h"

#include "model/TestRecords.h"
#include "platform/CArchive.h"
#include "platform/ProtectedText.h"
#include "plugins/PlugInRecords.h"
#include "plugins/ferrow/CFerrowApp.h"
#include "support/PgServer.h"

namespace {

using Ferrow::CFerrowApp;
using SiteLink::CBindItem;
using SiteLink::CBindItems;

// Builds a binding set of one test kind for one result table. Each triple holds the local field,
// the item name and the item code, in that order, and the print order counts up from 1 in the
// order given.
std::unique_ptr<CBindItems> MakeSet(int testKind, const QString &table,
                                    const QList<std::array<const char *, 3>> &bindings)
{
    auto set = std::make_unique<CBindItems>();
    set->m_strTableName = table;
    set->m_nTestKind = testKind;
    int order = 1;
    for (const auto &[local, name, code] : bindings) {
        auto item = std::make_unique<CBindItem>();
        item->m_strLocalField = QString::fromUtf8(local);
        // ApplyLocalField needs m_strLocalField set before it. The name and code are assigned
        // after it, so the values given by the test are the ones that stand.
        item->ApplyLocalField();
        item->m_strItemName = QString::fromUtf8(name);
        item->m_strItemCode = QString::fromUtf8(code);
        item->m_strPrintOrder = QString::number(order++);
        set->m_items.push_back(std::move(item));
    }
    return set;
}

// Holds an app that is already set up, with helpers that put a request into the HIS and a sample
// into the local database. The prompter takes the place of the operator and records the messages.
class FerrowTest : public SiteLinkFixture
{
protected:
    void SetUp() override
    {
        SiteLinkFixture::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here; otherwise the statements below would run without a usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        app.SetDBName(dbPath.toUtf8().constData());
        // The base SetUp has filled hisConnect and lisConnect by now; copied any earlier they
        // could be empty, and an empty connect string makes the app ask the operator.
        app.m_strHisConnect = hisConnect;
        app.m_strLisConnect = lisConnect;
        app.m_strHemoItemCode = QStringLiteral("XLB");
        app.m_strSedItemCode = QStringLiteral("XC");
        app.m_strDeptCode = QStringLiteral("LAB");
        app.m_strInstrumentCode = QStringLiteral("INS");
        // A fixed clock, one day after the sample's date, so the billing time can be checked
        // exactly and told apart from the times of the record.
        app.m_now = [] { return QDateTime(QDate(2024, 5, 21), QTime(10, 11, 12)); };
        // addRequest orders from department D1, and this row is what lets Download store the name
        // 内科 in place of the code.
        his.Execute(QStringLiteral("INSERT INTO DEPT_DICT VALUES ('D1', '内科')"));
    }

    // The first three members have to be given; the rest default to an open request of a man of
    // 45. Tests fill it by position, so the order of the members matters.
    struct Request
    {
        const char *testNo;
        const char *patient;
        const char *itemCode;
        const char *status = nullptr;
        const char *requested = "2024-05-19 08:00:00";
        const char *sex = "男";
        const char *age = "45";
        const char *name = "张三";
    };

    // Writes the two rows that make up a request: the master row with the patient and the item row
    // with the item code. The visit is always 3, the department D1 and the billing indicator '0',
    // which the billing checks rely on.
    void addRequest(const Request &r)
    {
        // A null pointer becomes an invalid QVariant, meant as SQL NULL, while "" stays an empty
        // text. So a request with no status differs from a patient whose sex or age was left
        // blank.
        const auto text = [](const char *t) { return t ? QVariant(QString::fromUtf8(t)) : QVariant(); };
        his.Execute(QStringLiteral("INSERT INTO LAB_TEST_MASTER (TEST_NO, PATIENT_ID, VISIT_ID, RESULT_STATUS,"
                                   " ORDERING_DEPT, REQUESTED_DATE_TIME, NAME, SEX, AGE, TEST_CAUSE,"
                                   " RELEVANT_CLINIC_DIAG, ORDERING_PROVIDER, SPECIMEN, BILLING_INDICATOR)"
                                   " VALUES (?, ?, 3, ?, 'D1', ?, ?, ?, ?, '复查', '高血压', 'O''Neil', '血液', '0')"),
                    {text(r.testNo), text(r.patient), text(r.status), text(r.requested), text(r.name),
                     text(r.sex), text(r.age)});
        his.Execute(QStringLiteral("INSERT INTO LAB_TEST_ITEMS VALUES (?, '2', ?)"),
                    {text(r.testNo), text(r.itemCode)});
    }

    // Adds a local record with its barcode, its two optional request numbers and three viscosity
    // rows. Every sample has number 7 and the same date, so two samples in one test share one LIS
    // patient key.
    int addSample(const QString &barcode, const QString &hemo = QString(), const QString &sed = QString())
    {
        // 日期 holds only the day and 时间 only the time, with 1899-12-30 as the zero date of OLE
        // dates. Together they give the record's time, 2024-05-20 09:08:07.
        const int id = addRecord({{QStringLiteral("条码"), DaoValue(barcode)},
                                  {QStringLiteral("血流变号"), DaoValue(hemo)},
                                  {QStringLiteral("血沉号"), DaoValue(sed)},
                                  {QStringLiteral("序号"), DaoValue(7)},
                                  {QStringLiteral("性别"), DaoValue(true)},
                                  {QStringLiteral("血浆粘度"), DaoValue(2.5f)},
                                  {QStringLiteral("检验医生"), DaoValue(QStringLiteral("D'Arcy"))},
                                  {QStringLiteral("核对医生"), DaoValue(QStringLiteral("李四"))},
                                  {QStringLiteral("核对日期"), DaoValue(QDateTime(QDate(2024, 5, 20), QTime(15, 4, 5)))},
                                  {QStringLiteral("日期"), DaoValue(QDateTime(QDate(2024, 5, 20), QTime(0, 0)))},
                                  {QStringLiteral("时间"), DaoValue(QDateTime(QDate(1899, 12, 30), QTime(9, 8, 7)))}});
        // Each row is a shear rate and the viscosity measured at it. The third gives 4.0 at 200,
        // which the LIS test expects as 4.00; the second gives the shear rate 5 of the HIS test.
        addVisc(id, 1.0f, 20.5f);
        addVisc(id, 5.0f, 10.0f);
        addVisc(id, 200.0f, 4.0f);
        return id;
    }

    // Opens a recordset of its own for each call, so it sees what was stored and not what the app
    // may still hold.
    bool male(int id)
    {
        PlugIn::CHemraRecordset record(&db);
        record.OpenRecord(id);
        return record.GetFieldValue(QStringLiteral("性别")).toBool();
    }

    // Joins the recorded messages, both to explain a failed assertion and to compare the exact
    // text shown to the operator.
    QString failures() const { return prompter.messages().join(QLatin1Char('\n')); }

    CFerrowApp app;
    // Declared before the override that refers to it. Members are destroyed in reverse order, so
    // the override goes while the prompter still exists.
    CScriptedPrompter prompter;
    PrompterOverride over{prompter};
};

// ---- Download -------------------------------------------------------------------------

TEST_F(FerrowTest, DownloadTakesTheNewestOpenRequestOfEachItem)
{
    // H3 is the newest but has status 4, so it is passed over. Of the open ones H2, of 19 May with
    // status 3, wins over H1 of 18 May.
    addRequest({"H1", "P1", "XLB", nullptr, "2024-05-18 08:00:00"});
    addRequest({"H2", "P1", "XLB", "3", "2024-05-19 08:00:00", "男", "46", "王五"});
    addRequest({"H3", "P1", "XLB", "4", "2024-05-20 08:00:00"});   // answered already
    addRequest({"S1", "P1", "XC"});
    const int id = addSample(QStringLiteral("P1"));
    ASSERT_EQ(app.Download(id, 1), 1) << failures().toStdString();
    EXPECT_EQ(field(id, QStringLiteral("血流变号")), QStringLiteral("H2"));
    EXPECT_EQ(field(id, QStringLiteral("血沉号")), QStringLiteral("S1"));
    // S1 carries the default name 张三 and age 45, so 王五 and 46 show that the hemorheology request
    // supplies the patient when both kinds are found.
    EXPECT_EQ(field(id, QStringLiteral("姓名")), QStringLiteral("王五"));
    EXPECT_EQ(field(id, QStringLiteral("年龄")), QStringLiteral("46"));
    EXPECT_EQ(field(id, QStringLiteral("科别")), QStringLiteral("内科"));
    EXPECT_EQ(field(id, QStringLiteral("送检医生")), QStringLiteral("O'Neil"));
    EXPECT_EQ(field(id, QStringLiteral("送检目的")), QStringLiteral("复查"));
    EXPECT_EQ(field(id, QStringLiteral("临床诊断")), QStringLiteral("高血压"));
    EXPECT_TRUE(male(id));
}

TEST_F(FerrowTest, ANameItsColumnCannotHoldIsLeftOutAndTheRestStored)
{
    // The limit is read from the column itself, so the test follows the database template if the
    // width changes.
    const int size = TestRecords::TextColumnSize(&db, QStringLiteral("姓名"));
    ASSERT_GT(size, 0);
    // One character too many. The bytes are kept in a named variable because Request holds only
    // the pointer, which must stay valid until addRequest has run.
    const QByteArray name = QString(size + 1, QChar(u'李')).toUtf8();
    addRequest({"H1", "P1", "XLB", nullptr, "2024-05-19 08:00:00", "男", "46", name.constData()});
    const int id = addSample(QStringLiteral("P1"));
    // A value that does not fit is reported but does not make the download fail: the result is
    // still 1.
    ASSERT_EQ(app.Download(id, 1), 1) << failures().toStdString();
    EXPECT_EQ(failures(), QStringLiteral("“姓名”未能保存: 内容超过%1个字符.").arg(size));
    EXPECT_TRUE(field(id, QStringLiteral("姓名")).isEmpty());
    EXPECT_EQ(field(id, QStringLiteral("血流变号")), QStringLiteral("H1"));
    EXPECT_EQ(field(id, QStringLiteral("科别")), QStringLiteral("内科"));
    EXPECT_TRUE(male(id));
}

TEST_F(FerrowTest, DownloadCases)
{
    // S7 has an empty age, H8 an empty sex and H9 is already answered; each serves one of the
    // cases below.
    addRequest({"S7", "P2", "XC", nullptr, "2024-05-19 08:00:00", "女", "", "赵六"});
    addRequest({"H8", "P'3", "XLB", nullptr, "2024-05-19 08:00:00", ""});
    addRequest({"H9", "P4", "XLB", "4"});

    // Sedimentation only: the patient from that request, 血流变号 as it was.
    const int sedOnly = addSample(QStringLiteral("P2"), QStringLiteral("OLD"));
    ASSERT_EQ(app.Download(sedOnly, 1), 1) << failures().toStdString();
    EXPECT_EQ(field(sedOnly, QStringLiteral("血沉号")), QStringLiteral("S7"));
    // Only the number of the kind that was found is written, so a number already in the other
    // field survives.
    EXPECT_EQ(field(sedOnly, QStringLiteral("血流变号")), QStringLiteral("OLD"));
    EXPECT_EQ(field(sedOnly, QStringLiteral("姓名")), QStringLiteral("赵六"));
    EXPECT_FALSE(male(sedOnly));   // "女"
    EXPECT_EQ(field(sedOnly, QStringLiteral("年龄")), QString());   // empty clears

    // A quote in the barcode finds its patient; an empty SEX is not male.
    const int quoted = addSample(QStringLiteral("P'3"));
    ASSERT_EQ(app.Download(quoted, 1), 1) << failures().toStdString();
    EXPECT_EQ(field(quoted, QStringLiteral("血流变号")), QStringLiteral("H8"));
    EXPECT_FALSE(male(quoted));

    // Only an answered request (status '4'), or none: 0 without a message, nothing changed.
    for (const char *barcode : {"P4", "NOBODY"}) {
        // The old number is put in first, so that a download which cleared the field without
        // finding anything would be seen.
        const int id = addSample(QString::fromUtf8(barcode), QStringLiteral("OLD"));
        EXPECT_EQ(app.Download(id, 1), 0) << barcode;
        EXPECT_EQ(field(id, QStringLiteral("血流变号")), QStringLiteral("OLD"));
    }
    EXPECT_TRUE(prompter.messages().isEmpty()) << failures().toStdString();

    // No barcode: 1 and no connection (this one would fail).
    app.m_strHisConnect = QStringLiteral("Driver=NoSuchDriver");
    EXPECT_EQ(app.Download(addSample(QString()), 1), 1);
    // The same broken connection with a barcode does fail, which shows that the call before it
    // never tried to connect. The single message counted below belongs to this call.
    EXPECT_EQ(app.Download(sedOnly, 1), 0);
    EXPECT_EQ(prompter.messages().size(), 1);
}

TEST_F(FerrowTest, AnEmptyConnectStringAsksAndKeepsTheChoiceInMemory)
{
    addRequest({"H1", "P1", "XLB"});
    const int id = addSample(QStringLiteral("P1"));
    // The path is set only so that a save would leave a file to find; the last check of the test
    // shows that there is none.
    app.m_strSettingsPath = site.filePath(QStringLiteral("Ferrow.config"));
    app.m_strHisConnect.clear();
    // Cancelled: 0 without a message.
    EXPECT_EQ(app.Download(id, 1), 0);
    EXPECT_TRUE(prompter.messages().isEmpty());
    // The data source dialog answers with an ODBC; prefix, which has to be gone from the string
    // the app keeps, as the check on m_strHisConnect shows.
    prompter.answerDataSource(QStringLiteral("ODBC;") + hisConnect);
    EXPECT_EQ(app.Download(id, 1), 1) << failures().toStdString();
    EXPECT_EQ(app.m_strHisConnect, hisConnect);
    EXPECT_FALSE(QFile::exists(app.m_strSettingsPath));
}

// ---- Upload ---------------------------------------------------------------------------

class FerrowUploadTest : public FerrowTest
{
protected:
    // Turns both uploads on and sets up everything a billed upload of H1 needs: bindings, a range,
    // a user and prices. Hemorheology has sets on both sides, sedimentation only on the HIS side.
    void SetUp() override
    {
        FerrowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        app.m_bUploadHis = 1;
        app.m_bUploadLis = 1;
        // addSample stores 2.5 for this field, which lies above 2.0, so the result is expected
        // with flag H.
        setRange(QStringLiteral("血浆粘度"), QStringLiteral("1.0-2.0"));
        app.m_hisSets.push_back(MakeSet(Ferrow::kHemorheology, QStringLiteral("LAB_RESULT"),
                                        {{"血浆粘度", "血浆粘度", "XJ"}, {"全血切变率2", "切变率", "QB"}}));
        app.m_hisSets.push_back(MakeSet(Ferrow::kSedimentation, QStringLiteral("LAB_RESULT"),
                                        {{"全血粘度1", "低切", "DQ"}}));
        app.m_lisSets.push_back(MakeSet(Ferrow::kHemorheology, QStringLiteral("RESULTO"),
                                        {{"全血粘度3", "高切", "GQ"}}));
        addRequest({"H1", "P1", "XLB"});
        // The name equals the examining doctor that addSample stores, quote included, so the bill
        // lines find operator U7 by it.
        his.Execute(QStringLiteral("INSERT INTO USERS VALUES ('LAB', 'D''Arcy', 'U7')"));
        // C1 has an amount of 2 and C2 none, to cover both the given amount and the default of 1.
        his.Execute(QStringLiteral("INSERT INTO CLINIC_VS_CHARGE VALUES ('XLB', 'C1', 2), ('XLB', 'C2', NULL)"));
        his.Execute(QStringLiteral("INSERT INTO CURRENT_PRICE_LIST VALUES"
                                   " ('C1', 'A', '血流变', '', '次', 30, 25, 'LAB', 'S1'),"
                                   " ('C2', 'A', '采血', '', '次', 2, 2, 'LAB', 'S2')"));
    }

    // Reads a single value from the HIS. Without a WHERE clause it is of use only while the table
    // holds one row or the query gathers the rows into one.
    QString his1(const QString &sql, const QVariantList &values = {}) { return scalar(his, sql, values); }
};

TEST_F(FerrowUploadTest, UploadAnswersTheLisAndTheHisAndBillsOnce)
{
    // The number H1 is given directly, so the upload is tested without a download before it.
    const int id = addSample(QStringLiteral("P1"), QStringLiteral("H1"));
    ASSERT_EQ(app.Upload(id, 1), 1) << failures().toStdString();

    // LIS: the patient key of sample 7 carries no leading zeros.
    EXPECT_EQ(count(lis, QStringLiteral("PATIENTS"), QStringLiteral("PAT_ID = 'INS202405207'")), 1);
    EXPECT_EQ(scalar(lis, QStringLiteral("SELECT PAT_I_NAME FROM PATIENTS")), QStringLiteral("D'Arcy"));
    EXPECT_EQ(scalar(lis, QStringLiteral("SELECT PAT_DATE FROM PATIENTS")), QStringLiteral("2024-05-20 00:00:00"));
    EXPECT_EQ(scalar(lis, QStringLiteral("SELECT PAT_COM_CODE || '/' || PAT_BAR_CODE FROM PATIENTS")),
              QStringLiteral("XLB/H1"));
    // On this first upload the result carries only the day of the record, at midnight; the second
    // upload below changes it.
    EXPECT_EQ(scalar(lis, QStringLiteral("SELECT RES_CHR || '/' || RES_DATE FROM RESULTO WHERE RES_IT_ECD = 'GQ'")),
              QStringLiteral("4.00/2024-05-20 00:00:00"));

    // HIS: the request answered, one row per binding of its kind.
    EXPECT_EQ(his1(QStringLiteral("SELECT RESULT_STATUS || '/' || TRANSCRIPTIONIST || '/' || VERIFIED_BY || '/'"
                                  " || PERFORMED_BY || '/' || RESULTS_RPT_DATE_TIME FROM LAB_TEST_MASTER")),
              QStringLiteral("4/D'Arcy/李四/LAB/2024-05-20 15:04:05"));
    // The two rows are XJ and QB. The sedimentation binding DQ writes nothing, because this sample
    // has no sedimentation number.
    EXPECT_EQ(count(his, QStringLiteral("LAB_RESULT")), 2);
    // Read from the left: result 2.50, flag H, item number 2, instrument INS, range 1.0-2.0 and
    // the record's time. The 2 agrees with the item row written by addRequest, while the print
    // order of XJ is 1.
    EXPECT_EQ(his1(QStringLiteral("SELECT RESULT || ABNORMAL_INDICATOR || ITEM_NO || INSTRUMENT_ID || PRINT_CONTEXT"
                                  " || RESULT_DATE_TIME FROM LAB_RESULT WHERE REPORT_ITEM_CODE = 'XJ'")),
              QStringLiteral("2.50H2INS1.0-2.02024-05-20 09:08:07"));
    // A shear-rate binding: its value, flag N, no units, no range.
    EXPECT_EQ(his1(QStringLiteral("SELECT RESULT || '/' || ABNORMAL_INDICATOR || '/' || COALESCE(UNITS, 'null')"
                                  " || '/' || COALESCE(PRINT_CONTEXT, 'null') FROM LAB_RESULT WHERE REPORT_ITEM_CODE = 'QB'")),
              QStringLiteral("5/N//"));

    // Billed: one line per charge, numbered on, the amount 1 where none is given.
    EXPECT_EQ(his1(QStringLiteral("SELECT GROUP_CONCAT(ITEM_NO || ':' || ITEM_CODE || ':' || AMOUNT || ':' || COSTS"
                                  " || ':' || OPERATOR_NO || ':' || ORDERED_BY || ':' || BILLING_DATE_TIME, ' ')"
                                  " FROM INP_BILL_DETAIL WHERE PATIENT_ID = 'P1' AND VISIT_ID = 3")),
              QStringLiteral("1:C1:2:30:U7:D1:2024-05-21 10:11:12 2:C2:1:2:U7:D1:2024-05-21 10:11:12"));
    // The indicator goes from '0' to '1' together with the bill lines, and the second upload below
    // then adds none.
    EXPECT_EQ(his1(QStringLiteral("SELECT BILLING_INDICATOR FROM LAB_TEST_MASTER")), QStringLiteral("1"));

    // Again: rows updated in place, no second bill; the LIS result now at the record's time.
    ASSERT_EQ(app.Upload(id, 1), 1) << failures().toStdString();
    EXPECT_EQ(count(lis, QStringLiteral("PATIENTS")), 1);
    EXPECT_EQ(count(lis, QStringLiteral("RESULTO")), 1);
    EXPECT_EQ(scalar(lis, QStringLiteral("SELECT RES_DATE FROM RESULTO")), QStringLiteral("2024-05-20 09:08:07"));
    EXPECT_EQ(count(his, QStringLiteral("LAB_RESULT")), 2);
    EXPECT_EQ(count(his, QStringLiteral("INP_BILL_DETAIL")), 2);
}

TEST_F(FerrowUploadTest, NoChargesNoUserAndNothingToAnswer)
{
    // No USERS row for the examining doctor: OPERATOR_NO NULL.
    his.Execute(QStringLiteral("DELETE FROM USERS"));
    const int id = addSample(QStringLiteral("P1"), QStringLiteral("H1"));
    ASSERT_EQ(app.Upload(id, 1), 1) << failures().toStdString();
    // An unknown operator does not hold up the billing: both charges are still written.
    EXPECT_EQ(count(his, QStringLiteral("INP_BILL_DETAIL"), QStringLiteral("OPERATOR_NO IS NULL")), 2);

    // No charge rows for the item: no bill line, the indicator as it was.
    addRequest({"S1", "P9", "XC"});
    // Only a sedimentation number is given, so the hemorheology bindings stay out and DQ is the
    // one result row expected for S1.
    const int sed = addSample(QStringLiteral("P9"), QString(), QStringLiteral("S1"));
    ASSERT_EQ(app.Upload(sed, 1), 1) << failures().toStdString();
    EXPECT_EQ(count(his, QStringLiteral("INP_BILL_DETAIL"), QStringLiteral("PATIENT_ID = 'P9'")), 0);
    EXPECT_EQ(his1(QStringLiteral("SELECT BILLING_INDICATOR FROM LAB_TEST_MASTER WHERE TEST_NO = 'S1'")),
              QStringLiteral("0"));
    EXPECT_EQ(count(his, QStringLiteral("LAB_RESULT"), QStringLiteral("TEST_NO = 'S1'")), 1);
    // No LIS set answers sedimentation, but the patient row of sample 7 is written again.
    EXPECT_EQ(count(lis, QStringLiteral("PATIENTS"), QStringLiteral("PAT_BAR_CODE = 'S1'")), 1);

    // A request number the HIS does not hold writes nothing anywhere.
    const int before = count(his, QStringLiteral("LAB_RESULT"));
    // A request the HIS does not know is no failure for the caller: the result is 1 and the row
    // counts do not move.
    EXPECT_EQ(app.Upload(addSample(QStringLiteral("P1"), QStringLiteral("NONE")), 1), 1);
    EXPECT_EQ(count(his, QStringLiteral("LAB_RESULT")), before);
    EXPECT_EQ(count(lis, QStringLiteral("PATIENTS")), 1);

    // Both switches off: nothing written.
    app.m_bUploadHis = app.m_bUploadLis = 0;
    addRequest({"H5", "P5", "XLB"});
    EXPECT_EQ(app.Upload(addSample(QStringLiteral("P5"), QStringLiteral("H5")), 1), 1);
    EXPECT_EQ(count(his, QStringLiteral("LAB_RESULT"), QStringLiteral("TEST_NO = 'H5'")), 0);

    // A barcode without request numbers, or no barcode: 1 without a connection.
    app.m_strHisConnect = QStringLiteral("Driver=NoSuchDriver");
    EXPECT_EQ(app.Upload(addSample(QStringLiteral("P1")), 1), 1);
    EXPECT_EQ(app.Upload(addSample(QString(), QStringLiteral("H1")), 1), 1);
    EXPECT_TRUE(prompter.messages().isEmpty()) << failures().toStdString();
    // The HIS refused: 0, with the driver's message only when asked.
    EXPECT_EQ(app.Upload(id, 0), 0);
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(app.Upload(id, 1), 0);
    EXPECT_EQ(prompter.messages().size(), 1);
}

TEST_F(FerrowUploadTest, AFailureBetweenTheBillLinesAndTheIndicatorLeavesNeither)
{
    // The trigger fires only for an update of BILLING_INDICATOR, so answering the request still
    // works and the failure falls after the bill lines. In SQLite, ABORT undoes only the failing
    // statement, so the bill lines vanish only if the app rolls back its own transaction.
    his.Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF BILLING_INDICATOR ON LAB_TEST_MASTER"
                               " BEGIN SELECT RAISE(ABORT, 'billing refused'); END"));
    const int id = addSample(QStringLiteral("P1"), QStringLiteral("H1"));
    EXPECT_EQ(app.Upload(id, 1), 0);
    // The HIS's own message goes to the log; the operator is told in Chinese.
    EXPECT_EQ(failures(), QStringLiteral("数据库操作失败: 数据库出错."));
    EXPECT_EQ(count(his, QStringLiteral("INP_BILL_DETAIL")), 0);
    EXPECT_EQ(his1(QStringLiteral("SELECT BILLING_INDICATOR FROM LAB_TEST_MASTER")), QStringLiteral("0"));
    // What went before stays, one statement at a time.
    EXPECT_EQ(count(his, QStringLiteral("LAB_RESULT")), 2);

    // Once the HIS takes it, the next upload bills exactly once.
    his.Execute(QStringLiteral("DROP TRIGGER refuse"));
    // The indicator was still '0' after the failure, so the retry bills; the results are updated
    // in place.
    ASSERT_EQ(app.Upload(id, 1), 1) << failures().toStdString();
    EXPECT_EQ(count(his, QStringLiteral("INP_BILL_DETAIL")), 2);
    // Neither member may keep a pointer to the sample's data once Upload has returned.
    EXPECT_EQ(app.m_pRecord, nullptr);
    EXPECT_EQ(app.m_pVisc, nullptr);
}

// ---- The same against a PostgreSQL server, where TO_DATE is native and the billing
// transaction is held by the server.

class FerrowServerTest : public FerrowUploadTest
{
protected:
    // Replaces the default sources with two databases on the shared server and leaves their
    // connect strings for SetUp to copy. The skip returns only from this function, which is why
    // each SetUp above asks IsSkipped afterwards.
    void openSources() override
    {
        PgServer &server = PgServer::Shared();
        if (!server.IsRunning())
            GTEST_SKIP() << server.Reason().toStdString();
        // New databases for each test, so that no rows, triggers or functions carry over from one
        // to the next.
        const QString hisBase = server.FreshDatabase();
        const QString lisBase = server.FreshDatabase();
        ASSERT_FALSE(hisBase.isEmpty() || lisBase.isEmpty()) << server.Reason().toStdString();
        hisConnect = server.ConnectString(hisBase);
        lisConnect = server.ConnectString(lisBase);
    }
};

TEST_F(FerrowServerTest, DownloadAndUploadOnAServer)
{
    // H1 from SetUp dates from 19 May, two days after H0, so the download has to order by date and
    // not take the first row it meets.
    addRequest({"H0", "P1", "XLB", nullptr, "2024-05-17 08:00:00"});
    // Added without request numbers: the upload below works with the number that Download stores
    // in the record.
    const int id = addSample(QStringLiteral("P1"));
    ASSERT_EQ(app.Download(id, 1), 1) << failures().toStdString();
    EXPECT_EQ(field(id, QStringLiteral("血流变号")), QStringLiteral("H1"));   // the newer one

    ASSERT_EQ(app.Upload(id, 1), 1) << failures().toStdString();
    EXPECT_EQ(count(lis, QStringLiteral("PATIENTS"), QStringLiteral("PAT_ID = 'INS202405207'")), 1);
    EXPECT_EQ(count(lis, QStringLiteral("RESULTO"), QStringLiteral("RES_CHR = '4.00'")), 1);
    EXPECT_EQ(count(his, QStringLiteral("LAB_RESULT"), QStringLiteral("TEST_NO = 'H1'")), 2);
    // All three values are asked for in one condition, so the count is 1 only if the same row was
    // both answered and billed.
    EXPECT_EQ(count(his, QStringLiteral("LAB_TEST_MASTER"),
                    QStringLiteral("RESULT_STATUS = '4' AND TRANSCRIPTIONIST = 'D''Arcy' AND BILLING_INDICATOR = '1'")),
              1);
    EXPECT_EQ(count(his, QStringLiteral("INP_BILL_DETAIL"), QStringLiteral("OPERATOR_NO = 'U7' AND VISIT_ID = 3")), 2);

    ASSERT_EQ(app.Upload(id, 1), 1) << failures().toStdString();
    // After the second upload the counts are unchanged, so on the server too the rows are updated
    // in place and the bill is not repeated.
    EXPECT_EQ(count(his, QStringLiteral("INP_BILL_DETAIL")), 2);
    EXPECT_EQ(count(his, QStringLiteral("LAB_RESULT")), 2);
    EXPECT_EQ(count(lis, QStringLiteral("RESULTO")), 1);
}

TEST_F(FerrowServerTest, TheServerRollsBackBillLinesWhenTheIndicatorFails)
{
    // PostgreSQL triggers call a function, so the refusal needs one of its own. The exception
    // aborts the open transaction on the server, bill lines included.
    his.Execute(QStringLiteral("CREATE FUNCTION refuse_billing() RETURNS trigger AS $$"
                               " BEGIN RAISE EXCEPTION 'billing refused'; END $$ LANGUAGE plpgsql"));
    his.Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF BILLING_INDICATOR ON LAB_TEST_MASTER"
                               " FOR EACH ROW EXECUTE FUNCTION refuse_billing()"));
    const int id = addSample(QStringLiteral("P1"), QStringLiteral("H1"));
    EXPECT_EQ(app.Upload(id, 1), 0);
    // The HIS's own message goes to the log; the operator is told in Chinese.
    EXPECT_EQ(failures(), QStringLiteral("数据库操作失败: 数据库出错."));
    EXPECT_EQ(count(his, QStringLiteral("INP_BILL_DETAIL")), 0);
    EXPECT_EQ(count(his, QStringLiteral("LAB_TEST_MASTER"), QStringLiteral("BILLING_INDICATOR = '0'")), 1);
    // Results stored before the billing transaction began are kept, as in the SQLite test.
    EXPECT_EQ(count(his, QStringLiteral("LAB_RESULT")), 2);

    // PostgreSQL wants the table named when a trigger is dropped, unlike SQLite. The function may
    // stay, since nothing calls it any more.
    his.Execute(QStringLiteral("DROP TRIGGER refuse ON LAB_TEST_MASTER"));
    ASSERT_EQ(app.Upload(id, 1), 1) << failures().toStdString();
    EXPECT_EQ(count(his, QStringLiteral("INP_BILL_DETAIL")), 2);
}

} // namespace
