/*
 * Runs complete application starts in a test program folder and checks what they create, show,
 * refuse and leave untouched. A test first prepares the settings, Setting.INI or the database
 * files, then makes a TestApp and calls InitInstance, which reads them. Dialogs go to the onDialog
 * hook and their titles are collected in app.dialogs, while message boxes go to the prompter,
 * which records them and gives the answers set beforehand. The files outlive an app, so several
 * starts within one test build on each other, and blocks make sure that one app has ended before
 * the next begins.
 */
#include "AppFixture.h"

#include "app/CSelMachineDlg.h"
#include "app/ModuleCrashMarker.h"
#include "calibration/CCaliTesmar.h"
#include "document/CHemraDoc.h"
#include "model/AppSettings.h"
#include "model/CViscSet.h"
#include "model/DeliveredDatabases.h"
#include "model/ModelTable.h"
#include "platform/CIniFile.h"
#include "platform/DaoException.h"
#include "platform/Database.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMainWindow>

namespace {

QString iniModel()
{
    return CIniFile(TestEnv::programFolder() + AppSettings::kIniFile)
        .readString(AppSettings::kIniSection, AppSettings::kIniModel);
}

// ASSERT_TRUE returns only from this helper, so a failed write is reported but the calling test
// goes on.
void setIniModel(const QString &name)
{
    ASSERT_TRUE(CIniFile(TestEnv::programFolder() + AppSettings::kIniFile)
                    .writeString(AppSettings::kIniSection, AppSettings::kIniModel, name));
}

// Picks a row in the model dialog.
std::function<int(QDialog &)> chooseModel(int row)
{
    // The row is captured by value because the returned function is called long after chooseModel
    // has returned.
    return [row](QDialog &d) {
        return acceptAs<CSelMachineDlg>(d, [row](CSelMachineDlg &dlg) { dlg.listBox()->setCurrentRow(row); });
    };
}

// The lines logged in category "hemra.app" while it lives.
class AppLogCapture
{
public:
    // qInstallMessageHandler takes a plain function, so the handler reaches the list through a
    // static pointer. That allows one capture at a time. The pointer is set before the handler is
    // installed and cleared after the old one is back.
    AppLogCapture()
    {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(&AppLogCapture::handler);
    }
    ~AppLogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    QStringList lines() const { return m_lines; }

private:
    // While a capture lives, lines of other categories are dropped and not passed on to the
    // previous handler.
    static void handler(QtMsgType, const QMessageLogContext &context, const QString &text)
    {
        if (s_lines && context.category && QByteArray(context.category) == "hemra.app")
            *s_lines << text;
    }
    static inline QStringList *s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

// Switches the login dialog off, so that a start with a known model opens no dialog at all. Tests
// declared on AppFixture itself keep the default, under which the login is asked.
class CHemraAppStart : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, 0);
    }
};

TEST_F(CHemraAppStart, EmptySettingsStoreRunsFromTheProgramFolder)
{
    TestApp app;
    // The name is matched without regard to case: "avreli" finds row 1, and the title below shows
    // the table's own spelling, "Avreli".
    ASSERT_TRUE(app.InitInstance({"/Type", "avreli", "/Sim"}));
    EXPECT_EQ(app.strProgramFolder, home());
    for (const char *folder : {"Settings", "Images", "Devices", "NetDevices"})
        EXPECT_TRUE(QDir(home() + folder).exists()) << folder;
    EXPECT_EQ(app.strSavePath, home() + "Settings/");
    EXPECT_EQ(app.strImagePath, home() + "Images/");
    EXPECT_EQ(app.strExtDevicePath, home() + "Devices/");
    EXPECT_EQ(app.strNetDevicePath, home() + "NetDevices/");
    EXPECT_EQ(app.strDatabase, home() + "Data.mdb");
    EXPECT_EQ(app.strQCPath, home() + "QC.mdb");
    EXPECT_EQ(app.strLibrary, home() + "Library.mdb");
    // The folder held no databases before, so the start has made and opened all three.
    ASSERT_TRUE(app.pDataDb && app.pQcDb && app.pLibraryDb);
    EXPECT_TRUE(app.IsCommandEnabled(ID_LIBRARY));
    EXPECT_TRUE(app.bAllowDelete);
    EXPECT_TRUE(app.bDrawNormal);
    EXPECT_TRUE(app.bHasCheckDate);
    EXPECT_TRUE(app.bSim);
    // The named model is used and nothing is written back.
    EXPECT_EQ(app.nModel, 1);
    // The model index is also kept outside the app object, and both must agree.
    EXPECT_EQ(CurrentModelIndex(), 1);
    EXPECT_TRUE(app.dialogs.isEmpty());
    EXPECT_FALSE(QFile::exists(home() + "Setting.INI"));
    EXPECT_EQ(app.strTitle, QStringLiteral("AvreliVarnel自动血流变平台"));
    ASSERT_NE(app.MainWindow(), nullptr);
    EXPECT_TRUE(app.MainWindow()->isVisible());
    EXPECT_EQ(app.MainWindow()->windowTitle(), app.strTitle);
    EXPECT_TRUE(app.IsMainWindowUp());
    EXPECT_TRUE(prompter().messages().isEmpty());
}

