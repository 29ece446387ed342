// Gallin against an outpatient clinic's HIS: DSN-less SQLite sources made by fixture SQL.
#include "SiteLinkFixture.h"

#include "plugins/PlugInRecords.h"
#include "plugins/gallin/CBindRowDlg.h"
#include "plugins/gallin/CGallinApp.h"
#include "plugins/gallin/CGallinPages.h"
#include "support/QStringPrinter.h"
#include "support/RenderingPath.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

using Gallin::CGallinApp;
using SiteLink::CBindItem;
using SiteLink::CBindItems;

// The order item's report items, from the HIS's own dictionaries.
const char *const kReportItems[] = {
    "CREATE TABLE LAB_REPORT_ITEM_DICT (ITEM_CODE VARCHAR(10), ITEM_NAME VARCHAR(40), SERIAL_NO VARCHAR(4))",
    "CREATE TABLE LAB_ORDER_VS_REPORT (ORDER_ITEM_CODE VARCHAR(10), REPORT_ITEM_CODE VARCHAR(10))",
    "INSERT INTO LAB_REPORT_ITEM_DICT VALUES ('R1', '全血粘度低切', '3'), ('R2', '血浆粘度', '5'), ('R3', '尿酸', '9')",
    "INSERT INTO LAB_ORDER_VS_REPORT VALUES ('XLB', 'R1'), ('XLB', 'R2'), ('O''K', 'R3')",
    "INSERT INTO LAB_ITEM_DICT VALUES ('血流变', 'XLB'), ('血常规', 'XCG')",
    "INSERT INTO DEPT_DICT VALUES ('D1', '内科'), ('LAB', '检验科')",
};

// A set of bindings (local field, report item name, code), print orders 1, 2, ...
std::unique_ptr<CBindItems> GallinSet(const QList<std::array<const char *, 3>> &bindings)
{
    auto set = std::make_unique<CBindItems>();
    // The set carries no test kind, which is the form Gallin itself writes, so uploads here run on
    // the same kind of set as a stored configuration.
    set->m_bWithTestKind = false;
    set->m_strTableName = QStringLiteral("LAB_RESULT");
    for (const auto &[local, name, code] : bindings) {
        auto item = std::make_unique<CBindItem>();
        item->m_strLocalField = QString::fromUtf8(local);
        // ApplyLocalField takes no argument and works on what the item already holds, so the local
        // field has to be assigned first.
        item->ApplyLocalField();
        item->m_strItemName = QString::fromUtf8(name);
        item->m_strItemCode = QString::fromUtf8(code);
        // The size is read before the item joins the set, so the first binding gets "1" and the
        // second "2". The upload test finds these numbers again as PRINT_ORDER.
        item->m_strPrintOrder = QString::number(set->m_items.size() + 1);
        // The move leaves item null, so everything the item needs has to be set above.
        set->m_items.push_back(std::move(item));
    }
    return set;
}

class GallinTest : public SiteLinkFixture
{
protected:
    void SetUp() override
    {
        // The base goes first: it provides the HIS connection, the paths and the connect strings
        // used below, and also LAB_ITEM_DICT and DEPT_DICT, which kReportItems fills but does not
        // create.
        SiteLinkFixture::SetUp();
        for (const char *sql : kReportItems)
            his.Execute(QString::fromUtf8(sql));
        app.SetDBName(dbPath.toUtf8().constData());
        app.m_strHisConnect = hisConnect;
        app.m_strLisConnect = lisConnect;
        app.m_strItemCode = QStringLiteral("XLB");
        app.m_strDeptCode = QStringLiteral("LAB");
        // Deliberately not the model name: an upload replaces it with "Pimbra", and the change
        // could not be seen if both were the same.
        app.m_strInstrumentCode = QStringLiteral("INS");
        // The clock stands one day after the samples' dates. A time taken from it would begin with
        // 2024-05-21, while the upload test expects 2024-05-20 throughout.
        app.m_now = [] { return QDateTime(QDate(2024, 5, 21), QTime(10, 11, 12)); };
    }

