// The import tool's login against a user file written by the workstation's own code, with
// the built Ivren.so beside the tool.
#include "app/BuiltInPassword.h"
#include "importtool/CIvrenImportDlg.h"
#include "model/CUser.h"
#include "platform/CSettingsStore.h"
#include "platform/Gbk.h"
#include "plugins/ivren/CIvrenApp.h"
#include "support/CScriptedPrompter.h"
#include "support/QStringPrinter.h"
#include "support/RenderingPath.h"
#include "support/TestEnv.h"

#include "model/DeliveredDatabases.h"
#include "platform/Database.h"
#include "platform/Recordset.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Drives the login dialog without showing it: a test stores users, builds the dialog, fills in its
// fields and calls the button handlers directly. The outcome is read from three places: the
// messages the scripted prompter collected, the dialog's result, and the doctor recorded for
// sample 8 in the database. SetUp lays out a program folder with databases, the plug-in and its
// settings, so that an accepted login leads to a real import. Users and stored settings have to be
// written before the dialog is built, because it is initialised from them.
class IvrenImportDlgTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A static switch shared by all tests in the process, which is why TearDown turns it off
        // again.
        CUser::SetFastHashingForTests(true);
        programFolder = TestEnv::programFolder();
        toolFolder = programFolder + QStringLiteral("NetDevices/");
        QDir().mkpath(toolFolder);
        // importedBy() opens Data.mdb from this folder, so the databases must exist before a test
        // body runs.
        DeliveredDatabases::CreateMissing(programFolder);
        // QFile::copy does not overwrite, so this also requires a folder without an Ivren.so. A
        // fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(QFile::copy(QStringLiteral(HEMRA_BINARY_DIR "/NetDevices/Ivren.so"), toolFolder + "Ivren.so"));
        // Ivren imports one patient from a file it knows, without asking.
        patients = TestEnv::root() + QStringLiteral("patients.txt");
        QFile file(patients);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One tab-separated line in GBK: the 8 is the sample number importedBy() filters on.
        file.write(Gbk::encode(QStringLiteral("8\t赵六\r\n")));
        // Closing flushes the line to disk before the plug-in reads it.
        file.close();
        Ivren::CIvrenApp settings;
        settings.m_bAskImport = 0;
        settings.m_strImportFile = patients;
        // Names the columns in file order: 8 goes to the first field, 赵六 to the second.
        settings.m_strImportFields = {QStringLiteral("序号"), QStringLiteral("姓名")};
        ASSERT_TRUE(settings.SaveSettings(toolFolder + QStringLiteral("Ivren.Config")));
    }

    void TearDown() override { CUser::SetFastHashingForTests(false); }

    // "User.dat" as the workstation writes it.
    void writeUsers(const std::vector<std::tuple<QString, QString, int>> &users)
    {
        // The map is keyed by UserKey(name), while the user object is given the name as spelled.
        // The tests rely on both: "wang" must find the user, and "Wang" must be recorded.
        CUserFile::UserMap map;
        for (const auto &[name, password, level] : users)
            map[UserKey(name)] = std::make_unique<CUser>(name, password, level);
        // A fatal assertion in a helper leaves only the helper; the calling test goes on.
        ASSERT_TRUE(CUserFile(programFolder).Store(map));
    }

    std::unique_ptr<CIvrenImportDlg> dialog()
    {
        auto dlg = std::make_unique<CIvrenImportDlg>(toolFolder);
        // Called by hand because the dialog is never executed. The tests expect the operator list
        // and the preselected name to be there right afterwards.
        dlg->OnInitDialog();
        return dlg;
    }

    static void type(CIvrenImportDlg &dlg, const QString &name, const QString &password)
    {
        // Sets the edit text, not the selected entry, so a test can enter names that are not in
        // the list or differ in case. The children are found by object name; renaming one in the
        // dialog makes findChild return null here.
        dlg.findChild<QComboBox *>(QStringLiteral("operator"))->setEditText(name);
        dlg.findChild<QLineEdit *>(QStringLiteral("password"))->setText(password);
    }

    // The examining doctor of the imported sample 8, empty when nothing was imported.
    QString importedBy()
    {
        // Opened anew on each call, so it sees what the plug-in has written by then.
        Database db;
        db.Open(programFolder + QStringLiteral("Data.mdb"), Database::Mode::ReadOnly);
        Recordset rs(&db);
        // Set before Open so that the recordset holds just sample 8; IsEOF then means that no such
        // row exists.
        rs.SetFilter(QStringLiteral("[序号] = 8"));
        rs.Open(Recordset::dbOpenDynaset, QStringLiteral("TestData"));
        return rs.IsEOF() ? QString() : rs.GetFieldValue(QStringLiteral("检验医生")).text();
    }

    QStringList operators(CIvrenImportDlg &dlg)
    {
        auto *combo = dlg.findChild<QComboBox *>(QStringLiteral("operator"));
        QStringList names;
        for (int i = 0; i < combo->count(); ++i)
            names << combo->itemText(i);
        return names;
    }

    // Messages pile up until clear() is called, so a test that compares the whole list clears it
    // first or counts the earlier ones in.
    CScriptedPrompter &prompter() { return TestEnv::prompter(); }

    QString programFolder;
    QString toolFolder;
    QString patients;
};