TEST_F(CHemraAppStart, ModuleFoldersAreMadeWritableByTheOwnerOnlyWhateverTheUmask)
{
    // With a umask that lets the group write, the module folders would be skipped.
    const mode_t old = umask(002);
    TestApp app;
    const bool started = app.InitInstance({"/Type", "Bexan", "/Sim"});
    // The umask belongs to the whole process, so it is put back before an assertion can leave the
    // test.
    umask(old);
    ASSERT_TRUE(started);
    for (const QString &folder : {app.strExtDevicePath, app.strNetDevicePath}) {
        const QFile::Permissions p = QFileInfo(folder).permissions();
        EXPECT_FALSE(p & (QFile::WriteGroup | QFile::WriteOther)) << folder.toStdString();
        EXPECT_TRUE(p & QFile::WriteOwner) << folder.toStdString();
    }
}

// A save killed half-way leaves "<file>.XXXXXX" beside the file, six letters in any mix of
// cases; the next start removes such leftovers of the files the program saves in its
// program, settings and settings-store folders that are older than the start, and nothing
// else: a file of someone else's with a word after it stays.
TEST_F(CHemraAppStart, LeftoversOfSavesCutShortAreRemovedAtStart)
{
    const QString store = CSettingsStore::folderPath();
    const QString saveFolder = home() + QStringLiteral("Settings/");
    QDir().mkpath(store);
    QDir().mkpath(saveFolder);
    // Leftovers must be older than the start to be removed, and files made just now might not
    // clearly be so.
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    const auto make = [&](const QString &path, const QDateTime &when) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\n");
        file.flush();   // else the write at close would set the time again
        EXPECT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    };
    // The files themselves have to exist, because a leftover is recognised by the file it stands
    // beside. Notes.txt is there too, but it is not one the program saves.
    for (const QString &saved : {home() + QStringLiteral("Setting.INI"), home() + QStringLiteral("Notes.txt"),
                                 home() + QStringLiteral("Blood.ptp"), home() + ModuleCrashMarker::kSkippedName,
                                 saveFolder + QStringLiteral("CaliBox.setting"), store + QStringLiteral("Tovra.ini"),
                                 store + QStringLiteral("Lomar.config")})
        make(saved, hourAgo);
    // Every shape of suffix the temporary file draws.
    const QStringList gone = {
        home() + QStringLiteral("Setting.INI.aQwErT"),     home() + QStringLiteral("Setting.INI.QWERTY"),
        home() + QStringLiteral("Blood.ptp.qwerty"),       home() + ModuleCrashMarker::kSkippedName + ".Qwerty",
        saveFolder + QStringLiteral("CaliBox.setting.RYCYGN"), store + QStringLiteral("Tovra.ini.AbCdEf"),
        store + QStringLiteral("Lomar.config.Kbgckp"),
    };
    // The Notes.txt names end in six letters and stay only because the program does not save that
    // file. The last name has six characters, but one of them is a digit.
    const QStringList kept = {
        home() + QStringLiteral("Notes.txt.backup"),   // a word after someone else's file
        home() + QStringLiteral("Notes.txt.Backup"),
        home() + QStringLiteral("Notes.txt.ZxcvBn"),
        saveFolder + QStringLiteral("Cmd485.setting.aQwErT"),   // no file of that name
        home() + QStringLiteral("Setting.INI.aQwEr"),   // five letters
        home() + QStringLiteral("Setting.INI.aQw3rT"),
    };
    for (const QString &path : gone + kept)
        make(path, hourAgo);
    const QString fresh = home() + QStringLiteral("Setting.INI.QwErTy");   // another run saving now
    // The time is set a minute ahead so that the file is newer than the start, however coarse the
    // file system's clock.
    make(fresh, QDateTime::currentDateTime().addSecs(60));

    TestApp app;
    ASSERT_TRUE(app.InitInstance({"/Type", "Bexan", "/Sim"}));
    for (const QString &path : gone)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    for (const QString &path : kept + QStringList{fresh})
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
}