    // Puts one request into the HIS under testNo. Patient name, cause, diagnosis and doctor are
    // fixed, so the tests vary only what they check: sex, age and department.
    void addRequest(const char *testNo, const char *sex = "男", const char *age = "45", const char *dept = "D1")
    {
        // A null pointer becomes an invalid QVariant, that is a database null, while "" stays an
        // empty text. The download case with an empty AGE uses the latter.
        const auto text = [](const char *t) { return t ? QVariant(QString::fromUtf8(t)) : QVariant(); };
        // The four values are bound in the order of the question marks, so a test number such as
        // B1'2 needs no escaping. The doctor is a literal, where the doubled quote stores O'Neil.
        his.Execute(QStringLiteral("INSERT INTO LAB_TEST_MASTER (TEST_NO, PATIENT_ID, RESULT_STATUS, ORDERING_DEPT,"
                                   " NAME, SEX, AGE, TEST_CAUSE, RELEVANT_CLINIC_DIAG, ORDERING_PROVIDER)"
                                   " VALUES (?, 'P1', '4', ?, '王芳', ?, ?, '复查', '高血压', 'O''Neil')"),
                    {text(testNo), text(dept), text(sex), text(age)});
    }

    // Adds a local sample that already has an age of 30 and the male sex. A download that leaves a
    // field alone therefore shows "30" or "男" afterwards, not an empty text.
    int addSample(const QString &barcode)
    {
        // Date and time are separate fields. 1899-12-30 is day zero of the OLE date type, so 时间
        // holds a time of day only; joined with 日期 it gives the 2024-05-20 09:08:07 that the
        // upload writes as RESULT_DATE_TIME.
        const int id = addRecord({{QStringLiteral("条码"), DaoValue(barcode)},
                                  {QStringLiteral("年龄"), DaoValue(30)},
                                  {QStringLiteral("性别"), DaoValue(true)},
                                  {QStringLiteral("血浆粘度"), DaoValue(2.5f)},
                                  {QStringLiteral("检验医生"), DaoValue(QStringLiteral("D'Arcy"))},
                                  {QStringLiteral("核对医生"), DaoValue(QStringLiteral("李四"))},
                                  {QStringLiteral("核对日期"), DaoValue(QDateTime(QDate(2024, 5, 20), QTime(15, 4, 5)))},
                                  {QStringLiteral("日期"), DaoValue(QDateTime(QDate(2024, 5, 20), QTime(0, 0)))},
                                  {QStringLiteral("时间"), DaoValue(QDateTime(QDate(1899, 12, 30), QTime(9, 8, 7)))}});
        // Two measured points in rising order: 20.5 at 1 and 4.0 at 200. The binding to 全血粘度2
        // takes the second one, hence the 4.00 in the uploaded row.
        addVisc(id, 1.0f, 20.5f);
        addVisc(id, 200.0f, 4.0f);
        return id;
    }

    // Whatever the prompter was told, joined into one text, so that a failed check prints the
    // reason the operator would have seen.
    QString failures() const { return prompter.messages().join(QLatin1Char('\n')); }

    CGallinApp app;
    CScriptedPrompter prompter;
    // Has to stay below prompter: it is built from it, and since members are destroyed in reverse
    // order it is gone before the prompter it refers to.
    PrompterOverride over{prompter};
};

// ---- Download -------------------------------------------------------------------------

