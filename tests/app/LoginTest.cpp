/*
 * Tests users from the login dialog down to the files behind them. Users are loaded from User.dat,
 * while the passwords of the built-in system and debugger users come from Setting.INI; the
 * application holds the loaded set, and LoadUsers() reads both sources again. Many tests therefore
 * change something, reload, and then log in, to show that the change reached the right file.
 * Others cover what an access level enables, which names are refused, and what the operator is
 * told when a file is damaged or cannot be written.
 */
#include "LoginFixture.h"

#include "app/CLoginDlg.h"
#include "app/CManDlg.h"
#include "app/CPwdDlg.h"
#include "app/CSettingsSheet.h"
#include "app/CUserInfoPage.h"
#include "model/AppSettings.h"
#include "model/ModelTable.h"
#include "platform/CIniFile.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/WidgetInput.h"
#include "widgets/CInputDlg.h"

#include <QAbstractItemView>
#include <QAction>
#include <QPushButton>
#include <QScreen>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <sodium.h>


TEST_F(Login, FirstStartProposesAdminAndAddingAUserWritesTheFile)
{
    start();
    CLoginDlg dlg(app);
    EXPECT_EQ(dlg.windowTitle(), "登录");
    EXPECT_EQ(dlg.nameBox()->currentText(), "admin");
    EXPECT_EQ(items(dlg.nameBox()), QStringList{"admin"});   // system and debugger are hidden
    EXPECT_TRUE(login("admin", ""));
    EXPECT_EQ(app.CurrentLevel(), 999);
    // Logging in writes no user file; the first stored change creates it.
    EXPECT_FALSE(QFile::exists(home() + "User.dat"));

    app.onDialog = [](QDialog &d) {
        // The blanks around the name are removed: the list and the file both show "Tom".
        return acceptAs<CInputDlg>(d, [](CInputDlg &in) { in.valueEdit()->setText("  Tom "); });
    };
    CManDlg man(app);
    EXPECT_EQ(man.windowTitle(), "用户管理");
    man.OnAdd();
    EXPECT_EQ(app.dialogs, QStringList{"输入"});
    EXPECT_EQ(items(man.userList()), (QStringList{"Tom", "admin"}));
    // Keys are the names in upper case. The built-in users are written too, although the list does
    // not show them.
    EXPECT_EQ(storedKeys(), (QStringList{"ADMIN", "DEBUGGER", "SYSTEM", "TOM"}));
    EXPECT_EQ(app.FindUser("tom")->nLevel, 1);

    // The same name in another case is refused.
    app.onDialog = [](QDialog &d) {
        return acceptAs<CInputDlg>(d, [](CInputDlg &in) { in.valueEdit()->setText("TOM"); });
    };
    man.OnAdd();
    EXPECT_EQ(prompter().messages(), QStringList{"用户名TOM已经存在!"});
}

