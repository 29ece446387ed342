/*
 * Exercises the exchange of patients and results between local samples and a hospital database,
 * played by an SQLite file in a temporary directory. Downloads look up an examination in tijian by
 * the sample's barcode and fill the local record; uploads write the measured values to xieliubian.
 * The fixture gives the plug-in and the tests separate connections to that file, so the tests can
 * prepare and inspect what the plug-in sees. A scripted prompter stands for the operator and
 * collects the messages. Further tests cover age calculation, protected settings, nested calls and
 * the built module loaded through CNetDevice.
 */
#include "PlugInFixture.h"

#include "app/CNetDevice.h"
#include "model/TestRecords.h"
#include "plugins/harnet/CHarnetApp.h"
#include "plugins/odbc/OdbcConnection.h"
#include "plugins/PlugInRecords.h"
#include "platform/ProtectedText.h"

#include "platform/CSettingsStore.h"

#include <QTemporaryDir>

namespace {

class HarnetTest : public PlugInFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because it prepares the local database whose path is handed to the
        // app next.
        PlugInFixture::SetUp();
        app.SetDBName(dbPath.toUtf8().constData());
        app.m_strConnect = QStringLiteral("Driver=SQLite3;Database=") + site.filePath(QStringLiteral("centre.db"));
        // Fixes the year used for ages: a birth date of 85-07-01 gives 39 in whatever year the
        // tests run.
        app.m_today = [] { return QDate(2024, 6, 1); };
        centre.Open(app.m_strConnect);
        centre.Execute(QStringLiteral("CREATE TABLE tijian (jcrq TEXT, xsh INTEGER, kh TEXT, xm TEXT, xb TEXT, csrq TEXT)"));
        centre.Execute(QStringLiteral(
            "CREATE TABLE xieliubian (kh TEXT, jcrq TEXT, qxnd1 TEXT, qxnd5 TEXT, qxnd30 TEXT, qxnd200 TEXT,"
            " xjnd TEXT, yj TEXT, qxdqhynd TEXT, qxgqhynd TEXT, qxdqxdzs TEXT, qxgqxdzs TEXT,"
            " hxbbxzsTK TEXT, hxbjjzs TEXT, hxbgxzs TEXT, jgfx TEXT)"));
    }

    // Adds an examination on the samples' day. The card number follows from xsh, so 7 gives K7,
    // and the name ends in blanks that a download has to remove.
    void addExamination(int xsh, const QString &sex, const QString &birth)
    {
        centre.Execute(QStringLiteral("INSERT INTO tijian VALUES (?, ?, ?, ?, ?, ?)"),
                       {QStringLiteral("2024/05/20"), xsh, QStringLiteral("K%1").arg(xsh),
                        QStringLiteral("张三  "), sex, birth});
    }

    // The barcode is the examination's xsh written as text; that is the only link between the two
    // databases set up here.
    int addSample(const QString &barcode)
    {
        return addRecord({{QStringLiteral("条码"), DaoValue(barcode)},
                          {QStringLiteral("日期"), DaoValue(QDateTime(QDate(2024, 5, 20), QTime(9, 0)))}});
    }

    // Counts the uploaded rows that meet a condition. The default 1 = 1 holds for every row, and
    // the condition goes into the SQL text as it is.
    int rows(const QString &where = QStringLiteral("1 = 1"))
    {
        Odbc::CStatement count(centre, QStringLiteral("SELECT COUNT(*) AS c FROM xieliubian WHERE ") + where);
        count.Execute();
        count.Fetch();
        return count.Value(QStringLiteral("c")).toInt();
    }

    // Declared before the connection, so it is destroyed after it: the database file is closed by
    // the time its directory is removed.
    QTemporaryDir site;
    Harnet::CHarnetApp app;
    Odbc::CConnection centre;
    CScriptedPrompter prompter;
    PrompterOverride over{prompter};
};

TEST(HarnetAge, TwoDigitBirthYears)
{
    // A two-digit year belongs to the 1900s: 85 gives 2024 - 1985 = 39 and 30 gives 94. Only a
    // year is passed as today, so the birthday within the year plays no part. A text without a
    // readable year gives -1.
    const struct { const char *birth; int age; } cases[] = {
        {"85-07-01", 39}, {"30-01-01", 94}, {"24-12-31", 1}, {"1985-07-01", 1}, {"x-1-1", -1}};
    for (const auto &c : cases)
        EXPECT_EQ(Harnet::AgeFromBirth(QString::fromLatin1(c.birth), 2024), c.age) << c.birth;
}