TEST_F(GallinTest, DownloadFillsThePatientOfTheRequestNamedByTheBarcode)
{
    // The quote in the test number would end an SQL literal early if the barcode were pasted into
    // the query text.
    addRequest("B1'2", "女", "", "D1");
    addRequest("B2", "男", "61", "D9");   // a department that DEPT_DICT does not know
    const struct { const char *barcode; int result; const char *name, *sex, *age, *dept; } cases[] = {
        {"B1'2", 1, "王芳", "女", "30", "内科"},   // empty AGE: 年龄 unchanged
        {"B2", 1, "王芳", "男", "61", ""},         // no department row: 科别 untouched
        {"B3", 0, "", "男", "30", ""},            // no such TEST_NO
        {"", 1, "", "男", "30", ""},              // no barcode: nothing to do
    };
    for (const auto &c : cases) {
        // Each case gets a fresh sample, so values filled in by one case cannot pass for the
        // result of the next.
        const int id = addSample(QString::fromUtf8(c.barcode));
        EXPECT_EQ(app.Download(id, 1), c.result) << c.barcode << failures().toStdString();
        EXPECT_EQ(field(id, QStringLiteral("姓名")), QString::fromUtf8(c.name)) << c.barcode;
        EXPECT_EQ(field(id, QStringLiteral("性别")), QString::fromUtf8(c.sex)) << c.barcode;
        EXPECT_EQ(field(id, QStringLiteral("年龄")), QString::fromUtf8(c.age)) << c.barcode;
        EXPECT_EQ(field(id, QStringLiteral("科别")), QString::fromUtf8(c.dept)) << c.barcode;
        // A sample without a barcode also answers 1 but has no request behind it, so the result
        // alone does not tell whether doctor and diagnosis were filled.
        if (c.result == 1 && *c.barcode) {
            EXPECT_EQ(field(id, QStringLiteral("送检医生")), QStringLiteral("O'Neil"));
            EXPECT_EQ(field(id, QStringLiteral("临床诊断")), QStringLiteral("高血压"));
        }
    }
    // Covers all four cases: even the barcode without a request, which answers 0, is not reported
    // to the operator.
    EXPECT_TRUE(prompter.messages().isEmpty()) << failures().toStdString();
}

// ---- Upload ---------------------------------------------------------------------------

class GallinUploadTest : public GallinTest
{
protected:
    void SetUp() override
    {
        GallinTest::SetUp();
        app.m_bUploadHis = 1;
        app.m_bUploadLis = 1;   // stored only: nothing goes to a LIS
        // Two bindings in the HIS set mean two LAB_RESULT rows for each uploaded sample, with the
        // codes XJ and GQ.
        app.m_hisSets.push_back(GallinSet({{"血浆粘度", "血浆粘度", "XJ"}, {"全血粘度2", "高切", "GQ"}}));
        app.m_lisSets.push_back(GallinSet({{"全血粘度1", "低切", "DQ"}}));
        // This range decides the flag of 血浆粘度 in the tests below: the sample's 2.5 lies above it
        // and gives H, 1.5 gives N and 0 gives L.
        setRange(QStringLiteral("血浆粘度"), QStringLiteral("1.0-2.0"));
    }

    QString his1(const QString &sql) { return scalar(his, sql); }
};