TEST_F(Login, NamesIgnoreCasePasswordsAreExact)
{
    start();
    ASSERT_TRUE(app.AddUser("Tom"));
    app.FindUser("TOM")->SetPassword("Pw");
    // The rows run in order and the outcome carries over. The last row is refused, so the user of
    // the row before it, debugger at level 2000, must still be the current one afterwards.
    const struct
    {
        const char *name;
        const char *password;
        bool ok;
        const char *message;
    } cases[] = {
        {"", "", false, "用户名不能为空!"},
        {"nobody", "", false, "用户名或密码不对!"},
        {"tom", "pw", false, "用户名或密码不对!"},
        {"tOM", "Pw", true, nullptr},
        {"system", "", true, nullptr},
        {"debugger", "wmj", true, nullptr},
        {"debugger", "", false, "用户名或密码不对!"},
    };
    for (const auto &c : cases) {
        prompter().clear();
        EXPECT_EQ(login(c.name, c.password), c.ok) << c.name << "/" << c.password;
        EXPECT_EQ(prompter().messages(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList())
            << c.name;
    }
    EXPECT_EQ(app.CurrentLevel(), 2000);
    EXPECT_EQ(app.CurrentUser().strName, "debugger");
    // "Last user" remembers only listed users.
    EXPECT_EQ(settings.GetProfileString(AppSettings::kSettings, AppSettings::kLastUser), "Tom");
}

TEST_F(Login, SystemLogsInWithItsConfiguredPassword)
{
    // Has to be in place before start(), because the built-in passwords are read when the users
    // are loaded.
    ASSERT_TRUE(CIniFile(home() + AppSettings::kIniFile)
                    .writeString(AppSettings::kIniSection, AppSettings::kIniSystemPassword, CUser::HashPassword("S1")));
    start();
    EXPECT_FALSE(login("system", ""));
    EXPECT_TRUE(login("System", "S1"));
    EXPECT_EQ(app.CurrentLevel(), 1000);
}

namespace {

// A hash of the password made by libsodium at a cost of our choice.
QString hashAtCost(const char *password, unsigned long long passes, size_t memory,
                   int algorithm = crypto_pwhash_ALG_ARGON2ID13)
{
    char out[crypto_pwhash_STRBYTES];
    EXPECT_EQ(crypto_pwhash_str_alg(out, password, strlen(password), passes, memory, algorithm), 0);
    return QString::fromLatin1(out);
}

} // namespace

// A hash whose stated cost is not one this program hashes with is damaged: it is logged
// when read and matches no password, from Setting.INI and from User.dat alike, and
// checking it neither hangs nor allocates gigabytes.
TEST_F(Login, HashesOfAnotherCostAreRefusedAsDamaged)
{
    // Needed before any other libsodium call. It returns 1 when the library was already
    // initialised, so every value from 0 up is a success.
    ASSERT_GE(sodium_init(), 0);
    // Salt and hash part shared by the strings written by hand. Such costs could not be produced
    // by really hashing here, and the strings are to be refused before anything is computed.
    const QString tail = QStringLiteral("$c2FsdHNhbHRzYWx0c2FsdA$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g");
    // The first two are real hashes of "S1", so they would match if the cost and algorithm were
    // not checked; the second differs from the accepted hash at the end just in its algorithm. In
    // the others, m counts KiB: 4194304 is 4 GiB and 263168 is 257 MiB. The last has ordinary
    // memory and passes but p=2.
    const struct
    {
        const char *what;
        QString hash;
    } cases[] = {
        {"4 passes", hashAtCost("S1", 4, crypto_pwhash_MEMLIMIT_MIN)},
        {"argon2i", hashAtCost("S1", 3, crypto_pwhash_MEMLIMIT_MIN, crypto_pwhash_ALG_ARGON2I13)},
        {"4e9 passes", QStringLiteral("$argon2id$v=19$m=8,t=4000000000,p=1") + tail},
        {"4 GiB", QStringLiteral("$argon2id$v=19$m=4194304,t=1,p=1") + tail},
        {"257 MiB", QStringLiteral("$argon2id$v=19$m=263168,t=1,p=1") + tail},
        {"2 lanes", QStringLiteral("$argon2id$v=19$m=16,t=1,p=2") + tail},
    };
    start();
    ASSERT_TRUE(app.AddUser("Tom"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(CIniFile(home() + AppSettings::kIniFile)
                        .writeString(AppSettings::kIniSection, AppSettings::kIniSystemPassword, c.hash));
        // Looked up again in each round, because LoadUsers() at the end of the previous one may
        // have replaced the user objects.
        CUser *tom = app.FindUser("TOM");
        ASSERT_NE(tom, nullptr);
        tom->strPasswordHash = c.hash;
        ASSERT_TRUE(app.StorePassword(*tom));
        // Begins after the hash was stored, so the lines counted below come from reading alone:
        // one for Setting.INI and one for User.dat.
        LogCapture log("hemra.users");
        app.LoadUsers();
        const QStringList lines = log.lines();
        EXPECT_EQ(lines.filter("SystemPassword").filter("damaged").size(), 1) << lines.join('\n').toStdString();
        EXPECT_EQ(lines.filter("Tom").filter("damaged").size(), 1) << lines.join('\n').toStdString();
        // The operator sees the same message as for a wrong password; the damage shows in the log.
        for (const char *name : {"system", "Tom"}) {
            prompter().clear();
            EXPECT_FALSE(login(name, "S1")) << name;
            EXPECT_EQ(prompter().messages(), QStringList{"用户名或密码不对!"}) << name;
        }
    }
    // Hashes of the cost this program writes still log in.
    ASSERT_TRUE(CIniFile(home() + AppSettings::kIniFile)
                    .writeString(AppSettings::kIniSection, AppSettings::kIniSystemPassword,
                                 hashAtCost("S1", crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MIN)));
    app.LoadUsers();
    EXPECT_TRUE(login("system", "S1"));
}

TEST_F(Login, LoginPromptCheckBox)
{
    start();
    ASSERT_TRUE(app.AddUser("Tom"));
    // Level 1: the check box has no effect.
    EXPECT_TRUE(login("Tom", "", false));
    EXPECT_EQ(settings.GetProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, 1), 0);   // as set by the fixture
    // Tried from both starting values: the first login had to leave 0 alone, and this one has to
    // leave 1 alone. The default passed to GetProfileInt is the opposite of the expected value, so
    // a missing entry fails the check as well.
    settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, 1);
    EXPECT_TRUE(login("Tom", "", false));
    EXPECT_EQ(settings.GetProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, 0), 1);

    // Above 100: No keeps the prompt, Yes turns it off.
    prompter().answer(IDNO);
    EXPECT_TRUE(login("admin", "", false));
    EXPECT_EQ(settings.GetProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, 0), 1);
    ASSERT_EQ(prompter().calls().size(), 1);
    EXPECT_EQ(prompter().calls()[0].type, MB_YESNO | MB_ICONQUESTION);
    prompter().answer(IDYES);
    EXPECT_TRUE(login("admin", "", false));
    EXPECT_EQ(settings.GetProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, 1), 0);
}