TEST_F(CHemraAppStart, ConfiguredFoldersGetTheirSlashAndAreCreated)
{
    // Given without a slash at the end. The start adds it, since file names are appended directly
    // to the folder.
    const QString save = TestEnv::root() + "data";
    settings.WriteProfileString(AppSettings::kSettings, AppSettings::kSavePath, save);
    settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kAllowDelete, 0);
    TestApp app;
    ASSERT_TRUE(app.InitInstance({"/Type", "Bexan", "/Title", "Lab"}));
    EXPECT_EQ(app.strSavePath, save + "/");
    EXPECT_TRUE(QDir(save).exists());
    EXPECT_FALSE(app.bAllowDelete);
    EXPECT_EQ(app.strTitle, "Lab");
}

TEST_F(CHemraAppStart, AnEmptySavePathIsTheDefaultSaveFolderForTheCalibrationToo)
{
    // The key exists but is empty, which has to give the same folder as a missing key.
    settings.WriteProfileString(AppSettings::kSettings, AppSettings::kSavePath, QString());
    TestApp app;
    ASSERT_TRUE(app.InitInstance({"/Type", "Bexan", "/Sim"}));
    EXPECT_EQ(app.strSavePath, home() + "Settings/");
    EXPECT_EQ(app.GetBusOptions().strSaveFolder, app.strSavePath);

    // This object is not told any folder, so the check shows that the calibration finds the
    // default one by itself and agrees with the app.
    CCaliTesmar cali;
    ASSERT_TRUE(cali.Save());
    EXPECT_TRUE(QFile::exists(app.strSavePath + "CaliBox.setting"));
}

TEST_F(CHemraAppStart, ModelFromSettingIniElseTheDialog)
{
    {
        setIniModel("DELMO");
        TestApp app;
        // Without "/Type" the name comes from Setting.INI, where "DELMO" matches "Delmo"
        // regardless of case.
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_EQ(app.nModel, FindModel("Delmo"));
        EXPECT_TRUE(app.dialogs.isEmpty());
        EXPECT_EQ(iniModel(), "DELMO");   // a name that matched is not rewritten
        EXPECT_EQ(app.strTitle, QStringLiteral("DelmoVarnel自动血流变平台"));
    }
    {
        // "/Type" naming no model asks, and the choice is written.
        TestApp app;
        app.onDialog = chooseModel(4);
        // Setting.INI still says "DELMO" from the block above, yet the dialog comes up: an unknown
        // "/Type" does not fall back to the stored name.
        ASSERT_TRUE(app.InitInstance({"/Type", "Nothing"}));
        EXPECT_EQ(app.dialogs, QStringList{"选择机型"});
        EXPECT_EQ(app.nModel, 4);
        EXPECT_EQ(iniModel(), "Bexan");
    }
}