TEST_F(HarnetTest, DownloadFillsThePatientBySex)
{
    // 男性 counts as male like the plain 男, while an empty text is stored as false, the same as 女.
    const struct { int xsh; const char *sex; bool male; } cases[] = {
        {101, "男", true}, {102, "男性", true}, {103, "女", false}, {104, "", false}};
    for (const auto &c : cases) {
        addExamination(c.xsh, QString::fromUtf8(c.sex), QStringLiteral("85-07-01"));
        const int id = addSample(QString::number(c.xsh));
        ASSERT_EQ(app.Download(id, 1), 1) << prompter.messages().join(QLatin1Char('\n')).toStdString();
        // Opened anew after the download, so the checks read what was stored in the database.
        PlugIn::CHemraRecordset record(&db);
        record.OpenRecord(id);
        EXPECT_EQ(record.GetFieldText(QStringLiteral("姓名")), QStringLiteral("张三"));
        EXPECT_EQ(record.GetFieldValue(QStringLiteral("性别")).toBool(), c.male) << c.sex;
        EXPECT_EQ(record.GetFieldText(QStringLiteral("年龄")), QStringLiteral("39"));
    }
    // No such examination: 0 without a message.
    EXPECT_EQ(app.Download(addSample(QStringLiteral("999")), 1), 0);
    EXPECT_TRUE(prompter.messages().isEmpty());
}

// The hospital system's texts are not checked where they are entered: one its column
// cannot hold is left out and named in Chinese, and the rest of the patient goes in.
TEST_F(HarnetTest, DownloadLeavesOutOnlyATextItsColumnCannotHold)
{
    // The limits are read from the local table itself, so the text built below is exactly one
    // character too long whatever the column's size.
    const int nameSize = TestRecords::TextColumnSize(&db, QStringLiteral("姓名"));
    const int cardSize = TestRecords::TextColumnSize(&db, QStringLiteral("卡号"));
    ASSERT_GT(nameSize, 0);
    // In each case one text is too long and the other fits. qMax keeps the length valid when there
    // is no 卡号 column and its size is not positive; that case is then skipped in the loop.
    const struct { const char *field; int xsh; QString kh, xm; } cases[] = {
        {"姓名", 301, QStringLiteral("K301"), QString(nameSize + 1, QChar(u'李'))},
        {"卡号", 302, QString(qMax(cardSize, 1) + 1, u'9'), QStringLiteral("王五")},
    };
    for (const auto &c : cases) {
        if (QString::fromUtf8(c.field) == QStringLiteral("卡号") && cardSize <= 0)
            continue;   // a TestData without 卡号
        // Each case expects exactly one message, so those of the previous case have to go.
        prompter.clear();
        // Inserted directly because addExamination fixes both the name and the card number.
        centre.Execute(QStringLiteral("INSERT INTO tijian VALUES (?, ?, ?, ?, ?, ?)"),
                       {QStringLiteral("2024/05/20"), c.xsh, c.kh, c.xm, QStringLiteral("男"),
                        QStringLiteral("85-07-01")});
        const int id = addSample(QString::number(c.xsh));
        // A text left out does not make the download fail: it still answers 1, and the message
        // alone tells of the loss.
        EXPECT_EQ(app.Download(id, 1), 1) << c.field;
        ASSERT_EQ(prompter.messages().size(), 1) << c.field;
        EXPECT_EQ(prompter.messages().first(),
                  QStringLiteral("“%1”未能保存: 内容超过%2个字符.")
                      .arg(QString::fromUtf8(c.field))
                      .arg(TestRecords::TextColumnSize(&db, QString::fromUtf8(c.field))));
        PlugIn::CHemraRecordset record(&db);
        record.OpenRecord(id);
        // The field must stay null, not hold a shortened text that could pass for the real name or
        // card number.
        EXPECT_TRUE(record.GetFieldValue(QString::fromUtf8(c.field)).isNull()) << c.field;
        EXPECT_TRUE(record.GetFieldValue(QStringLiteral("性别")).toBool()) << c.field;
        EXPECT_EQ(record.GetFieldText(QStringLiteral("年龄")), QStringLiteral("39")) << c.field;
    }
}