TEST_F(GallinUploadTest, UploadAnswersTheRequestWithPimbraRows)
{
    addRequest("B1");
    const int id = addSample(QStringLiteral("B1"));
    ASSERT_EQ(app.Upload(id, 1), 1) << failures().toStdString();
    // In SQL, joining with a null gives null, so one column left unfilled would spoil the whole
    // text. TRANSCRIPTIONIST comes from 检验医生, VERIFIED_BY from 核对医生, PERFORMED_BY from the
    // department code, and both times from 核对日期. The status was already 4 when the request was
    // added.
    EXPECT_EQ(his1(QStringLiteral("SELECT RESULT_STATUS || '/' || TRANSCRIPTIONIST || '/' || VERIFIED_BY || '/'"
                                  " || PERFORMED_BY || '/' || RESULTS_RPT_DATE_TIME || '/' || EXECUTE_DATE"
                                  " FROM LAB_TEST_MASTER")),
              QStringLiteral("4/D'Arcy/李四/LAB/2024-05-20 15:04:05/2024-05-20 15:04:05"));
    // Without LAB_TEST_ITEMS rows the request's item number is "1"; no PRINT_CONTEXT.
    EXPECT_EQ(his1(QStringLiteral("SELECT GROUP_CONCAT(PRINT_ORDER || ':' || ITEM_NO || ':' || RESULT || ':'"
                                  " || ABNORMAL_INDICATOR || ':' || INSTRUMENT_ID || ':' || RESULT_DATE_TIME || ':'"
                                  " || COALESCE(PRINT_CONTEXT, 'null'), ' ') FROM LAB_RESULT ORDER BY PRINT_ORDER"))
                  .toStdString(),
              "1:1:2.50:H:Pimbra:2024-05-20 09:08:07:null 2:1:4.00:L:Pimbra:2024-05-20 09:08:07:null");
    // The sum is 0 only if both LIS tables are empty, although the LIS switch is on and a LIS set
    // is configured.
    EXPECT_EQ(count(lis, QStringLiteral("PATIENTS")) + count(lis, QStringLiteral("RESULTO")), 0);
    EXPECT_EQ(count(his, QStringLiteral("INP_BILL_DETAIL")), 0);

    // From now on the LIS page shows the model as instrument code.
    EXPECT_EQ(app.m_strInstrumentCode, QStringLiteral("Pimbra"));
    // The sheet is built after the upload because its pages show the settings as they are at
    // construction.
    Gallin::CGallinSheet sheet(app);
    EXPECT_EQ(sheet.LisPage()->m_instrument.code->text(), QStringLiteral("Pimbra"));
    sheet.Tabs()->setCurrentIndex(1);
    EXPECT_TRUE(SaveRendering(sheet, QStringLiteral("GallinSheet-LisAfterUpload")));

    // Again, with the request's item line now present: the rows of that line are written,
    // and a second upload updates them in place.
    his.Execute(QStringLiteral("INSERT INTO LAB_TEST_ITEMS VALUES ('B1', '3', 'XLB')"));
    // Removes the rows of the first upload, which carry item number 1. The count of 2 below then
    // speaks for the two later uploads alone.
    his.Execute(QStringLiteral("DELETE FROM LAB_RESULT"));
    // 1.5 lies inside 1.0-2.0, so the flag must change from H to N along with the value.
    db.Execute(QStringLiteral("UPDATE TestData SET 血浆粘度 = 1.5 WHERE TestDataID = ?"), {id});
    ASSERT_EQ(app.Upload(id, 1), 1) << failures().toStdString();
    ASSERT_EQ(app.Upload(id, 1), 1) << failures().toStdString();
    // Two bindings uploaded twice would leave four rows if the second upload inserted again.
    EXPECT_EQ(count(his, QStringLiteral("LAB_RESULT")), 2);
    EXPECT_EQ(his1(QStringLiteral("SELECT ITEM_NO || ':' || RESULT || ':' || ABNORMAL_INDICATOR FROM LAB_RESULT"
                                  " WHERE REPORT_ITEM_CODE = 'XJ'")),
              QStringLiteral("3:1.50:N"));
}

// A zero result is compared with its range like any other value.
TEST_F(GallinUploadTest, ZeroResultIsFlaggedAgainstItsRange)
{
    addRequest("B1");
    his.Execute(QStringLiteral("INSERT INTO LAB_TEST_ITEMS VALUES ('B1', '3', 'XLB')"));
    const int id = addSample(QStringLiteral("B1"));
    // Replaces the sample's 2.5. The row must still be written, as 0.00, and 0 below the lower
    // limit 1.0 gives L; a zero taken for a missing result would give neither.
    db.Execute(QStringLiteral("UPDATE TestData SET 血浆粘度 = 0 WHERE TestDataID = ?"), {id});
    ASSERT_EQ(app.Upload(id, 1), 1) << failures().toStdString();
    EXPECT_EQ(his1(QStringLiteral("SELECT RESULT || ':' || ABNORMAL_INDICATOR FROM LAB_RESULT"
                                  " WHERE REPORT_ITEM_CODE = 'XJ'")),
              QStringLiteral("0.00:L"));
}