TEST_F(Login, AccessLevelsEnableTheCommands)
{
    // The burn-in column needs an autosampler: the command depends on the model as well as on the
    // level.
    start("Bexan");   // autosampler
    ASSERT_TRUE(app.AddUser("Tom"));
    const struct
    {
        const char *name;
        const char *password;
        bool manage, password_, allowDelete, burnIn;
    } cases[] = {
        {nullptr, nullptr, false, false, false, false},   // the guest
        {"Tom", "", false, true, false, false},
        {"admin", "", true, true, false, false},
        {"system", "", true, true, true, true},
        {"debugger", "wmj", true, true, true, true},
    };
    for (const auto &c : cases) {
        // The row without a name tests the state after the start, so it has to come first. Each
        // later login replaces the user before it, without logging out.
        if (c.name) {
            ASSERT_TRUE(login(c.name, c.password));
        }
        const char *who = c.name ? c.name : "guest";
        EXPECT_EQ(app.CommandAction(ID_USER_MANAGE)->isEnabled(), c.manage) << who;
        EXPECT_EQ(app.CommandAction(ID_USER_PASSWORD)->isEnabled(), c.password_) << who;
        EXPECT_EQ(app.CommandAction(ID_ALLOW_DELETE)->isEnabled(), c.allowDelete) << who;
        EXPECT_EQ(app.IsCommandEnabled(ID_BURN_IN), c.burnIn) << who;
        EXPECT_TRUE(app.CommandAction(ID_USER_LOGIN)->isEnabled()) << who;
    }
    // The switch toggles, is checked while deletion is allowed, and is stored.
    EXPECT_TRUE(app.CommandAction(ID_ALLOW_DELETE)->isChecked());
    app.CommandAction(ID_ALLOW_DELETE)->trigger();
    EXPECT_FALSE(app.bAllowDelete);
    EXPECT_FALSE(app.CommandAction(ID_ALLOW_DELETE)->isChecked());
    EXPECT_EQ(settings.GetProfileInt(AppSettings::kSettings, AppSettings::kAllowDelete, 1), 0);
}

// Uses the plain fixture because it needs two applications, one for each model, and each must be
// gone before the next starts.
TEST_F(AppFixture, MenusFollowTheLevelAndTheModel)
{
    settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, 0);
    for (const char *model : {"Bexan", "Avrel"}) {
        TestApp app;
        ASSERT_TRUE(app.InitInstance({"/Type", model}));
        const QList<QAction *> menus = app.MainWindow()->menuBar()->actions();
        // The menus are found by position, so their titles are checked before anything is
        // concluded from their contents.
        QMenu *settingsMenu = menus[2]->menu();
        QMenu *help = menus.last()->menu();
        ASSERT_EQ(settingsMenu->title(), "设置(&C)");
        ASSERT_EQ(help->title(), "帮助(&H)");
        // At guest level a rebuild must add neither command.
        app.RebuildUserMenus();
        EXPECT_FALSE(settingsMenu->actions().contains(app.CommandAction(ID_ALLOW_DELETE))) << model;
        EXPECT_FALSE(help->actions().contains(app.CommandAction(ID_BURN_IN))) << model;

        // Switches the user without a dialog. The menus have to follow by themselves, since the
        // test does not rebuild them before counting.
        app.LoginAs("SYSTEM");
        EXPECT_EQ(app.CurrentLevel(), 1000);
        EXPECT_EQ(settingsMenu->actions().count(app.CommandAction(ID_ALLOW_DELETE)), 1) << model;
        // The burn-in command is expected just for autosamplers. The test for a negative index
        // keeps an unknown model from reading outside the table.
        EXPECT_EQ(help->actions().count(app.CommandAction(ID_BURN_IN)),
                  FindModel(model) >= 0 && ModelTable[FindModel(model)].bAutoSampler ? 1 : 0)
            << model;
        app.RebuildUserMenus();   // not twice
        EXPECT_EQ(settingsMenu->actions().count(app.CommandAction(ID_ALLOW_DELETE)), 1) << model;
    }
}