TEST_F(CHemraAppStart, CancellingTheModelDialogEndsTheStartSilently)
{
    TestApp app;
    // No onDialog hook is set, and the model dialog then counts as cancelled.
    EXPECT_FALSE(app.InitInstance({}));
    EXPECT_EQ(app.dialogs, QStringList{"选择机型"});
    EXPECT_EQ(app.MainWindow(), nullptr);
    EXPECT_TRUE(prompter().messages().isEmpty());
    EXPECT_FALSE(QFile::exists(home() + "Setting.INI"));
}

TEST_F(CHemraAppStart, SelectModelPreselectsTheCurrentRowAndKeepsItOnCancel)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({"/Type", "Corin"}));
    // A list without a selection reports row -1, so -2 can only mean that the hook never ran.
    int preselected = -2;
    app.onDialog = [&](QDialog &d) {
        // The cast to a reference throws if another dialog turns up, so the test cannot go on with
        // the wrong one.
        preselected = dynamic_cast<CSelMachineDlg &>(d).listBox()->currentRow();
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(app.SelectModel());
    EXPECT_EQ(preselected, FindModel("Corin"));
    EXPECT_EQ(app.nModel, FindModel("Corin"));

    app.onDialog = chooseModel(17);
    EXPECT_TRUE(app.SelectModel());
    EXPECT_EQ(app.nModel, 17);
    EXPECT_STREQ(GetCurrentModel()->name, "DelmoC");
    // The current model outlives the app, so it is set back for the tests that run after this one
    // in the same process.
    SetCurrentModelIndex(kInitialModel);
}

TEST_F(CHemraAppStart, UsageErrorShowsTheUsageTextAndEnds)
{
    // "/?" asks for the text itself. The others are a zero as the first "/Owner" number, "/Owner"
    // with only one of its two numbers, and "/Type" without a name.
    for (const QStringList &arguments : {QStringList{"/?"}, QStringList{"/Owner", "0", "123"},
                                         QStringList{"/Owner", "100"}, QStringList{"/Type"}}) {
        prompter().clear();
        TestApp app;
        EXPECT_FALSE(app.InitInstance(arguments)) << arguments.join(' ').toStdString();
        ASSERT_EQ(prompter().messages().size(), 1);
        EXPECT_TRUE(prompter().messages().first().startsWith("hemra [options]\n\noptions:\n"));
        // The mask keeps only the bits for the buttons, so the check does not depend on the icon.
        EXPECT_EQ(prompter().calls().first().type & MB_TYPEMASK, MB_OK);
        EXPECT_TRUE(app.dialogs.isEmpty());
        EXPECT_EQ(app.MainWindow(), nullptr);
    }
}

TEST_F(CHemraAppStart, DataOrQcDatabaseFailingEndsTheStartWithItsMessageShown)
{
    for (const QString &key : {AppSettings::kDatabase, AppSettings::kQCPath}) {
        prompter().clear();
        // Both paths are set to good values before one is spoiled, otherwise the second round
        // would still have the bad path of the first.
        settings.WriteProfileString(AppSettings::kSettings, AppSettings::kDatabase, home() + "Data.mdb");
        settings.WriteProfileString(AppSettings::kSettings, AppSettings::kQCPath, home() + "QC.mdb");
        // The folder is missing as well as the file. A missing file in an existing folder would
        // simply be created.
        settings.WriteProfileString(AppSettings::kSettings, key, TestEnv::root() + "missing/none.mdb");
        TestApp app;
        EXPECT_FALSE(app.InitInstance({"/Type", "Bexan"})) << key.toStdString();
        EXPECT_EQ(app.MainWindow(), nullptr);
        EXPECT_EQ(prompter().messages().size(), 1) << key.toStdString();
    }
}