TEST_F(GallinUploadTest, NothingToAnswer)
{
    addRequest("B1");
    // No request of that barcode; no barcode at all; uploading to the HIS switched off.
    const int unknown = addSample(QStringLiteral("B9"));
    // An upload without a matching request counts as done and answers 1, unlike a download, which
    // answers 0 for an unknown barcode.
    EXPECT_EQ(app.Upload(unknown, 1), 1);
    EXPECT_EQ(app.Upload(addSample(QString()), 1), 1);
    // The next sample carries B1, which does have a request, so only the switch can keep the
    // upload from writing.
    app.m_bUploadHis = 0;
    EXPECT_EQ(app.Upload(addSample(QStringLiteral("B1")), 1), 1);
    EXPECT_EQ(count(his, QStringLiteral("LAB_RESULT")), 0);
    EXPECT_EQ(his1(QStringLiteral("SELECT RESULT_STATUS FROM LAB_TEST_MASTER")), QStringLiteral("4"));
    // COUNT of a column skips nulls, so 0 means that TRANSCRIPTIONIST is still null and the
    // request was not touched.
    EXPECT_EQ(his1(QStringLiteral("SELECT COUNT(TRANSCRIPTIONIST) FROM LAB_TEST_MASTER")), QStringLiteral("0"));
    // Both pointers have to be null again once Upload returns, so that nothing keeps referring to
    // the record sets of a finished call.
    EXPECT_EQ(app.m_pRecord, nullptr);
    EXPECT_EQ(app.m_pVisc, nullptr);
    EXPECT_TRUE(prompter.messages().isEmpty()) << failures().toStdString();

    // A HIS that cannot answer: the driver's message, 0, the record sets withdrawn.
    app.m_bUploadHis = 1;
    his.Execute(QStringLiteral("DROP TABLE LAB_RESULT"));
    EXPECT_EQ(app.Upload(addSample(QStringLiteral("B1")), 0), 0);
    // The failing path has to clear the pointer just as the successful one does.
    EXPECT_EQ(app.m_pRecord, nullptr);
}

// ---- Configuration --------------------------------------------------------------------

TEST_F(GallinTest, BindingDialogOffersTheOrderItemsReportItems)
{
    // LAB_ORDER_VS_REPORT links XLB to R1 and R2, and O'K to R3. The second code also shows that a
    // quote in the order item does not break the query.
    const struct { const char *order; QStringList names; } cases[] = {
        {"XLB", {QStringLiteral("全血粘度低切"), QStringLiteral("血浆粘度")}},
        {"O'K", {QStringLiteral("尿酸")}},
        {"", {}},   // no order item: nothing read
    };
    for (const auto &c : cases) {
        Gallin::CBindRowDlg dlg(nullptr, hisConnect, QString::fromUtf8(c.order), dbPath);
        // The dialog is never shown, so its initialisation is called by hand; this is the step
        // that fills the combo box.
        dlg.OnInitDialog();
        QStringList names;
        for (int i = 0; i < dlg.itemNameCombo()->count(); ++i)
            names << dlg.itemNameCombo()->itemText(i);
        // Both lists are sorted before the comparison, so the order in which the HIS returns its
        // rows does not matter.
        names.sort();
        QStringList expected = c.names;
        expected.sort();
        EXPECT_EQ(names, expected) << c.order;
    }
    Gallin::CBindRowDlg dlg(nullptr, hisConnect, QStringLiteral("XLB"), dbPath);
    dlg.OnInitDialog();
    // The row is looked up by its text because the position of an entry is not fixed by this test.
    const int row = dlg.itemNameCombo()->findText(QStringLiteral("血浆粘度"));
    dlg.itemNameCombo()->setCurrentIndex(row);
    // The handler is called directly with the chosen row. It has to bring code and print order
    // from the same dictionary row, here R2 with serial number 5.
    dlg.OnSelectReportItem(row);
    EXPECT_EQ(dlg.itemCodeEdit()->text(), QStringLiteral("R2"));
    EXPECT_EQ(dlg.printOrderEdit()->text(), QStringLiteral("5"));
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_TRUE(SaveRendering(dlg, QStringLiteral("GallinBindRowDlg")));
}