TEST_F(IvrenImportDlgTest, NamesMatchWithoutCasePasswordsExactly)
{
    writeUsers({{QStringLiteral("Wang"), QStringLiteral("Secret"), 100}, {QStringLiteral("li"), QString(), 100}});
    auto dlg = dialog();
    // The order ignores case: by character code "W" (0x57) would come before "l" (0x6C), yet "li"
    // is expected first.
    EXPECT_EQ(operators(*dlg), (QStringList {QStringLiteral("li"), QStringLiteral("Wang")}));

    type(*dlg, QStringLiteral("wang"), QStringLiteral("secret"));
    dlg->OnOK();
    EXPECT_EQ(prompter().messages(), QStringList {QStringLiteral("用户名或密码不对!")});
    // Zero is also the result of a dialog nobody has closed, so this shows that the refused login
    // did not accept it.
    EXPECT_EQ(dlg->result(), 0);
    EXPECT_EQ(importedBy(), QString());

    // An empty name has its own message, different from the one for a wrong login.
    type(*dlg, QString(), QString());
    prompter().clear();
    dlg->OnOK();
    EXPECT_EQ(prompter().messages(), QStringList {QStringLiteral("用户名不能为空!")});

    // The plug-in gets the name as stored, and the tool closes.
    type(*dlg, QStringLiteral("wang"), QStringLiteral("Secret"));
    prompter().clear();
    dlg->OnOK();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(importedBy(), QStringLiteral("Wang"));
    EXPECT_EQ(prompter().messages().size(), 1);   // Ivren's own summary
}

TEST_F(IvrenImportDlgTest, LastUserPreselectsByPrefixInAnyCase)
{
    writeUsers({{QStringLiteral("Alice"), QString(), 100}, {QStringLiteral("Zhang"), QString(), 100}});
    // Must be stored before dialog() is called. "zH" is neither a full name nor in the stored
    // case, and it points to the second name in the list, so falling back to the first entry would
    // fail the test.
    CSettingsStore(CIvrenImportDlg::kApplication)
        .WriteProfileString(QStringLiteral("Settings"), QStringLiteral("Last User"), QStringLiteral("zH"));
    auto dlg = dialog();
    EXPECT_EQ(dlg->findChild<QComboBox *>(QStringLiteral("operator"))->currentText(), QStringLiteral("Zhang"));
}

TEST_F(IvrenImportDlgTest, NoUserFileRefusesEveryLogin)
{
    // The null array stands for no file at all and must come first, because the damaged file
    // written in the second round stays in the folder.
    for (const QByteArray &file : {QByteArray(), QByteArray("damaged")}) {
        if (!file.isNull()) {
            // Scoped to this block so that the file is closed, and its bytes written, before the
            // dialog reads it.
            QFile damaged(programFolder + QStringLiteral("User.dat"));
            ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
            damaged.write(file);
        }
        auto dlg = dialog();
        EXPECT_TRUE(operators(*dlg).isEmpty());
        for (const QString &name : {QStringLiteral("admin"), QStringLiteral("system")}) {
            type(*dlg, name, QString());
            prompter().clear();
            dlg->OnOK();
            EXPECT_EQ(prompter().messages(), QStringList {QStringLiteral("用户名或密码不对!")}) << qPrintable(name);
        }
        // Never moved aside or rewritten by the tool.
        EXPECT_EQ(QFile::exists(programFolder + QStringLiteral("User.dat")), !file.isNull());
        // The pattern catches a copy set aside under a name with a further suffix.
        EXPECT_EQ(QDir(programFolder).entryList({QStringLiteral("User.dat.*")}).size(), 0);
    }
}