TEST_F(CHemraAppStart, LibraryFailingIsToleratedAndItsMessageShownOnceUp)
{
    const QString bad = TestEnv::root() + "Library.mdb";
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a database file, whatever its name says...........");
    file.close();
    settings.WriteProfileString(AppSettings::kSettings, AppSettings::kLibrary, bad);

    TestApp app;
    QStringList shownDuringStart;
    int answerDuringStart = 0;
    app.onNewDocument = [&] {
        // Until the window is up, a box is queued and its caller gets -1 at once, which is neither
        // IDYES nor IDNO. Code that asks during the start must cope with that value.
        answerDuringStart = AfxMessageBox("还要继续吗?", MB_YESNO | MB_ICONQUESTION);
        shownDuringStart = prompter().messages();
        return true;
    };
    ASSERT_TRUE(app.InitInstance({"/Type", "Bexan"}));
    EXPECT_EQ(app.pLibraryDb, nullptr);
    EXPECT_FALSE(app.IsCommandEnabled(ID_LIBRARY));
    EXPECT_EQ(answerDuringStart, -1);
    EXPECT_TRUE(shownDuringStart.isEmpty());
    // Shown in the order raised once the window is up: the library's error, the question.
    const QStringList shown = prompter().messages();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1], "还要继续吗?");
    // The queue keeps the box's type too, so the question appears later with its own buttons and
    // icon.
    EXPECT_EQ(prompter().calls()[1].type, MB_YESNO | MB_ICONQUESTION);
    // From now on a box is shown at once.
    prompter().answer(IDNO);
    EXPECT_EQ(app.DoMessageBox("x", MB_YESNO), IDNO);
}

TEST_F(CHemraAppStart, FailedNewDocumentEndsTheStartShowingTheQueue)
{
    TestApp app;
    app.onNewDocument = [] {
        AfxMessageBox("串口打不开");
        return false;
    };
    // The window never comes up here, so the queued message has to be shown when the start gives
    // up, or the user would not learn why.
    EXPECT_FALSE(app.InitInstance({"/Type", "Bexan"}));
    EXPECT_EQ(prompter().messages(), QStringList{"串口打不开"});
}

// Off X11 no other program's window can be a parent: the hosted frame is a window of its
// own without minimise and maximise buttons, shown by the workstation itself.
TEST_F(CHemraAppStart, WithAnOwnerTheFrameShowsItselfWithoutMinimiseAndMaximise)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({"/Type", "Bexan", "/Owner", "12", "34"}));
    EXPECT_EQ(app.hOwner, 12);
    EXPECT_EQ(app.hOwnerProcess, 34);
    ASSERT_NE(app.MainWindow(), nullptr);
    EXPECT_TRUE(app.MainWindow()->isVisible());
    EXPECT_TRUE(app.IsMainWindowUp());
    const Qt::WindowFlags flags = app.MainWindow()->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // Qt adds the usual title bar buttons by itself unless this hint is set, so leaving out the
    // two button flags would not be enough.
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
}

TEST_F(AppFixture, SimStartOnAFreshFolderShowsTheLoginDialogAndShutsDownCleanly)
{
    {
        TestApp app;
        bool windowShownBeforeLogin = false;
        app.onDialog = [&](QDialog &d) {
            // Neither "/Type" nor Setting.INI names a model in a fresh folder, so the model dialog
            // comes before the login.
            if (d.windowTitle() == "选择机型")
                return chooseModel(1)(d);
            windowShownBeforeLogin = app.MainWindow() && app.MainWindow()->isVisible();
            // Refusing the login does not end the start: the program goes on with the user as a
            // guest.
            return int(QDialog::Rejected);
        };
        ASSERT_TRUE(app.InitInstance({"/Sim"}));
        EXPECT_EQ(app.dialogs, (QStringList{"选择机型", "登录"}));
        EXPECT_TRUE(windowShownBeforeLogin);
        EXPECT_TRUE(app.IsGuest());
        EXPECT_TRUE(app.bPromptLog);
        app.MainWindow()->close();
        EXPECT_EQ(app.ExitInstance(), 0);
        EXPECT_EQ(app.MainWindow(), nullptr);
    }
    // The global pointers must be cleared when the app ends, otherwise the next app in this
    // process would meet dangling ones.
    EXPECT_EQ(CHemraApp::instance(), nullptr);
    EXPECT_EQ(CHemraRecordset::MainDatabase(), nullptr);
    // Everything was closed: the files can be opened exclusively again.
    Database db;
    db.Open(TestEnv::programFolder() + "Data.mdb");
    // SQLite refuses an exclusive transaction while another connection still holds a lock on the
    // file.
    db.Execute("BEGIN EXCLUSIVE");
    db.Execute("COMMIT");
}