TEST_F(Login, ManagementDeletesOthersButNeverOneself)
{
    start();
    ASSERT_TRUE(app.AddUser("Tom"));
    ASSERT_TRUE(login("admin", ""));
    CManDlg man(app);
    ASSERT_EQ(items(man.userList()), (QStringList{"Tom", "admin"}));
    man.OnDelete();   // nothing selected
    EXPECT_EQ(man.userList()->count(), 2);

    // Row 1 is admin, the user logged in. The message list below holds one entry, so the attempt
    // without a selection was silent.
    man.userList()->setCurrentRow(1);
    man.OnDelete();
    EXPECT_EQ(prompter().messages(), QStringList{"你不能删除自己!"});
    EXPECT_NE(app.FindUser("admin"), nullptr);

    man.userList()->setCurrentRow(0);
    man.OnDelete();
    EXPECT_EQ(items(man.userList()), QStringList{"admin"});
    EXPECT_EQ(app.FindUser("tom"), nullptr);
    // The deletion has to reach the file as well, or Tom would be back after the next load.
    EXPECT_FALSE(storedKeys().contains("TOM"));
}

TEST_F(Login, ReloadWithoutTheCurrentUserFallsBackToTheGuest)
{
    start();
    ASSERT_TRUE(app.AddUser("Tom"));
    ASSERT_TRUE(login("TOM", ""));
    app.LoadUsers();
    EXPECT_EQ(app.CurrentUser().strName, "Tom");   // still there: the same user again

    // Another instance deletes Tom.
    CUserFile file(home());
    CUserFile::UserMap users = file.Load().users;
    // The map is keyed by the upper-case name, so "Tom" would remove nothing.
    users.erase("TOM");
    ASSERT_TRUE(file.Store(users));
    app.LoadUsers();
    EXPECT_TRUE(app.IsGuest());
}

TEST_F(Login, ChangingThePassword)
{
    start();
    ASSERT_TRUE(app.AddUser("Tom"));
    ASSERT_TRUE(login("Tom", ""));

    // Tom's password is still empty, so "x" fails as the old password. The second call gets that
    // right and fails on the confirmation, which gives one message each, in this order.
    EXPECT_FALSE(changePassword("x", "a", "a"));
    EXPECT_FALSE(changePassword("", "a", "b"));
    EXPECT_EQ(prompter().messages(), (QStringList{"你输入的旧密码不对!", "新密码和确认密码不一样!"}));

    prompter().clear();
    EXPECT_TRUE(changePassword("", "Neu", "Neu"));
    EXPECT_EQ(prompter().messages(), QStringList{"更改密码成功!"});
    EXPECT_TRUE(CUserFile(home()).Load().users.at("TOM")->CheckPassword("Neu"));

    // The file cannot be written: the operator is told and the old password stays.
    ASSERT_TRUE(QFile::remove(home() + "User.dat"));
    // A folder in place of the file makes the write fail whoever runs the test; file permissions
    // would not stop an administrator.
    ASSERT_TRUE(QDir().mkpath(home() + "User.dat"));
    prompter().clear();
    EXPECT_FALSE(changePassword("Neu", "Other", "Other"));
    ASSERT_EQ(prompter().messages().size(), 1);
    EXPECT_TRUE(prompter().messages()[0].startsWith("密码没有更改"));
    // Memory has to agree with the disk: after a failed store the old password must still be the
    // valid one.
    EXPECT_TRUE(app.CurrentUser().CheckPassword("Neu"));
    EXPECT_FALSE(app.CurrentUser().CheckPassword("Other"));
}

