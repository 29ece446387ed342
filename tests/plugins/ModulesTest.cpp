// Jastel and Ivren as the workstation loads them: the built shared objects through the
// host's plug-in wrapper, over a real Data.mdb in a temporary program folder.
#include "app/CNetDevice.h"
#include "platform/CModule.h"
#include "platform/Gbk.h"
#include "plugins/ivren/CIvrenApp.h"
#include "plugins/jastel/CJastelApp.h"
#include "support/QStringPrinter.h"

#include "PlugInFixture.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace {

typedef int (*PFN_Import)(const char *, int);

class PlugInModules : public PlugInFixture
{
protected:
    // Closes the next modal dialog (the configuration sheet) with Cancel; records its title.
    void cancelNextDialog()
    {
        QTimer::singleShot(0, [this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                dialogs << modal->windowTitle();
                static_cast<QDialog *>(modal)->reject();
            }
        });
    }

    QStringList dialogs;
};

TEST_F(PlugInModules, ExportsAsTheHostBindsThem)
{
    struct Case { const char *name; const char *desc; };
    for (const Case c : {Case {"Jastel", "文本导出程序"}, Case {"Ivren", "Ivren医院数据导入导出程序"}}) {
        CNetDevice device;
        ASSERT_TRUE(device.Load(installPlugIn(QString::fromUtf8(c.name)))) << qPrintable(device.errorString());
        EXPECT_EQ(device.Description(), QString::fromUtf8(c.desc));
        EXPECT_EQ(device.GetDirect(), NETDEVICE_UPLOAD);
        EXPECT_FALSE(device.AutoUpdate());          // not exported
        EXPECT_FALSE(device.BeginDownload(1));
        EXPECT_FALSE(device.Download(1, 1));
        EXPECT_FALSE(device.EndDownload());
        EXPECT_FALSE(device.Upload(1, 1));          // outside a batch
        EXPECT_TRUE(device.EndUpload());            // nothing open
        EXPECT_FALSE(device.BeginUpload(1));        // no bindings
        EXPECT_TRUE(prompter().calls().isEmpty());
        // Only the C exports are visible: both modules carry classes of the same names.
        CModule module(device.strPath);
        EXPECT_NE(module.symbol("Import"), nullptr);
        for (const char *hidden : {"_ZN10TextExport14CTextExportApp6UploadEii", "_ZN10TextExport9CBindItem12CreateObjectEv",
                                   "_ZN6PlugIn10CPlugInApp10ModulePathEv"})
            EXPECT_EQ(module.symbol(hidden), nullptr) << hidden;
    }
}

TEST_F(PlugInModules, DatabaseFailuresAreReportedOnlyWhenAsked)
{
    const int id = addRecord({{QStringLiteral("序号"), DaoValue(5)}});
    const QString exported = TestEnv::root() + QStringLiteral("export.txt");
    {
        Jastel::CJastelApp settings;
        settings.m_bAskExport = 0;
        settings.m_strExportFile = exported;
        auto binding = std::make_unique<TextExport::CBindItem>();
        binding->m_strDBName = QStringLiteral("序号");
        binding->m_strCode = QStringLiteral("C");
        settings.m_pBindItems->m_items.push_back(std::move(binding));
        installPlugIn(QStringLiteral("Jastel"));
        ASSERT_TRUE(settings.SaveSettings(TestEnv::programFolder() + QStringLiteral("NetDevices/Jastel.Config")));
    }
    // Without SetDBName: Data.mdb of the parent of the plug-in's folder.
    CModule jastel(TestEnv::programFolder() + QStringLiteral("NetDevices/Jastel.so"));
    ASSERT_TRUE(jastel.isOpen());
    PFN_BeginUpload begin = nullptr;
    PFN_Upload upload = nullptr;
    PFN_EndUpload end = nullptr;
    PFN_SetDBName setDBName = nullptr;
    ASSERT_TRUE(jastel.require("BeginUpload", begin) && jastel.require("Upload", upload)
                && jastel.require("EndUpload", end) && jastel.require("SetDBName", setDBName));
    ASSERT_EQ(begin(1), 1);
    EXPECT_EQ(upload(id, 1), 1);
    EXPECT_EQ(end(), 1);
    EXPECT_EQ(readFile(exported), QByteArray("/5/C/5\r\n"));

    // A file that is no database: silent with flag 0, one message with flag 1.
    const QString broken = TestEnv::root() + QStringLiteral("broken.mdb");
    writeFile(broken, QByteArray(4096, 'x'));
    setDBName(broken.toUtf8().constData());
    ASSERT_EQ(begin(0), 1);
    EXPECT_EQ(upload(id, 0), 0);
    EXPECT_EQ(end(), 1);
    EXPECT_TRUE(prompter().calls().isEmpty());
    ASSERT_EQ(begin(1), 1);
    EXPECT_EQ(upload(id, 1), 0);
    EXPECT_EQ(end(), 1);
    EXPECT_EQ(prompter().messages().size(), 1);
    // An empty path fails the same way.
    setDBName("");
    ASSERT_EQ(begin(1), 1);
    EXPECT_EQ(upload(id, 1), 0);
    EXPECT_EQ(end(), 1);
    EXPECT_EQ(prompter().messages().size(), 2);
}

