// Import of the day's patients from GBK files with CR LF line ends, on a fixed clock.
#include "platform/Gbk.h"
#include "plugins/jastel/CJastelApp.h"
#include "support/QStringPrinter.h"

#include "PlugInFixture.h"

namespace {

const QDateTime kNow(QDate(2026, 5, 6), QTime(9, 30, 15));

class ImportTest : public PlugInFixture
{
protected:
    void SetUp() override
    {
        PlugInFixture::SetUp();
        app.SetDBName(dbPath.toUtf8().constData());
        app.m_bAskImport = 0;
        app.m_strImportFile = TestEnv::root() + QStringLiteral("in/patients.txt");
        app.m_now = [] { return kNow; };
    }

    void file(const QString &text)
    {
        QString crlf = text;
        crlf.replace(u'\n', QStringLiteral("\r\n"));
        writeFile(app.m_strImportFile, Gbk::encode(crlf));
    }

    // The rows of a day: sample number -> "姓名|性别|检验医生|时间".
    std::map<int, QString> rows(QDate day = kNow.date())
    {
        std::map<int, QString> found;
        Recordset rs(&db);
        rs.SetFilter(QStringLiteral("[日期] = ?"), {DaoValue(day)});
        rs.Open(Recordset::dbOpenDynaset, QStringLiteral("TestData"));
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const DaoValue time = rs.GetFieldValue(QStringLiteral("时间"));
            found[int(rs.GetFieldValue(QStringLiteral("序号")).toInt64())] =
                QStringList {rs.GetFieldValue(QStringLiteral("姓名")).text(),
                             rs.GetFieldValue(QStringLiteral("性别")).toBool() ? QStringLiteral("男") : QStringLiteral("女"),
                             rs.GetFieldValue(QStringLiteral("检验医生")).text(),
                             time.isNull() ? QString() : time.dateTime().time().toString(QStringLiteral("HH:mm:ss"))}
                    .join(u'|');
        }
        return found;
    }

    Jastel::CJastelApp app;
};

TEST_F(ImportTest, LinesUpdateOrCreateTheDaysRows)
{
    app.m_strImportFields = {QStringLiteral("序号"), QStringLiteral("姓名"), QStringLiteral("性别")};
    // Sample 12 exists today, 13 only yesterday: 13 is made anew for today.
    addRecord({{QStringLiteral("序号"), DaoValue(12)}, {QStringLiteral("日期"), DaoValue(kNow.date())},
               {QStringLiteral("姓名"), DaoValue(QStringLiteral("旧"))}});
    addRecord({{QStringLiteral("序号"), DaoValue(13)}, {QStringLiteral("日期"), DaoValue(kNow.date().addDays(-1))}});
    file(QStringLiteral("12\tWang\t男性\n\n13\tLi\t女\n14\tZhao\tfemale\n15\tQian\t\n16\tSun\n"));

    EXPECT_EQ(app.Import("张三", 1), 1);
    EXPECT_EQ(prompter().messages(),
              QStringList {QStringLiteral("导入记录共 3 条, 其中:\n新增: 2 条\n替换: 1 条\n")});
    const std::map<int, QString> expected = {
        {12, QStringLiteral("Wang|男||")},   // replaced: its own time and doctor stay
        {13, QStringLiteral("Li|女|张三|09:30:15")},
        {14, QStringLiteral("Zhao|女|张三|09:30:15")},
    };
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(rows(kNow.date().addDays(-1)).size(), 1u);

    // The same file again: all replaced.
    prompter().clear();
    EXPECT_EQ(app.Import(nullptr, 1), 1);
    EXPECT_EQ(prompter().messages(),
              QStringList {QStringLiteral("导入记录共 3 条, 其中:\n新增: 0 条\n替换: 3 条\n")});
    EXPECT_EQ(rows(), expected);
}

TEST_F(ImportTest, SkippedColumnsAndFailures)
{
    app.m_strImportFields = {QStringLiteral("序号"), QStringLiteral("<空>"), QStringLiteral("姓名")};
    file(QStringLiteral("12\tx\tLi\n"));
    EXPECT_EQ(app.Import(nullptr, 0), 1);
    EXPECT_EQ(rows().at(12), QStringLiteral("Li|男||09:30:15"));

    // A key that is no whole number stops the import; the earlier lines stay saved.
    file(QStringLiteral("20\tx\tZhou\nabc\tx\tWu\n21\tx\tZheng\n"));
    EXPECT_EQ(app.Import(nullptr, 1), 0);
    EXPECT_EQ(prompter().messages().size(), 1);
    EXPECT_TRUE(rows().count(20));
    EXPECT_FALSE(rows().count(21));

    // A column TestData lacks, a field its column cannot take.
    struct Bad { QStringList fields; QString text; };
    for (const Bad &bad : {Bad {{QStringLiteral("序号"), QStringLiteral("没有的列")}, QStringLiteral("30\t1\n")},
                           Bad {{QStringLiteral("序号"), QStringLiteral("年龄")}, QStringLiteral("31\tnot a number\n")}}) {
        app.m_strImportFields = bad.fields;
        file(bad.text);
        prompter().clear();
        EXPECT_EQ(app.Import(nullptr, 1), 0) << qPrintable(bad.text);
        EXPECT_EQ(prompter().messages().size(), 1) << qPrintable(bad.text);
    }

    // No "序号" in the list: the message only when asked for.
    app.m_strImportFields = {QStringLiteral("姓名")};
    prompter().clear();
    EXPECT_EQ(app.Import(nullptr, 0), 0);
    EXPECT_TRUE(prompter().calls().isEmpty());
    EXPECT_EQ(app.Import(nullptr, 1), 0);
    EXPECT_EQ(prompter().messages(), QStringList {QStringLiteral("导入列表中不包含\"序号\", 请先配置.")});
    EXPECT_EQ(prompter().calls().last().type & MB_ICONMASK, MB_ICONERROR);
}

TEST_F(ImportTest, FileChoiceAndADatabaseHeldOpenElsewhere)
{
    app.m_strImportFields = {QStringLiteral("序号"), QStringLiteral("姓名")};
    app.m_bAskImport = 1;
    EXPECT_EQ(app.Import(nullptr, 1), 0);   // cancelled
    ASSERT_EQ(prompter().calls().size(), 1);
    EXPECT_EQ(prompter().calls()[0].kind, CScriptedPrompter::Kind::OpenFile);

    // The workstation reads the table meanwhile.
    Recordset reader(&db);
    reader.Open(Recordset::dbOpenDynaset, QStringLiteral("TestData"));
    const QString chosen = TestEnv::root() + QStringLiteral("in/other.txt");
    writeFile(chosen, Gbk::encode(QStringLiteral("7\t周\r\n")));
    prompter().answerFile(chosen);
    EXPECT_EQ(app.Import(nullptr, 0), 1);
    EXPECT_EQ(app.m_strImportFile, chosen);
    EXPECT_EQ(rows().at(7), QStringLiteral("周|男||09:30:15"));
}

TEST(ImportLine, SplitsAtTabsWithoutATrailingEmptyField)
{
    struct Case { const char *line; QStringList fields; };
    const Case cases[] = {
        {"a\tb", {"a", "b"}}, {"a\t\tb", {"a", "", "b"}}, {"\ta", {"", "a"}},
        {"a\t", {"a"}},       {"a", {"a"}},               {"a\t\t", {"a", ""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextExport::CTextExportApp::SplitImportLine(QString::fromUtf8(c.line)), c.fields) << c.line;
}

} // namespace