TEST_F(GallinTest, SheetListsFromTheHisAndOpensTheBindingDialogsWithoutAMenu)
{
    // With one HIS set present and no LIS set, the new sets must bring the totals to two and one.
    app.m_hisSets.push_back(GallinSet({{"血浆粘度", "血浆粘度", "XJ"}}));
    Gallin::CGallinSheet sheet(app);
    Gallin::CHisProp *hisPage = sheet.HisPage();
    Gallin::CLisProp *lisPage = sheet.LisPage();
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_EQ(hisPage->m_item.names->count(), 2);
    EXPECT_EQ(hisPage->m_dept.names->count(), 2);
    EXPECT_EQ(hisPage->SetList()->item(0)->text(), QStringLiteral("LAB_RESULT"));
    // Selecting the second order item is enough to change the code beside it from XLB to XCG; no
    // handler is called here.
    hisPage->m_item.names->setCurrentIndex(1);
    EXPECT_EQ(hisPage->m_item.code->text(), QStringLiteral("XCG"));
    EXPECT_TRUE(SaveRendering(sheet, QStringLiteral("GallinSheet")));

    struct Opened { Ferrow::BindTarget target; QString connect, itemCode; };
    QList<Opened> opened;
    // Takes the place of the binding dialog: it notes what the page passed, fills the set as an
    // operator would and returns true for accepted.
    const auto fake = [&opened](QWidget *, Ferrow::BindTarget target, const QString &, const QString &connect,
                                const QString &itemCode, CBindItems &set) {
        opened.append({target, connect, itemCode});
        set.m_strTableName = QStringLiteral("NEW");
        set.m_items.push_back(std::make_unique<CBindItem>());
        return true;
    };
    hisPage->m_editBindings = fake;
    lisPage->m_editBindings = fake;
    // OnNew must go straight to the dialog. Were a menu run, the test would fail here instead of
    // waiting for a click.
    hisPage->m_runMenu = lisPage->m_runMenu = [](QMenu &, const QPoint &) {
        ADD_FAILURE() << "no menu";
        return 0;
    };
    hisPage->OnNew();
    lisPage->OnNew();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].target, Ferrow::BindTarget::His);
    EXPECT_EQ(opened[0].connect, hisConnect);
    EXPECT_EQ(opened[1].target, Ferrow::BindTarget::Lis);
    EXPECT_EQ(opened[1].connect, lisConnect);
    // Both pages pass XCG, the item just selected on the HIS page, although the settings still
    // came in with XLB. The LIS page has to follow the HIS page's choice before anything is
    // applied.
    EXPECT_EQ(opened[0].itemCode, QStringLiteral("XCG"));
    EXPECT_EQ(opened[1].itemCode, QStringLiteral("XCG"));
    EXPECT_EQ(lisPage->SetList()->item(0)->text(), QStringLiteral("NEW"));

    // Carries the pages' state into the settings: the selected item, and the new sets behind those
    // already there.
    sheet.Apply(app);
    EXPECT_EQ(app.m_strItemCode, QStringLiteral("XCG"));
    ASSERT_EQ(app.m_hisSets.size(), 2u);
    ASSERT_EQ(app.m_lisSets.size(), 1u);
    // New sets are stored in Gallin's form.
    app.SettingsBytes();
    // Read after SettingsBytes, whose returned bytes are dropped here: the test calls it for what
    // saving does to the sets. Index 1 is the set added through OnNew.
    EXPECT_EQ(app.m_hisSets[1]->GetRuntimeClass()->schema(), 1);
    EXPECT_EQ(app.m_lisSets[0]->GetRuntimeClass()->schema(), 1);
    EXPECT_TRUE(prompter.messages().isEmpty()) << failures().toStdString();
}

TEST_F(GallinTest, AnEmptyHisConnectStringFillsNoLists)
{
    // Cleared before the sheet is built, since the sheet takes its connect string from the
    // settings.
    app.m_strHisConnect.clear();
    Gallin::CGallinSheet sheet(app);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_EQ(sheet.HisPage()->m_item.names->count(), 0);
    EXPECT_EQ(sheet.HisPage()->m_dept.names->count(), 0);
    // Looks at every call, not just messages: the operator must not be asked for a data source
    // either.
    EXPECT_TRUE(prompter.calls().isEmpty());
}

} // namespace