// The built-in users' passwords are read from Setting.INI: a change goes there, so that
// it outlives the next load.
TEST_F(Login, ChangingABuiltInPasswordLastsAfterAReload)
{
    start();
    const struct
    {
        const char *name;
        const char *old;
        const char *fresh;
    } cases[] = {{"system", "", "Sys1"}, {"Debugger", "wmj", "Dbg2"}};
    for (const auto &c : cases) {
        ASSERT_TRUE(login(c.name, c.old)) << c.name;
        prompter().clear();
        EXPECT_TRUE(changePassword(c.old, c.fresh, c.fresh)) << c.name;
        EXPECT_EQ(prompter().messages(), QStringList{"更改密码成功!"});
        // The reload is the point of the test. A password changed in memory or in User.dat alone
        // would be replaced here by the one from Setting.INI, and the old password would work
        // again.
        app.LoadUsers();
        prompter().clear();
        EXPECT_FALSE(login(c.name, c.old)) << c.name;
        EXPECT_TRUE(login(c.name, c.fresh)) << c.name;
        // The user file gets the new password too, under the key made from the name.
        EXPECT_TRUE(CUserFile(home()).Load().users.at(UserKey(c.name))->CheckPassword(c.fresh)) << c.name;
    }
    const QString ini = home() + AppSettings::kIniFile;
    // The setting must hold a hash, not the password as typed.
    EXPECT_TRUE(CUser::IsPasswordHash(
        CIniFile(ini).readString(AppSettings::kIniSection, AppSettings::kIniSystemPassword)));

    // Setting.INI cannot be written: the operator is told and the password stays.
    ASSERT_TRUE(QFile::remove(ini));
    ASSERT_TRUE(QDir().mkpath(ini));
    prompter().clear();
    // The debugger from the last row is still logged in, with "Dbg2" as the current password.
    EXPECT_FALSE(changePassword("Dbg2", "Other", "Other"));
    ASSERT_EQ(prompter().messages().size(), 1);
    EXPECT_TRUE(prompter().messages()[0].startsWith("密码没有更改"));
    EXPECT_TRUE(app.CurrentUser().CheckPassword("Dbg2"));
}

// A very long name (from a user file of another program), remembered as the last user: the
// dialog stays within the screen with 确定 on it, and the list shows the name elided.
TEST_F(Login, LongUserNamesNeverWidenTheDialogPastTheScreen)
{
    start();
    const QString name = QString(300, QLatin1Char('L'));
    // Stored directly through CUserFile, because AddUser refuses names of more than 50 characters
    // and this one has 300.
    CUserFile file(home());
    CUserFile::UserMap users = file.Load().users;
    users.emplace(name.toUpper(), std::make_unique<CUser>(name, QString(), 1));
    ASSERT_TRUE(file.Store(users));
    app.LoadUsers();
    settings.WriteProfileString(AppSettings::kSettings, AppSettings::kLastUser, name);
    CLoginDlg dlg(app);
    ASSERT_EQ(dlg.nameBox()->currentText(), name);
    // Sizes and positions are settled once the window is shown, so it is shown before anything is
    // measured.
    ASSERT_TRUE(WidgetInput::ShowActive(&dlg));
    const QRect screen = dlg.screen()->availableGeometry();
    EXPECT_LE(dlg.frameGeometry().width(), screen.width());
    auto *ok = dlg.findChild<QPushButton *>();
    ASSERT_NE(ok, nullptr);
    // The button's corner is converted to screen coordinates; the whole button has to lie within
    // the usable area, not just its corner.
    EXPECT_TRUE(screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size()))) << ok->geometry().x();

    dlg.nameBox()->showPopup();
    QAbstractItemView *list = dlg.nameBox()->view();
    ASSERT_TRUE(list->isVisible());
    EXPECT_LE(list->window()->width(), screen.width());
    // Eliding in the middle keeps the beginning and the end of a long name readable.
    EXPECT_EQ(list->textElideMode(), Qt::ElideMiddle);
    dlg.nameBox()->hidePopup();
    // Eliding affects the display alone: the full name still logs in.
    EXPECT_TRUE(login(name, ""));
}

