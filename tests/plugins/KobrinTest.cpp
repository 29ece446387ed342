// Kobrin's backup workbooks, read back with openpyxl, its settings file and its dialogs.
#include "app/CNetDevice.h"
#include "platform/CArchive.h"
#include "platform/CSettingsStore.h"
#include "plugins/kobrin/CConfigDlg.h"
#include "plugins/kobrin/CKobrinApp.h"
#include "plugins/uploaddlg/CUploadDlg.h"
#include "support/FileSizeLimit.h"
#include "support/QStringPrinter.h"
#include "support/RenderingPath.h"

#include "PlugInFixture.h"
#include "XlsxReader.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>

namespace {

const QString kDate = QStringLiteral("2026-03-05");
const QStringList kHeaderTail = {QStringLiteral("测试项目"), QStringLiteral("结果"), QStringLiteral("单位"),
                                 QStringLiteral("参考值"), QStringLiteral("标志")};

class KobrinTest : public PlugInFixture
{
protected:
    void SetUp() override
    {
        PlugInFixture::SetUp();
        app.SetDBName(dbPath.toUtf8().constData());
        app.m_strSettingsPath = TestEnv::root() + QStringLiteral("Kobrin.config");
        app.m_today = QDate(2026, 3, 5);
        folder = TestEnv::root() + QStringLiteral("backup/");
        QDir().mkpath(folder);
        app.m_strFile = folder + QStringLiteral("backup.xlsx");
        app.m_strFolder = folder;
        // Three basic-information items: 姓名, 性别, 年龄.
        db.Execute(QStringLiteral("UPDATE Items SET Test = 0 WHERE Class = '基本信息' AND Name NOT IN ('姓名', '性别', '年龄')"));
    }

    int batch(const QList<int> &ids)
    {
        if (!app.BeginUpload(1))
            return 0;
        int ok = 1;
        for (int id : ids)
            ok = ok && app.Upload(id, 1);
        return app.EndUpload() && ok;
    }

    // The backup sheet's rows after the header, each without the basic information.
    QList<QStringList> resultRows(const XlsxContent &book, const QString &sheet)
    {
        QList<QStringList> rows = book.rowsOf(sheet);
        rows.removeFirst();
        for (QStringList &row : rows)
            row = row.mid(3);
        return rows;
    }