TEST_F(PlugInModules, IvrenImportsThroughItsExportWithItsOwnSettings)
{
    const QString patients = TestEnv::root() + QStringLiteral("patients.txt");
    writeFile(patients, Gbk::encode(QStringLiteral("5\t李四\r\n")));
    {
        Ivren::CIvrenApp settings;
        settings.m_bAskImport = 0;
        settings.m_strImportFile = patients;
        settings.m_strImportFields = {QStringLiteral("序号"), QStringLiteral("姓名")};
        installPlugIn(QStringLiteral("Ivren"));
        ASSERT_TRUE(settings.SaveSettings(TestEnv::programFolder() + QStringLiteral("NetDevices/Ivren.Config")));
    }
    CNetDevice jastel;   // loaded beside it, with no settings of its own
    ASSERT_TRUE(jastel.Load(installPlugIn(QStringLiteral("Jastel"))));
    CModule ivren(TestEnv::programFolder() + QStringLiteral("NetDevices/Ivren.so"));
    PFN_Import import = nullptr;
    ASSERT_TRUE(ivren.optional("Import", import));
    EXPECT_EQ(import("张三", 1), 1);
    EXPECT_EQ(prompter().messages(), QStringList {QStringLiteral("导入记录共 1 条, 其中:\n新增: 1 条\n替换: 0 条\n")});
    Recordset rs(&db);
    rs.SetFilter(QStringLiteral("[序号] = 5"));
    rs.Open(Recordset::dbOpenDynaset, QStringLiteral("TestData"));
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.GetFieldValue(QStringLiteral("姓名")).text(), QStringLiteral("李四"));
    EXPECT_EQ(rs.GetFieldValue(QStringLiteral("检验医生")).text(), QStringLiteral("张三"));
    EXPECT_FALSE(jastel.BeginUpload(1));   // Jastel has no bindings
}

TEST_F(PlugInModules, JastelAndIvrenLoadedTogetherKeepTheirOwnSettings)
{
    CNetDevice jastel;
    CNetDevice ivren;
    ASSERT_TRUE(jastel.Load(installPlugIn(QStringLiteral("Jastel"))));
    ASSERT_TRUE(ivren.Load(installPlugIn(QStringLiteral("Ivren"))));
    jastel.SetDBName(dbPath);
    ivren.SetDBName(dbPath);
    // Each sheet opens over its own settings; cancelled, nothing is written.
    cancelNextDialog();
    jastel.DoConfig(nullptr);
    cancelNextDialog();
    ivren.DoConfig(nullptr);
    EXPECT_EQ(dialogs, (QStringList {QStringLiteral("配置"), QStringLiteral("配置")}));
    EXPECT_FALSE(QFile::exists(TestEnv::programFolder() + QStringLiteral("NetDevices/Jastel.Config")));
    EXPECT_TRUE(prompter().calls().isEmpty());   // the barcode item and column exist already
}

TEST_F(PlugInModules, IvrenMakesTheBarcodeItemAndColumnFirst)
{
    CNetDevice ivren;
    ASSERT_TRUE(ivren.Load(installPlugIn(QStringLiteral("Ivren"))));
    ivren.SetDBName(dbPath);
    const auto barcodeItems = [this] {
        Recordset rs(&db);
        rs.SetFilter(QStringLiteral("[Name] = '条码'"));
        rs.Open(Recordset::dbOpenDynaset, QStringLiteral("Items"));
        return rs.GetRecordCount();
    };
    db.Execute(QStringLiteral("DELETE FROM Items WHERE Name = '条码'"));
    db.Execute(QStringLiteral("ALTER TABLE TestData DROP COLUMN 条码"));

    // No: nothing changes, the sheet opens all the same.
    prompter().answer(IDNO);
    cancelNextDialog();
    ivren.DoConfig(nullptr);
    EXPECT_EQ(prompter().messages(),
              QStringList {QStringLiteral("要使用本选项, 程序需要修改数据库结构, 现在修改吗?")});
    EXPECT_EQ(barcodeItems(), 0);
    EXPECT_EQ(dialogs.size(), 1);

    // Yes: the row and the column, and no further message.
    prompter().clear();
    prompter().answer(IDYES);
    cancelNextDialog();
    ivren.DoConfig(nullptr);
    EXPECT_EQ(prompter().messages().size(), 1);
    EXPECT_EQ(barcodeItems(), 1);
    Database check;
    check.Open(dbPath, Database::Mode::ReadOnly);
    EXPECT_EQ(check.GetFieldInfo(QStringLiteral("TestData"), QStringLiteral("条码")).size, 50);

    // Both there: no question.
    prompter().clear();
    cancelNextDialog();
    ivren.DoConfig(nullptr);
    EXPECT_TRUE(prompter().calls().isEmpty());
    EXPECT_EQ(dialogs.size(), 3);
}

TEST_F(PlugInModules, IvrenAsksForARestartWhenTheColumnCannotBeMade)
{
    CNetDevice ivren;
    ASSERT_TRUE(ivren.Load(installPlugIn(QStringLiteral("Ivren"))));
    ivren.SetDBName(dbPath);
    // TestData as a view: its columns can be read but none added.
    db.ExecuteScript(QStringLiteral("DELETE FROM Items WHERE Name = '条码';"
                                    "ALTER TABLE TestData DROP COLUMN 条码;"
                                    "ALTER TABLE TestData RENAME TO TestRows;"
                                    "CREATE VIEW TestData AS SELECT * FROM TestRows;"));
    prompter().answer(IDYES);
    cancelNextDialog();
    ivren.DoConfig(nullptr);
    EXPECT_EQ(prompter().messages(),
              (QStringList {QStringLiteral("要使用本选项, 程序需要修改数据库结构, 现在修改吗?"),
                            QStringLiteral("数据库结构已经改变, 请重新启动软件以生效.")}));
    EXPECT_EQ(dialogs.size(), 1);   // the sheet opens all the same
    Recordset items(&db);
    items.SetFilter(QStringLiteral("[Name] = '条码'"));
    items.Open(Recordset::dbOpenDynaset, QStringLiteral("Items"));
    EXPECT_EQ(items.GetRecordCount(), 1);
}

} // namespace