TEST_F(Login, DamagedUserFileIsMovedAsideAndTheOperatorToldOnce)
{
    {
        // The inner block closes the file, and so flushes it, before the application reads it.
        QFile file(home() + "User.dat");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The length is given because the second byte is zero, which would end the string after
        // one byte: 2 bytes and the 7 letters of "garbage" make 9.
        file.write("\x01\x00garbage", 9);
    }
    // Not start(), which would clear the very message this test is about.
    ASSERT_TRUE(app.InitInstance({"/Type", "Bexan"}));
    ASSERT_EQ(prompter().messages().size(), 1);
    const QStringList aside = QDir(home()).entryList({"User.dat.*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    // The message has to name the file that was moved aside, so the operator can find it.
    EXPECT_TRUE(prompter().messages()[0].contains(aside[0]));
    EXPECT_NE(app.FindUser("admin"), nullptr);

    // Adding a user writes a new User.dat. The damaged one must keep its 9 bytes, and the next
    // load reads the new file without a message.
    ASSERT_TRUE(app.AddUser("Tom"));
    QFile moved(home() + aside[0]);
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), QByteArray("\x01\x00garbage", 9));
    prompter().clear();
    app.LoadUsers();
    EXPECT_TRUE(prompter().messages().isEmpty());
    EXPECT_NE(app.FindUser("tom"), nullptr);
}

TEST_F(Login, LoginAsEndsAnOpenLoginDialog)
{
    start();
    bool endedByLogin = false;
    app.onDialog = [&](QDialog &d) {
        // open() shows the dialog and returns, so the login can happen while the dialog is up, as
        // when something other than the operator's typing logs a user in.
        d.open();
        app.LoginAs("admin");
        // Noted inside the handler, because the dialog is not available once OnLogin has returned.
        endedByLogin = !d.isVisible() && d.result() == QDialog::Accepted;
        return d.result();
    };
    app.OnLogin();
    EXPECT_EQ(app.dialogs, QStringList{"登录"});
    EXPECT_TRUE(endedByLogin);
    EXPECT_EQ(app.CurrentLevel(), 999);
    // An unknown name leaves the present user logged in.
    app.LoginAs("nobody");
    EXPECT_EQ(app.CurrentLevel(), 999);
}

TEST_F(Login, UserInformationSheet)
{
    start();
    settings.WriteProfileString(AppSettings::kSettings, AppSettings::kCompany, "一院");
    // Cancel comes first, so that the round with OK starts from settings nobody has changed.
    for (bool ok : {false, true}) {
        app.onDialog = [ok](QDialog &d) {
            // The reference cast throws if another kind of dialog arrives.
            auto *page = dynamic_cast<CSettingsSheet &>(d).pages().value(0);
            auto *info = dynamic_cast<CUserInfoPage *>(page);
            EXPECT_EQ(info->companyEdit()->text(), "一院");
            info->companyEdit()->setText("二院");
            info->drawNormalCheck()->setChecked(false);
            if (ok)
                d.accept();
            else
                d.reject();
            return d.result();
        };
        app.OnUserInfo();
        EXPECT_EQ(app.dialogs.last(), "设置");
        if (!ok) {
            EXPECT_TRUE(app.bDrawNormal);
            EXPECT_EQ(settings.GetProfileString(AppSettings::kSettings, AppSettings::kCompany), "一院");
            // Cancelling must not write the entry at all, not even with its default value.
            EXPECT_FALSE(settings.HasValue(AppSettings::kSettings, AppSettings::kDrawNormal));
            continue;
        }
        EXPECT_FALSE(app.bDrawNormal);
        EXPECT_EQ(settings.GetProfileString(AppSettings::kSettings, AppSettings::kCompany), "二院");
        EXPECT_EQ(settings.GetProfileInt(AppSettings::kSettings, AppSettings::kDrawNormal, 1), 0);
        settings.WriteProfileString(AppSettings::kSettings, AppSettings::kCompany, "一院");
    }
}

// A store writes the built-in users into the file too; their passwords stay those of
// "Setting.INI" at every later start.
TEST_F(Login, BuiltInPasswordsFollowSettingIniAfterTheFileWasWritten)
{
    start();
    // Adding Tom stores the whole user set, so User.dat now holds SYSTEM with its empty password
    // while Setting.INI is about to say otherwise.
    ASSERT_TRUE(app.AddUser("Tom"));
    ASSERT_TRUE(storedKeys().contains("SYSTEM"));
    ASSERT_TRUE(CIniFile(home() + AppSettings::kIniFile)
                    .writeString(AppSettings::kIniSection, AppSettings::kIniSystemPassword, CUser::HashPassword("S1")));
    // The two sources now disagree, and the one in Setting.INI has to win.
    app.LoadUsers();
    EXPECT_FALSE(login("system", ""));
    EXPECT_TRUE(login("system", "S1"));
    EXPECT_EQ(app.CurrentLevel(), 1000);
}