// A failing query of the hospital system, and a source the driver manager does not know,
// are told in Chinese; the driver's own message goes to the log only.
TEST_F(HarnetTest, HospitalDatabaseErrorsAreToldInChinese)
{
    centre.Execute(QStringLiteral("DROP TABLE tijian"));
    EXPECT_EQ(app.Download(addSample(QStringLiteral("5")), 1), 0);
    // The answer is set before DoConfig, which asks for a data source and then tries to connect to
    // the one it gets.
    prompter.answerDataSource(QStringLiteral("DSN=hemra-no-such-source"));
    app.DoConfig(nullptr);
    // Comparing the whole list also fixes the order and shows that neither failure is told twice.
    EXPECT_EQ(prompter.messages(), (QStringList{QStringLiteral("数据库操作失败: 数据库中没有表 tijian."),
                                                QStringLiteral("ODBC: 无法连接数据源.")}));
    EXPECT_TRUE(InOperatorWords(prompter.messages()));
}

TEST_F(HarnetTest, UploadInsertsThenUpdatesWithQuotesKept)
{
    addExamination(7, QStringLiteral("男"), QStringLiteral("85-07-01"));
    const int id = addSample(QStringLiteral("7"));
    // Only the points 1 and 5 are measured, which leaves qxnd30 and qxnd200 without a value.
    addVisc(id, 1.0f, 20.5f);
    addVisc(id, 5.0f, 10.25f);
    // The values are bound, so the quotes reach the local record unchanged and any damage must
    // come from the upload.
    db.Execute(QStringLiteral("UPDATE TestData SET [血浆粘度] = ?, [结果分析] = ? WHERE TestDataID = ?"),
               {1.5f, QStringLiteral("it's O'K"), id});
    ASSERT_EQ(app.Upload(id, 1), 1) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(rows(), 1);
    Odbc::CStatement select(centre, QStringLiteral("SELECT * FROM xieliubian"));
    select.Execute();
    ASSERT_TRUE(select.Fetch());
    // The sample has no card number and nothing was downloaded, so K7 can only come from the
    // examination that Upload finds through the barcode.
    EXPECT_EQ(select.Text(QStringLiteral("kh")), QStringLiteral("K7"));
    // The sample's 2024-05-20 goes out with a two-digit year.
    EXPECT_EQ(select.Text(QStringLiteral("jcrq")), QStringLiteral("24-05-20"));
    EXPECT_EQ(select.Text(QStringLiteral("qxnd1")), QStringLiteral("20.50"));
    EXPECT_EQ(select.Text(QStringLiteral("qxnd5")), QStringLiteral("10.25"));
    // A point that was not measured stays null; 0.00 would look like a result.
    EXPECT_TRUE(select.Value(QStringLiteral("qxnd30")).isNull());
    EXPECT_TRUE(select.Value(QStringLiteral("qxnd200")).isNull());
    EXPECT_TRUE(select.Text(QStringLiteral("jgfx")).contains(QStringLiteral("it's O'K")));

    ASSERT_EQ(app.Upload(id, 1), 1);
    // Still one row: the second upload has to find the first one's row and update it.
    EXPECT_EQ(rows(), 1);
}

TEST_F(HarnetTest, EmptyRecordWritesNothingAndAStrayBarcodeIsRefused)
{
    addExamination(8, QStringLiteral("女"), QString());
    const int id = addSample(QStringLiteral("8"));
    // A measured value of 0 counts as no value, so this sample has nothing to send.
    addVisc(id, 1.0f, 0.0f);
    // No phrases: the analysis text is empty too.
    CSettingsStore settings(CSettingsStore::kWorkstation);
    settings.WriteProfileInt(QStringLiteral("Analyse"), QStringLiteral("Valid"), 1);
    // All ten phrases are emptied, since a single one left could put text into the analysis and
    // make the record worth writing.
    for (int i = 0; i < 10; ++i)
        settings.WriteProfileString(QStringLiteral("Analyse"), QString::number(i), QString());
    // Having nothing to write is not a failure: the answer is 1 and no row appears.
    EXPECT_EQ(app.Upload(id, 1), 1);
    EXPECT_EQ(rows(), 0);

    addExamination(123, QStringLiteral("女"), QString());
    // Examination 123 exists, so a conversion that stops at the letter would send this sample's
    // results to another patient.
    const int stray = addSample(QStringLiteral("123A"));
    // A real value, so the refusal cannot be mistaken for the empty record above.
    addVisc(stray, 1.0f, 3.0f);
    EXPECT_EQ(app.Upload(stray, 1), 0);
    EXPECT_EQ(rows(), 0);
    // The one message belongs to the refused barcode; the empty record was passed over silently.
    EXPECT_EQ(prompter.messages().size(), 1);
}