    static QStringList row(std::initializer_list<const char *> cells)
    {
        QStringList out;
        for (const char *cell : cells)
            out << QString::fromUtf8(cell);
        while (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        return out;
    }

    QString folder;
    Kobrin::CKobrinApp app;
};

TEST_F(KobrinTest, EmptyItemListWritesEveryTestItemPerRecordAfterTheHeader)
{
    const int male = addRecord({{QStringLiteral("姓名"), DaoValue(QStringLiteral("张三"))},
                                {QStringLiteral("性别"), DaoValue(true)},
                                {QStringLiteral("年龄"), DaoValue(qint16(45))},
                                {QStringLiteral("血浆粘度"), DaoValue(1.5f)}});
    const int female = addRecord({{QStringLiteral("姓名"), DaoValue(QStringLiteral("李四"))},
                                  {QStringLiteral("性别"), DaoValue(false)},
                                  {QStringLiteral("血浆粘度"), DaoValue(1.8f)}});
    ASSERT_EQ(batch({male, female}), 1);

    QStringList tested;
    Recordset items(&db);
    items.Open(Recordset::dbOpenSnapshot,
               QStringLiteral("SELECT Name FROM Items WHERE Class <> '系统' AND Class <> '基本信息' AND Test <> 0 "
                              "ORDER BY Class, [Order]"));
    for (; !items.IsEOF(); items.MoveNext())
        tested << items.GetFieldValue(QStringLiteral("Name")).text();
    EXPECT_EQ(app.m_strItems, tested);
    EXPECT_FALSE(QFile::exists(app.m_strSettingsPath));   // filled in memory only

    const XlsxContent book = ReadXlsx(app.m_strFile);
    ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
    const QList<QStringList> rows = book.rowsOf(kDate);
    EXPECT_EQ(rows.first(), QStringList({QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("年龄")}) + kHeaderTail);
    // Without Visc rows 全血粘度 gives no row.
    const qsizetype perRecord = tested.size() - 1;
    ASSERT_EQ(rows.size(), 1 + 2 * perRecord);
    for (qsizetype i = 0; i < perRecord; ++i) {
        EXPECT_EQ(rows[1 + i].mid(0, 3), QStringList({QStringLiteral("张三"), QStringLiteral("男"), QStringLiteral("45")}));
        EXPECT_EQ(rows[1 + perRecord + i].mid(0, 2), QStringList({QStringLiteral("李四"), QStringLiteral("女")}));
        EXPECT_EQ(rows[1 + i][3], rows[1 + perRecord + i][3]);
    }
    const qsizetype plasma = tested.indexOf(QStringLiteral("血浆粘度")) - 1;   // 全血粘度 comes first in its class
    EXPECT_EQ(rows[1 + plasma].mid(3), row({"血浆粘度", "1.50", "mPa·s", "1.26-1.66", ""}));
    EXPECT_EQ(rows[1 + perRecord + plasma].mid(3), row({"血浆粘度", "1.80", "mPa·s", "1.26-1.66", "↑"}));
    EXPECT_TRUE(prompter().messages().isEmpty());
}

TEST_F(KobrinTest, ViscRowsByAscendingRateWithTheirRangesAndNullLeftEmpty)
{
    const int id = addRecord({{QStringLiteral("性别"), DaoValue(true)}});
    addVisc(id, 200, 3.0f);
    addVisc(id, 1, 25.0f);
    db.Execute(QStringLiteral("INSERT INTO Visc (TestDataID, ShearRate, Visc) VALUES (?, 30, NULL)"), {id});
    addVisc(id, 5, 9.0f);
    app.m_strItems = {QStringLiteral("全血粘度")};
    ASSERT_EQ(batch({id}), 1);

    EXPECT_EQ(resultRows(ReadXlsx(app.m_strFile), kDate),
              (QList<QStringList>{row({"全血粘度(1.00)", "25.00", "mPa·s", "14.50-22.00", "↑"}),
                                  row({"全血粘度(5.00)", "9.00", "mPa·s", "8.20-11.80", ""}),
                                  row({"全血粘度(30.00)", "", "mPa·s", "5.40-7.00", ""}),
                                  row({"全血粘度(200.00)", "3.00", "mPa·s", "4.20-5.30", "↓"})}));
}

TEST_F(KobrinTest, RangeAndFlagFollowTheSexAndAnItemWithoutItsRowGetsNone)
{
    const int male = addRecord({{QStringLiteral("性别"), DaoValue(true)}, {QStringLiteral("压积"), DaoValue(0.49f)},
                                {QStringLiteral("血沉"), DaoValue(12.0f)}});
    const int female = addRecord({{QStringLiteral("性别"), DaoValue(false)}, {QStringLiteral("压积"), DaoValue(0.49f)},
                                  {QStringLiteral("血沉"), DaoValue(12.0f)}});
    const int low = addRecord({{QStringLiteral("性别"), DaoValue(true)}, {QStringLiteral("压积"), DaoValue(0.39f)},
                               {QStringLiteral("血沉"), DaoValue(12.0f)}});
    // 血沉 moved to the class 系统: no Items row among the test items any more.
    db.Execute(QStringLiteral("UPDATE Items SET Class = '系统' WHERE Name = '血沉'"));
    app.m_strItems = {QStringLiteral("压积"), QStringLiteral("血沉"), QStringLiteral("结果分析")};
    ASSERT_EQ(batch({male, female, low}), 1);

    const QList<QStringList> rows = resultRows(ReadXlsx(app.m_strFile), kDate);
    ASSERT_EQ(rows.size(), 9);
    EXPECT_EQ(rows[0], row({"压积", "0.49", "L/L", "0.40-0.50", ""}));
    EXPECT_EQ(rows[1], row({"血沉", "12.00"}));
    EXPECT_EQ(rows[2].value(0), QStringLiteral("结果分析"));
    EXPECT_LE(rows[2].size(), 2);   // the name and the analysis text only
    EXPECT_EQ(rows[3], row({"压积", "0.49", "L/L", "0.37-0.48", "↑"}));
    EXPECT_EQ(rows[6], row({"压积", "0.39", "L/L", "0.40-0.50", "↓"}));
}

TEST_F(KobrinTest, ModeOneNamesTheFileByTheDateWithTheFirstFreeNumber)
{
    writeFile(folder + kDate + QStringLiteral(".xlsx"), "first");
    writeFile(folder + kDate + QStringLiteral("(1).xlsx"), "second");
    app.m_nMode = 1;
    app.m_strFolder = TestEnv::root() + QStringLiteral("backup");   // no trailing separator
    app.m_strItems = {QStringLiteral("姓名")};
    ASSERT_EQ(batch({addRecord({{QStringLiteral("姓名"), DaoValue(QStringLiteral("王五"))}})}), 1);

    const XlsxContent book = ReadXlsx(folder + kDate + QStringLiteral("(2).xlsx"));
    ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
    EXPECT_EQ(book.sheets, QStringList{kDate});
    EXPECT_EQ(book.rowsOf(kDate).size(), 2);
    EXPECT_EQ(readFile(folder + kDate + QStringLiteral(".xlsx")), "first");
    EXPECT_EQ(readFile(folder + kDate + QStringLiteral("(1).xlsx")), "second");
}

TEST_F(KobrinTest, ModeZeroTwiceOnOneDayAddsTheDateAndTheDateWithOne)
{
    app.m_strItems = {QStringLiteral("姓名")};
    const int id = addRecord({{QStringLiteral("姓名"), DaoValue(QStringLiteral("王五"))}});
    ASSERT_EQ(batch({id}), 1);
    ASSERT_EQ(batch({id, id}), 1);

    const XlsxContent book = ReadXlsx(app.m_strFile);
    ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
    EXPECT_EQ(book.sheets, (QStringList{kDate + QStringLiteral("(1)"), kDate, QStringLiteral("Sheet1")}));
    EXPECT_EQ(book.active, kDate + QStringLiteral("(1)"));
    EXPECT_EQ(book.rowsOf(kDate).size(), 2);
    EXPECT_EQ(book.rowsOf(kDate + QStringLiteral("(1)")).size(), 3);   // each batch starts at row 2
    EXPECT_FALSE(book.selected.value(kDate).toBool());
}

TEST_F(KobrinTest, AnotherProgramsWorkbookKeepsItsSheetsFormatsAndFormula)
{
    const QString script = QStringLiteral(R"py(
import sys, openpyxl
from openpyxl.styles import Font
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
ws["A1"] = 0.25
ws["A1"].number_format = "0.00%"
ws["A2"] = 2
ws["A3"] = "=SUM(A1:A2)"
ws["B1"] = "名称"
ws["B1"].font = Font(bold=True)
ws.print_area = "A1:B3"
notes = wb.create_sheet("Notes")
notes["A1"] = "keep"
wb.active = 1
ws.sheet_view.tabSelected = False
notes.sheet_view.tabSelected = True
wb.save(sys.argv[1])
)py");
    ASSERT_EQ(RunOpenpyxl(script, {app.m_strFile}), "");
    const QByteArray before = readFile(app.m_strFile);
    app.m_strItems = {QStringLiteral("姓名")};
    ASSERT_EQ(batch({addRecord({{QStringLiteral("姓名"), DaoValue(QStringLiteral("王五"))}})}), 1);

    const XlsxContent book = ReadXlsx(app.m_strFile);
    ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
    EXPECT_EQ(book.sheets, (QStringList{kDate, QStringLiteral("Data"), QStringLiteral("Notes")}));
    EXPECT_EQ(book.active, kDate);
    EXPECT_FALSE(book.selected.value(QStringLiteral("Notes")).toBool());
    EXPECT_EQ(book.rowsOf(QStringLiteral("Data")),
              (QList<QStringList>{{QStringLiteral("0.25"), QStringLiteral("名称")}, {QStringLiteral("2")},
                                  {QStringLiteral("=SUM(A1:A2)")}}));
    EXPECT_EQ(book.styles.value(QStringLiteral("Data")).toObject(),
              QJsonObject({{QStringLiteral("A1"), QStringLiteral("0.00%")}, {QStringLiteral("B1"), QStringLiteral("bold")}}));
    EXPECT_EQ(book.rowsOf(QStringLiteral("Notes")), QList<QStringList>{{QStringLiteral("keep")}});

    // Every part but the sheet list, its relationships, the content types and the sheet
    // that lost the selection is stored as before, byte for byte.
    const QString compare = QStringLiteral(R"py(
import sys, zipfile
a, b = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2])
old = {n: a.read(n) for n in a.namelist()}
new = {n: b.read(n) for n in b.namelist()}
print(" ".join(sorted(n for n in new if old.get(n) != new[n])), end="")
print("|" + " ".join(sorted(n for n in old if n not in new)), end="")
print("|" + str(b.read("xl/workbook.xml").count(b"localSheetId=\"1\"")), end="")
)py");
    const QString old = TestEnv::root() + QStringLiteral("before.xlsx");
    writeFile(old, before);
    EXPECT_EQ(RunOpenpyxl(compare, {old, app.m_strFile}),
              "[Content_Types].xml xl/_rels/workbook.xml.rels xl/workbook.xml xl/worksheets/sheet2.xml "
              "xl/worksheets/sheet3.xml||1");
}