TEST_F(Login, NamesTheUserFileCannotHoldAreRefused)
{
    start();
    for (const char *name : {"Tom😀", "Zoë"}) {
        prompter().clear();
        app.onDialog = [name](QDialog &d) {
            return acceptAs<CInputDlg>(d, [name](CInputDlg &in) { in.valueEdit()->setText(QString::fromUtf8(name)); });
        };
        CManDlg man(app);
        man.OnAdd();
        EXPECT_EQ(prompter().messages(),
                  QStringList{QStringLiteral("用户名%1含有用户文件无法保存的字符!").arg(QString::fromUtf8(name))});
        EXPECT_EQ(app.FindUser(QString::fromUtf8(name)), nullptr);
        // AddUser refuses the name by itself too, so the rule also holds for callers that do not
        // come through the dialog.
        EXPECT_FALSE(app.AddUser(QString::fromUtf8(name)));
    }
    // A refused name must not cause a store, so there is still no file.
    EXPECT_FALSE(QFile::exists(home() + "User.dat"));
    // Full-width and Greek names fit, and keep their case in the key.
    EXPECT_TRUE(app.AddUser(QString::fromUtf8("ａｂｃ")));
    EXPECT_TRUE(storedKeys().contains(QString::fromUtf8("ａｂｃ")));
    EXPECT_TRUE(login(QString::fromUtf8("ａｂｃ"), ""));
}

// Every record keeps its operator's name in "检验医生" and its checker's in "核对医生" (50
// characters in the delivered Data.mdb): a longer name is refused where users are added.
TEST_F(Login, NamesLongerThanTheRecordsKeepThemAreRefused)
{
    start();
    QString typed;
    // typed is captured by reference, so the one handler enters whatever the test assigned last.
    app.onDialog = [&typed](QDialog &d) {
        return acceptAs<CInputDlg>(d, [&typed](CInputDlg &in) { in.valueEdit()->setText(typed); });
    };
    CManDlg man(app);
    // The pair 51 and 50 marks the limit exactly. The name is not ASCII, so a limit counted in
    // UTF-8 bytes, 3 for each of these characters, would refuse the 50 as well.
    typed = QString(51, QChar(u'王'));
    man.OnAdd();
    EXPECT_EQ(prompter().messages(), QStringList{"用户名不能超过50个字符!"});
    EXPECT_EQ(app.FindUser(typed), nullptr);
    EXPECT_FALSE(app.AddUser(typed));
    EXPECT_FALSE(QFile::exists(home() + "User.dat"));

    prompter().clear();
    typed = QString(50, QChar(u'王'));
    man.OnAdd();
    EXPECT_TRUE(prompter().messages().isEmpty());
    EXPECT_NE(app.FindUser(typed), nullptr);
    EXPECT_TRUE(storedKeys().contains(typed));
}

TEST_F(Login, ClearPasswordFileThatCannotBeWrittenBackIsReportedOnce)
{
    start();
    // An older file: Tom with the password "Secret" in the clear.
    const QByteArray older = QByteArray::fromHex("0100") + "\x03TOM" + QByteArray::fromHex("ffff01000500") + "CUser"
                             + "\x03Tom" + "\x06Secret" + QByteArray::fromHex("01000000");
    QFile file(home() + "User.dat");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(older);
    file.close();
    {
        // Holds just inside this block. The older file of 32 bytes is small enough to exist, but
        // the rewritten file, with hashes in place of the clear password, does not fit and the
        // store fails.
        FileSizeLimit limit(200);
        app.LoadUsers();
        // The second load meets the same file and the same failure, and must not tell the operator
        // again.
        app.LoadUsers();
    }
    ASSERT_EQ(prompter().messages().size(), 1);
    EXPECT_TRUE(prompter().messages()[0].contains(home() + "User.dat"));
    ASSERT_NE(app.FindUser("tom"), nullptr);
    // The password is usable although it could not be written back.
    EXPECT_TRUE(app.FindUser("tom")->CheckPassword("Secret"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The failed store must leave the older file as it was, byte for byte, or the users in it
    // would be lost.
    EXPECT_EQ(file.readAll(), older);
}