TEST_F(HarnetTest, SettingsKeepThePasswordProtected)
{
    app.m_strConnect = QStringLiteral("DSN=centre;UID=lab;PWD=geheim");
    const QByteArray bytes = app.SettingsBytes();
    EXPECT_FALSE(bytes.contains("geheim"));
    Harnet::CHarnetApp again;
    ASSERT_TRUE(again.ReadSettings(bytes));
    // The connect string is still protected after reading, so it has to be unprotected before its
    // password can be compared.
    QString plain, error;
    ASSERT_TRUE(UnprotectConnectString(again.m_strConnect, plain, error));
    EXPECT_EQ(ConnectStringValue(plain, QStringLiteral("PWD")), QStringLiteral("geheim"));
    // Five bytes are too few for a complete file, and reading has to report that with false.
    EXPECT_FALSE(again.ReadSettings(bytes.left(5)));
}

// The chooser of a first download lets a second request through: it gets 0.
class ReenteringPrompter : public CScriptedPrompter
{
public:
    bool chooseDataSource(QWidget *, const QStringList &, QString &connectString) override
    {
        // Runs while the outer Download is still waiting for this chooser, and only then is the
        // source handed over.
        inner = app->Download(id, 1);
        connectString = target;
        return true;
    }
    Harnet::CHarnetApp *app = nullptr;
    int id = 0;
    // Starts at a value the test does not expect, so a 0 proves that the nested call took place
    // and was turned away.
    int inner = -1;
    QString target;
};

TEST_F(HarnetTest, ASecondDownloadFromInsideTheChooserGetsZero)
{
    addExamination(9, QStringLiteral("男"), QStringLiteral("85-07-01"));
    const int id = addSample(QStringLiteral("9"));
    ReenteringPrompter chooser;
    chooser.app = &app;
    chooser.id = id;
    chooser.target = app.m_strConnect;
    // Takes over from the fixture's prompter until the test ends; chooser is declared first and so
    // outlives it.
    PrompterOverride use(chooser);
    // An empty connect string is what makes Download open the chooser. It was copied to target
    // above, so the chooser can give it back.
    app.m_strConnect.clear();
    EXPECT_EQ(app.Download(id, 1), 1);
    EXPECT_EQ(chooser.inner, 0);
    // The chosen source is kept for the next calls.
    EXPECT_EQ(app.m_strConnect, chooser.target);
}

// A restart: the built module reads the source stored beside it when it loads, and
// downloads from there without asking for one.
TEST_F(HarnetTest, TheBuiltModuleDownloadsFromTheSourceStoredBesideIt)
{
    addExamination(11, QStringLiteral("女"), QStringLiteral("85-07-01"));
    const int id = addSample(QStringLiteral("11"));
    const QString module = installPlugIn(QStringLiteral("Harnet"));
    // Written before Load because the module reads its settings while loading; a file put there
    // later would not be seen.
    writeFile(QFileInfo(module).absolutePath() + QStringLiteral("/Harnet.Config"), app.SettingsBytes());
    CNetDevice device;
    ASSERT_TRUE(device.Load(module)) << qPrintable(device.errorString());
    // The settings name only the hospital's source, so the local database has to be given to the
    // device separately.
    device.SetDBName(dbPath);
    EXPECT_TRUE(device.Download(id, 1));
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(u'\n').toStdString();
    // The module has its own app without the fixed m_today, so an age would depend on the day of
    // the run; the name does not.
    PlugIn::CHemraRecordset record(&db);
    record.OpenRecord(id);
    EXPECT_EQ(record.GetFieldText(QStringLiteral("姓名")), QStringLiteral("张三"));
}

} // namespace