TEST_F(KobrinTest, WhatIsNotAnXlsxWorkbookIsRefusedAndLeftUntouched)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *message;
    };
    const Case cases[] = {
        {"old.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0'), ".xls 工作簿"},
        {"text.xlsx", "a,b\n1,2\n", "不是 .xlsx 工作簿"},
        {"missing.xls", QByteArray(), ".xlsx 结尾"},
    };
    app.m_strItems = {QStringLiteral("姓名")};
    for (const Case &c : cases) {
        prompter().clear();
        app.m_strFile = folder + QString::fromLatin1(c.name);
        if (!c.bytes.isEmpty())
            writeFile(app.m_strFile, c.bytes);
        EXPECT_EQ(app.BeginUpload(0), 0) << c.name;   // shown whatever the flag
        ASSERT_EQ(prompter().messages().size(), 1) << c.name;
        EXPECT_TRUE(prompter().messages()[0].contains(QString::fromUtf8(c.message))) << prompter().messages()[0].toStdString();
        EXPECT_EQ(readFile(app.m_strFile), c.bytes) << c.name;
        EXPECT_EQ(app.EndUpload(), 1);
    }
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("missing.xls")));
}

TEST_F(KobrinTest, AnInterruptedSaveLeavesThePreviousWorkbook)
{
    app.m_strItems = {QStringLiteral("姓名")};
    const int id = addRecord({{QStringLiteral("姓名"), DaoValue(QStringLiteral("王五"))}});
    ASSERT_EQ(batch({id}), 1);
    const QByteArray before = readFile(app.m_strFile);

    ASSERT_EQ(app.BeginUpload(1), 1);
    ASSERT_EQ(app.Upload(id, 1), 1);
    {
        const FileSizeLimit limit(512);
        EXPECT_EQ(app.EndUpload(), 0);
    }
    EXPECT_EQ(prompter().messages().size(), 1);
    EXPECT_EQ(readFile(app.m_strFile), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("backup.xlsx")});
}