// Step 16 makes the document and runs its new-document step; closing the main window asks
// the document first.
TEST_F(AppFixture, TheDocumentComesAtStepSixteenAndIsAskedAtClose)
{
    TestApp app;
    // The hook takes the place of the new-document step, so the real one has to be called from it
    // for a document to exist.
    app.onNewDocument = [&] { return app.BaseNewDocument(); };
    ASSERT_TRUE(app.InitInstance({"/Type", "Avrel"}));
    CHemraDoc *doc = app.Document();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(CHemraDoc::instance(), doc);
    // A single-position model: position 0 is current and queued with today's next number.
    EXPECT_EQ(doc->nCurrentHole, 0);
    EXPECT_EQ(doc->queue.Find(0), 0);
    EXPECT_EQ(doc->holes[0].nSerial, 1);
    EXPECT_NE(doc->pCalibration, nullptr);
    EXPECT_EQ(doc->pCmd, nullptr);   // no connection yet: the document goes on without

    // With a position in this state the close asks first. IDNO keeps the window open and IDYES
    // lets it go, and the answer has to be set before close() because the box is answered within
    // that call.
    doc->holes[0].nState = 5;
    prompter().clear();
    prompter().answer(IDNO);
    EXPECT_FALSE(app.MainWindow()->close());
    EXPECT_EQ(prompter().messages(), QStringList{"正在测试, 确实要退出吗?"});
    prompter().answer(IDYES);
    EXPECT_TRUE(app.MainWindow()->close());
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_EQ(CHemraDoc::instance(), nullptr);
}