TEST_F(IvrenImportDlgTest, BuiltInUsersOnlyAsTheFileHoldsThemWithTheInstalledPassword)
{
    QString error;
    // The installed password differs from the one stored for "system" in the file below. Login
    // must then refuse the file's password and take the installed one.
    ASSERT_TRUE(SetBuiltInPassword(programFolder, QStringLiteral("system"), QStringLiteral("pw1"), &error)) << qPrintable(error);
    writeUsers({{QStringLiteral("system"), QStringLiteral("old"), 1000}, {QStringLiteral("li"), QString(), 100}});
    auto dlg = dialog();
    EXPECT_EQ(operators(*dlg), (QStringList {QStringLiteral("li"), QStringLiteral("system")}));
    // Not "debugger", whom the file does not hold, whatever its built-in password.
    type(*dlg, QStringLiteral("debugger"), QStringLiteral("wmj"));
    dlg->OnOK();
    type(*dlg, QStringLiteral("system"), QStringLiteral("old"));
    dlg->OnOK();
    // Nothing was cleared in between, so the list holds one refusal for each of the two attempts
    // above.
    EXPECT_EQ(prompter().messages(), QStringList(2, QStringLiteral("用户名或密码不对!")));
    type(*dlg, QStringLiteral("SYSTEM"), QStringLiteral("pw1"));
    dlg->OnOK();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    // Typed in capitals, recorded as the file spells it.
    EXPECT_EQ(importedBy(), QStringLiteral("system"));
}

TEST_F(IvrenImportDlgTest, SettingsNeedTheLoginToo)
{
    writeUsers({{QStringLiteral("Wang"), QStringLiteral("pw"), 100}});
    auto dlg = dialog();
    QStringList sheets;
    // The password is checked first, while events go on: the sheet is cancelled once it
    // shows.
    QTimer sheetWatch;
    sheetWatch.setInterval(1);
    // OnConfig does not return while the sheet is open, so only a timer running in the sheet's own
    // event loop can close it. The login dialog is left out of the match, and the timer stops
    // after one sheet, so it has to be started again for each sheet expected.
    QObject::connect(&sheetWatch, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != dlg.get()) {
            sheets << modal->windowTitle();
            static_cast<QDialog *>(modal)->reject();
            sheetWatch.stop();
        }
    });
    const auto cancelSheet = [&] { sheetWatch.start(); };
    type(*dlg, QStringLiteral("Wang"), QString());
    dlg->OnConfig();
    EXPECT_EQ(prompter().messages(), QStringList {QStringLiteral("用户名或密码不对!")});
    EXPECT_TRUE(sheets.isEmpty());

    type(*dlg, QStringLiteral("Wang"), QStringLiteral("pw"));
    prompter().clear();
    // Started before OnConfig, since the sheet would otherwise wait for input that never comes.
    cancelSheet();
    dlg->OnConfig();
    EXPECT_EQ(sheets, QStringList {QStringLiteral("配置")});
    EXPECT_TRUE(prompter().messages().isEmpty());
    EXPECT_NE(dlg->result(), QDialog::Accepted);   // the tool stays open

    // Without the plug-in beside the tool: the same message for both buttons.
    QFile::remove(toolFolder + QStringLiteral("Ivren.so"));
    // The login typed above still stands, and the plug-in was there for the previous call, so each
    // button has to look for the file again when pressed.
    dlg->OnConfig();
    dlg->OnOK();
    EXPECT_EQ(prompter().messages(), QStringList(2, QStringLiteral("找不到文件Ivren.so")));
    EXPECT_NE(dlg->result(), QDialog::Accepted);
}

// Ivren.so that others may change is not loaded, and the operator is told why.
TEST_F(IvrenImportDlgTest, PlugInOthersMayChangeIsRefusedWithItsReason)
{
    writeUsers({{QStringLiteral("Wang"), QStringLiteral("pw"), 100}});
    auto dlg = dialog();
    type(*dlg, QStringLiteral("Wang"), QStringLiteral("pw"));
    const QString plugIn = toolFolder + QStringLiteral("Ivren.so");
    // Adds group write to the permissions the file has, after the dialog was built: the check must
    // take place when OnOK is about to load the plug-in.
    QFile::setPermissions(plugIn, QFile::permissions(plugIn) | QFile::WriteGroup);
    prompter().clear();
    dlg->OnOK();
    // Fatal, because the next lines index the first message.
    ASSERT_EQ(prompter().messages().size(), 1);
    EXPECT_TRUE(prompter().messages()[0].contains(plugIn)) << prompter().messages()[0].toStdString();
    EXPECT_TRUE(prompter().messages()[0].contains(QStringLiteral("writable by other users")));
    EXPECT_NE(dlg->result(), QDialog::Accepted);
    EXPECT_TRUE(importedBy().isEmpty());
}

TEST_F(IvrenImportDlgTest, RendersTheLoginDialog)
{
    writeUsers({{QStringLiteral("Wang"), QStringLiteral("pw"), 100}});
    auto dlg = dialog();
    // The dialog is never shown, so it is given its layout size here before it is grabbed.
    dlg->adjustSize();
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("导入信息"));
    // The application's icon: none is set here, so the one the workstation's about box shows.
    EXPECT_EQ(dlg->windowIcon().pixmap(32, 32).toImage(),
              dlg->style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32).toImage());
    // Only the saving is checked; the picture itself is for people to look at.
    EXPECT_TRUE(dlg->grab().save(RenderingPath(QStringLiteral("ivrenimport-login.png"))));
}

} // namespace