TEST_F(KobrinTest, SettingsFileRoundTripAndWhatAReadingStopsAt)
{
    app.m_nMode = 1;
    app.m_strFile = QStringLiteral("/data/备份.xlsx");
    app.m_strFolder = QStringLiteral("/data/按日期");
    app.m_strItems = {QStringLiteral("姓名"), QStringLiteral("全血粘度")};
    ASSERT_TRUE(app.SaveSettings());

    Kobrin::CKobrinApp read;
    read.m_strSettingsPath = app.m_strSettingsPath;
    read.LoadSettings();
    EXPECT_EQ(read.m_nMode, 1);
    EXPECT_EQ(read.m_strFile, app.m_strFile);
    EXPECT_EQ(read.m_strFolder, app.m_strFolder);
    EXPECT_EQ(read.m_strItems, app.m_strItems);

    // A file cut after the folder keeps mode and folder; another signature stops at once.
    for (const QString &signature : {QStringLiteral("Kobrin.config"), QStringLiteral("Kobrin.other")}) {
        QByteArray bytes;
        {
            CArchive ar(&bytes);
            ar << signature << qint32(1) << qint32(1) << app.m_strFolder;
        }
        writeFile(app.m_strSettingsPath, bytes);
        Kobrin::CKobrinApp partial;
        partial.m_strSettingsPath = app.m_strSettingsPath;
        partial.LoadSettings();
        const bool ours = signature == QStringLiteral("Kobrin.config");
        EXPECT_EQ(partial.m_nMode, ours ? 1 : 0);
        EXPECT_EQ(partial.m_strFolder, ours ? app.m_strFolder : QString());
        EXPECT_TRUE(partial.m_strFile.isEmpty());
        EXPECT_TRUE(partial.m_strItems.isEmpty());
    }
}