// A Data.mdb of 0 bytes holds nothing to lose: it is made like a missing one. A file that
// is no database, or a database without a table the program needs, ends the start with
// a message naming the file (and the table) and is left exactly as it was.
TEST_F(CHemraAppStart, DataFilesThatCannotServeEndTheStartAndStayAsTheyWere)
{
    const QString data = home() + "Data.mdb";
    auto write = [&](const QByteArray &bytes) {
        QFile file(data);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    auto read = [&] {
        QFile file(data);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    // The file exists but is empty, so the start cannot rely on existence alone when it decides
    // whether to make the database.
    write({});
    {
        TestApp app;
        ASSERT_TRUE(app.InitInstance({"/Type", "Bexan"}));
        EXPECT_TRUE(app.pDataDb->HasTable("Visc"));
        EXPECT_NE(app.GetTestRecord(-1, QDate(2026, 3, 14), true), nullptr);
        EXPECT_TRUE(prompter().messages().isEmpty());
    }

    {
        Database db;
        db.Open(data);
        // The start above has filled the file with a complete database. Dropping one table leaves
        // a file that SQLite opens without complaint, so only a check of the tables can find the
        // fault.
        db.ExecuteScript("DROP TABLE ShearRate;");
    }
    const QByteArray lacking = read();
    // SQLite files begin with a header of their own, which these bytes lack. There is no table to
    // name in this case, hence the nullptr below.
    const QByteArray junk = "Standard Jet DB" + QByteArray(200, '\0');
    const struct
    {
        QByteArray bytes;
        const char *named;
    } cases[] = {{lacking, "ShearRate"}, {junk, nullptr}};
    for (const auto &c : cases) {
        write(c.bytes);
        prompter().clear();
        TestApp app;
        EXPECT_FALSE(app.InitInstance({"/Type", "Bexan"}));
        ASSERT_EQ(prompter().messages().size(), 1);
        const QString message = prompter().messages()[0];
        EXPECT_TRUE(message.contains(data)) << message.toStdString();
        if (c.named) {
            EXPECT_TRUE(message.contains(c.named)) << message.toStdString();
        }
        // The comparison is byte for byte, so the start must refuse the file before it writes
        // anything to it.
        EXPECT_EQ(read(), c.bytes);
    }
}

// An item named like SQLite's row id is refused with a message and no column; a TestData
// that got such a column from an earlier program still works.
TEST_F(CHemraAppStart, AnItemNamedRowidNeitherBreaksNorHidesTheRecords)
{
    // The databases are made ahead of the start, so that the item is already in Items when the
    // start brings the TestData columns into line.
    DeliveredDatabases::CreateMissing(home());
    {
        Database db;
        db.Open(home() + "Data.mdb");
        db.Execute("INSERT INTO Items (Name, Class, Test, \"Order\") VALUES ('RowID', '其它结果', 1, 990)");
    }
    {
        TestApp app;
        ASSERT_TRUE(app.InitInstance({"/Type", "Bexan"}));
        ASSERT_EQ(prompter().messages().size(), 1);
        EXPECT_TRUE(prompter().messages()[0].contains("RowID"));
        // In SQLite "rowid", in any case, is another name for a table's internal key. A column of
        // that name would take its place in queries that rely on it.
        EXPECT_THROW(app.pDataDb->GetFieldInfo("TestData", "rowid"), DaoException);
        EXPECT_NE(app.GetTestRecord(-1, QDate(2026, 3, 14), true), nullptr);
        // Made by an earlier program.
        app.pDataDb->Execute("ALTER TABLE TestData ADD COLUMN \"RowID\" TEXT(50)");
        // The name now means the text column and no longer the row's key, so code that finds or
        // updates a row by rowid would be looking for 42 here.
        app.pDataDb->Execute("UPDATE TestData SET RowID = '42'");
        std::unique_ptr<CHemraRecordset> rs = app.GetTestRecord(1, QDate(2026, 3, 14), false);
        ASSERT_NE(rs, nullptr);
        EXPECT_EQ(rs->GetFieldText("RowID"), "42");
        rs->Edit();
        rs->SetFieldValue("姓名", DaoValue("张三"));
        // The update has to reach the right row although the column hides the key.
        rs->Update();
        rs = app.GetTestRecord(-1, QDate(2026, 3, 14), true);
        ASSERT_NE(rs, nullptr);
        // The day already holds number 1 from the call above.
        EXPECT_EQ(rs->GetFieldInt("序号"), 2);
        CViscSet visc(app.pDataDb.get());
        visc.OpenForTest(rs->GetFieldInt("TestDataID"));
        // The new record has a Visc row for each of the eight shear rates, so making these rows is
        // not disturbed by the column either.
        EXPECT_EQ(visc.GetRecordCount(), 8);
    }
}

// Each start names the built-in users that Setting.INI gives no password, once.
TEST_F(CHemraAppStart, StartLogsBuiltInUsersStillOnTheirDefaultPassword)
{
    const auto defaultLines = [](const QStringList &lines) {
        return lines.filter(QStringLiteral("built-in users still on their default password"));
    };
    {
        // Declared before the app, so that it catches the lines of the start and is still there
        // while the app is being destroyed.
        AppLogCapture log;
        TestApp app;
        ASSERT_TRUE(app.InitInstance({"/Type", "Bexan"}));
        // Loads the users again after the start, which must not log the line a second time.
        app.LoadUsers();
        const QStringList lines = defaultLines(log.lines());
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].contains("system, debugger")) << lines[0].toStdString();
    }
    // Setting.INI stays in place between the three starts, so the list shrinks from both users to
    // debugger alone and then to no line at all.
    ASSERT_TRUE(CIniFile(home() + AppSettings::kIniFile)
                    .writeString(AppSettings::kIniSection, AppSettings::kIniSystemPassword, CUser::HashPassword("S1")));
    {
        AppLogCapture log;
        TestApp app;
        ASSERT_TRUE(app.InitInstance({"/Type", "Bexan"}));
        const QStringList lines = defaultLines(log.lines());
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].endsWith("debugger (hemra-passwd sets them)")) << lines[0].toStdString();
    }
    ASSERT_TRUE(CIniFile(home() + AppSettings::kIniFile)
                    .writeString(AppSettings::kIniSection, AppSettings::kIniDebuggerPassword, CUser::HashPassword("D1")));
    AppLogCapture log;
    TestApp app;
    ASSERT_TRUE(app.InitInstance({"/Type", "Bexan"}));
    EXPECT_TRUE(defaultLines(log.lines()).isEmpty());
}