TEST_F(KobrinTest, ConfigurationChecksItsNamesAndOkRewritesTheSettingsFile)
{
    app.m_strFile.clear();
    app.m_strFolder.clear();
    Kobrin::CConfigDlg dialog(app, nullptr);
    dialog.show();
    dialog.accept();
    EXPECT_EQ(prompter().messages(), QStringList{QStringLiteral("请指定一个文件名.")});
    EXPECT_TRUE(dialog.isVisible());

    prompter().answerFile(folder + QStringLiteral("chosen"));
    dialog.ChooseFile();
    EXPECT_EQ(dialog.m_file->text(), folder + QStringLiteral("chosen.xlsx"));
    prompter().answerFolder(folder + QStringLiteral("no-such-folder"));
    dialog.ChooseFolder();
    EXPECT_EQ(prompter().messages().value(1), QStringLiteral("请选择一个有效的目录."));
    EXPECT_TRUE(dialog.m_folder->text().isEmpty());
    prompter().answerFolder(folder);
    dialog.ChooseFolder();
    EXPECT_EQ(dialog.m_folder->text(), folder);
    dialog.close();

    // OK through DoConfig: the values reach the application object and the file.
    QTimer::singleShot(0, [this] {
        auto *open = dynamic_cast<Kobrin::CConfigDlg *>(QApplication::activeModalWidget());
        ASSERT_TRUE(open);
        open->m_fileByDate->setChecked(true);
        open->m_folder->setText(folder);
        open->m_strItems = {QStringLiteral("血沉")};
        open->accept();
    });
    app.DoConfig(nullptr);
    Kobrin::CKobrinApp read;
    read.m_strSettingsPath = app.m_strSettingsPath;
    read.LoadSettings();
    EXPECT_EQ(read.m_nMode, 1);
    EXPECT_EQ(read.m_strFolder, folder);
    EXPECT_EQ(read.m_strItems, QStringList{QStringLiteral("血沉")});
}

TEST_F(KobrinTest, TheBuiltModuleRunsABatchFromItsSettingsFile)
{
    {
        QByteArray bytes;
        CArchive ar(&bytes);
        ar << QStringLiteral("Kobrin.config") << qint32(1) << qint32(1) << folder << QString();
        ar.WriteStringArray({QStringLiteral("血浆粘度")});
        ar.Flush();
        writeFile(CSettingsStore::folderPath() + QStringLiteral("Kobrin.config"), bytes);
    }
    CNetDevice device;
    ASSERT_TRUE(device.Load(installPlugIn(QStringLiteral("Kobrin")))) << qPrintable(device.errorString());
    EXPECT_EQ(device.Description(), QStringLiteral("导出到Kobrin"));
    EXPECT_EQ(device.GetDirect(), NETDEVICE_UPLOAD);
    EXPECT_FALSE(device.AutoUpdate());   // manual batches only
    device.SetDBName(dbPath);
    const int id = addRecord({{QStringLiteral("姓名"), DaoValue(QStringLiteral("赵六"))},
                              {QStringLiteral("血浆粘度"), DaoValue(1.4f)}});
    ASSERT_TRUE(device.BeginUpload(1));
    EXPECT_TRUE(device.Upload(id, 1));
    EXPECT_FALSE(device.Upload(id + 100, 0));   // no such record, and no message without the flag
    EXPECT_TRUE(device.EndUpload());
    EXPECT_TRUE(prompter().messages().isEmpty());

    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const XlsxContent book = ReadXlsx(folder + today + QStringLiteral(".xlsx"));
    ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
    EXPECT_EQ(resultRows(book, today), QList<QStringList>{row({"血浆粘度", "1.40", "mPa·s", "1.26-1.66", ""})});
}

TEST_F(KobrinTest, DialogRenderings)
{
    app.m_strItems = {QStringLiteral("姓名"), QStringLiteral("全血粘度")};
    Kobrin::CConfigDlg config(app, nullptr);
    EXPECT_TRUE(SaveRendering(config, QStringLiteral("KobrinConfigDlg")));
    QStringList available;
    app.ItemNames(available);
    EXPECT_FALSE(available.contains(QStringLiteral("结果分析")));
    EXPECT_TRUE(available.contains(QStringLiteral("姓名")));
    CUploadDlg items(available, app.m_strItems);
    EXPECT_TRUE(SaveRendering(items, QStringLiteral("KobrinUploadDlg")));
}

} // namespace
