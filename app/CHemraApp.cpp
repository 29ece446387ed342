/*
 * Brings the workstation up and down and holds what the rest of the program shares. InitInstance
 * runs the steps in a fixed order: switches, settings and model, operators, databases, templates,
 * then the document with its frame. A step that fails where the program cannot go on ends in
 * AbandonStart, while lesser failures are only logged. Several objects are also registered as
 * globals through raw pointers, so ExitInstance and the destructor withdraw each before freeing
 * it, and free windows before the document and the document before the databases.
 */
#include "app/CHemraApp.h"

#include "app/AppTitle.h"
#include "app/CFrameDocumentLink.h"
#include "app/CMainFrame.h"
#include "app/CSplashWnd.h"
#include "app/CommandLine.h"
#include "app/LeftoverSaves.h"
#include "app/ModuleCrashMarker.h"
#include "analyser/CParamFile.h"
#include "calibration/CCaliBox.h"
#include "app/CSelMachineDlg.h"
#include "app/CAppScreenHost.h"
#include "app/CDocumentDialogs.h"
#include "document/CHemraDoc.h"
#include "pages/CPageDialogs.h"
#include "pages/ServiceDialogsInstall.h"
#include "screens/CScreenServices.h"
#include "screens/RegisterScreens.h"
#include "pages/RegisterPages.h"
#include "model/QcDatabase.h"
#include "model/AppSettings.h"
#include "model/CItemSet.h"
#include "model/DeliveredDatabases.h"
#include "model/ModelTable.h"
#include "model/SettingFolders.h"
#include "model/TestRecords.h"
#include "platform/CIniFile.h"
#include "platform/CMailbox.h"
#include "platform/CQueuedPrompter.h"
#include "platform/DaoException.h"
#include "platform/Database.h"
#include "platform/ProgramFolder.h"
#include "templates/CPTDocTemplate.h"
#include "templates/TemplateHost.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QSet>
#include <QTime>
#include <algorithm>
#include <cstdio>

Q_LOGGING_CATEGORY(lcApp, "hemra.app")

namespace {

CHemraApp *g_app = nullptr;

constexpr int kMaxModelName = 260;

} // namespace

CUser &GuestUser()
{
    // One object for the whole run, so its address can stand for "nobody logged in" and pUser need
    // not be null.
    static CUser guest;
    return guest;
}

CHemraApp::CHemraApp()
    : m_settings(CSettingsStore::kWorkstation), pUser(&GuestUser())
{
    g_app = this;
    clrAppearance = CommandLine::kDefaultAppearance;
    // Every message box of the program passes through the queue from now on.
    m_previousPrompter = &CPrompter::instance();
    // The queue wraps the prompter found in place, which the destructor puts back.
    m_prompter = std::make_unique<CQueuedPrompter>(*m_previousPrompter);
    CPrompter::setInstance(m_prompter.get());
}

CHemraApp::~CHemraApp()
{
    // The sink posts to the main window, so it is removed before that window is freed.
    CHemraRecordset::SetRecordSavedSink(nullptr);
    // After ExitInstance these are already null and the resets do nothing; they matter when the
    // object dies without it.
    m_pMainWnd.reset();
    m_pDocument.reset();
    // The global is cleared only if it still points to this object's host, so a host set by
    // someone else stays.
    if (m_screenHost && ScreenHost::Get() == m_screenHost.get())
        ScreenHost::Set(nullptr);
    if (m_screenHost && PageHost::Get() == m_screenHost.get())
        PageHost::Set(nullptr);
    m_templates.reset();
    if (m_templateHost && &TemplateHost::instance() == m_templateHost.get())
        TemplateHost::setInstance(nullptr);
    // Recordsets fall back on this pointer, so it is cleared before the database it names is
    // closed.
    CHemraRecordset::SetMainDatabase(nullptr);
    pDataDb.reset();
    pLibraryDb.reset();
    QcDatabase::Set(nullptr);
    pQcDb.reset();
    // pUser can point into the user map, so it moves to the guest before the map is emptied.
    pUser = &GuestUser();
    users.clear();
    if (&CPrompter::instance() == m_prompter.get())
        CPrompter::setInstance(m_previousPrompter);
    if (g_app == this)
        g_app = nullptr;
}

CHemraApp *CHemraApp::instance()
{
    return g_app;
}

QString CHemraApp::ProgramFolder()
{
    return ::ProgramFolder();
}

int CHemraApp::DoMessageBox(const QString &text, UINT type, UINT /*helpId*/)
{
    return m_prompter->messageBox(text, QString(), type);
}

bool CHemraApp::IsMainWindowUp() const
{
    return m_prompter->isMainWindowUp();
}

bool CHemraApp::AbandonStart()
{
    // No main window will come up to release the queue, so the waiting messages are shown now. The
    // constant false lets callers fail in one statement.
    m_prompter->flush();
    return false;
}

bool CHemraApp::InitInstance(const QStringList &arguments)
{
    // The switches come first: LoadSettings needs strType, and the splash depends on hOwner.
    ParseCommandLine(arguments);
    if (bUsageError) {
        ShowUsage();
        return AbandonStart();
    }
    // Inside an owner's window there is no splash.
    CSplashWnd::EnableSplashScreen(hOwner == 0);
    if (!LoadSettings())
        return AbandonStart();
    // The title can be composed only now, since LoadSettings has just made the model current.
    strTitle = ComposeWindowTitle(strTitle, *GetCurrentModel());

    LoadUsers();
    if (const QStringList open = m_userFile->BuiltInUsersOnDefaultPassword(); !open.isEmpty())
        qCWarning(lcApp).noquote() << "built-in users still on their default password:" << open.join(QStringLiteral(", "))
                                   << "(hemra-passwd sets them)";

    // The installation's empty databases, where none lies beside the program yet.
    try {
        const QStringList created = DeliveredDatabases::CreateMissing(strProgramFolder);
        if (!created.isEmpty())
            qCInfo(lcApp) << "created the delivered databases" << created << "in" << strProgramFolder;
    } catch (const DaoException &e) {
        // Not fatal by itself: the opening below decides whether the start goes on.
        qCWarning(lcApp) << "the delivered databases could not be created:" << e.message();
    }
    // The data and QC databases are both required; if the first fails, the second is not tried.
    if (!OpenDataDatabase() || !OpenQcDatabase())
        return AbandonStart();
    CHemraRecordset::SetMainDatabase(pDataDb.get());
    SyncTestDataColumns();
    // The result is ignored on purpose: without the library the start continues and pLibraryDb
    // stays null.
    OpenLibraryDatabase();
    // Needs pDataDb open, which the check above has ensured.
    ReadCheckDateColumn();

    strReportStyle = m_settings.GetProfileString(AppSettings::kSettings, AppSettings::kReportStyle);
    CreateTemplateLibrary();
    emit TemplateListChanged();

    if (!CreateMainWindow())
        return AbandonStart();
    // Every stored record is announced to the main window, which hands it on to the
    // data-exchange plug-ins. Updates may run on worker threads: the mailbox posts.
    CHemraRecordset::SetRecordSavedSink([mailbox = CMailbox::of(m_pMainWnd.get())](int id) {
        mailbox->post(WM_RECORD_SAVED, WPARAM(id), 0);
    });

    // A hosted frame shows itself: the owner holds no handle through which it could.
    m_pMainWnd->show();
    if (hOwner != 0)
        NotifyOwnerStarted();
    else
        CSplashWnd::HideSplashScreen();
    // From here DoMessageBox shows boxes at once, so this waits until the window is visible and
    // the splash is gone.
    m_prompter->setMainWindowUp();
    UpdateCommandActions();

    const int promptLog = m_settings.GetProfileInt(AppSettings::kSettings, AppSettings::kPromptLog,
                                                   AppSettings::kPromptLogDefault);
    // Asked only while nobody is logged in. Declining does not stop the start, as the result of
    // the login is not looked at.
    if (promptLog != 0 && IsGuest())
        OnLogin();
    // Read again after the login, so the member holds the setting as it stands then.
    bPromptLog = m_settings.GetProfileInt(AppSettings::kSettings, AppSettings::kPromptLog,
                                          AppSettings::kPromptLogDefault) != 0;
    return true;
}

int CHemraApp::ExitInstance()
{
    // The main frame and the document go first, then the template library.
    m_pMainWnd.reset();
    if (m_pDocument) {
        // The document has been given raw pointers to these services, so they are taken back
        // before it is destroyed and before the services are freed below.
        m_pDocument->SetScreenServices(nullptr);
        m_pDocument->SetPageDialogs(nullptr);
        m_pDocument->SetDocumentDialogs(nullptr);
    }
    m_pDocument.reset();
    if (ScreenHost::Get() == m_screenHost.get())
        ScreenHost::Set(nullptr);
    if (m_screenHost && PageHost::Get() == m_screenHost.get())
        PageHost::Set(nullptr);
    m_screenServices.reset();
    m_pageDialogs.reset();
    m_documentDialogs.reset();
    // Freed last, once neither global points to it.
    m_screenHost.reset();
    return 0;
}

QMainWindow *CHemraApp::MainWindow() const
{
    return m_pMainWnd.get();
}

bool CHemraApp::CreateMainWindow()
{
    // The document is made before the frame because the frame receives its link at construction.
    // Its services are set before OnNewDocument runs.
    m_pDocument = std::make_unique<CHemraDoc>(*this);
    // The operator screens: their views in the frame's factory, their services for the
    // document, this application as their host.
    RegisterScreens();
    RegisterPages();
    m_screenHost = std::make_unique<CAppScreenHost>(*this);
    ScreenHost::Set(m_screenHost.get());
    PageHost::Set(m_screenHost.get());
    m_screenServices = std::make_unique<CScreenServices>();
    m_pDocument->SetScreenServices(m_screenServices.get());
    m_pageDialogs = std::make_unique<CPageDialogs>();
    InstallServiceDialogs();
    m_pDocument->SetPageDialogs(m_pageDialogs.get());
    m_documentDialogs = std::make_unique<CDocumentDialogs>(*this);
    m_pDocument->SetDocumentDialogs(m_documentDialogs.get());
    m_frameDocument = std::make_unique<CFrameDocumentLink>(*m_pDocument);
    std::unique_ptr<CMainFrame> frame = NewMainFrame();
    // On failure the local frame is destroyed on return and m_pMainWnd stays null; the document
    // remains for the shut-down to free.
    if (!frame->Create())
        return false;
    m_pMainWnd = std::move(frame);
    // The document can get its mailbox only now, as one needs an existing window.
    m_pDocument->SetMainWindow(CMailbox::of(m_pMainWnd.get()));
    RebuildUserMenus();
    // Runs last, with window, services and menus in place. Its false ends the start.
    return OnNewDocument();
}

std::unique_ptr<CMainFrame> CHemraApp::NewMainFrame()
{
    return std::make_unique<CMainFrame>(*this, FrameDocument());
}

void CHemraApp::NotifyOwnerStarted()
{
    if (m_pMainWnd)
        m_pMainWnd->NotifyHostStarted();
}

void CHemraApp::NotifyPeersUsersChanged()
{
    if (m_pMainWnd)
        m_pMainWnd->BroadcastToPeers(CopyData::COPYDATA_USERS_CHANGED);
}

bool CHemraApp::OnNewDocument()
{
    try {
        // A database error becomes a message and false here, so it does not escape through the
        // start-up.
        return m_pDocument->OnNewDocument();
    } catch (const DaoException &e) {
        DoMessageBox(e.message(), MB_ICONEXCLAMATION);
        return false;
    }
}

void CHemraApp::ParseCommandLine(const QStringList &arguments)
{
    // The leading :: is needed: inside the class the plain name means this member, which takes the
    // same argument.
    const CommandLine cl = ::ParseCommandLine(arguments);
    bFixedPort = cl.bFixedPort;
    strPort = cl.strPort;
    strType = cl.strType;
    strTitle = cl.strTitle;
    hOwner = cl.hOwner;
    hOwnerProcess = cl.hOwnerProcess;
    bOpenTestOnly = cl.bOpenTestOnly;
    bOpenPortOnly = cl.bOpenPortOnly;
    bSim = cl.bSim;
    clrAppearance = cl.clrAppearance;
    bUsageError = cl.bUsageError;
}

void CHemraApp::ShowUsage()
{
    DoMessageBox(UsageText(), MB_OK);
}

bool CHemraApp::LoadSettings()
{
    using namespace AppSettings;
    // Set before all else here, since the folders and the default database paths are built from
    // it.
    strProgramFolder = ProgramFolder();

    struct Folder
    {
        const QString &key;
        QString *field;
        const char *defaultName;
    };
    // Each row ties a setting's key to the member it fills and to its default name below the
    // program folder.
    const Folder folders[] = {
        {kSavePath, &strSavePath, "Settings/"},
        {kImagePath, &strImagePath, "Images/"},
        {kExtDevicePath, &strExtDevicePath, "Devices/"},
        {kNetDevicePath, &strNetDevicePath, "NetDevices/"},
    };
    // A missing folder is made with mode 0755 at most. mkdir makes one level only, so a missing
    // parent makes it fail; that is logged and the start goes on with the path as set.
    for (const Folder &f : folders) {
        *f.field = ResolveFolderSetting(m_settings, f.key, QLatin1String(f.defaultName), strProgramFolder);
        // Made writable by the owner only whatever the umask: the module folders are
        // skipped when others can write to them.
        if (!QDir(*f.field).exists()
            && !QDir().mkdir(*f.field, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                           | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther))
            qCWarning(lcApp) << "could not create the folder" << *f.field;
    }
    // Before this run saves anything: what is older is left by a run killed mid-save. Only
    // leftovers of what the program saves in each folder: the settings file, the operators'
    // file, the print templates and the list of skipped modules; the calibration and the
    // unit parameters; the settings of the workstation, its drivers and its plug-ins.
    const QDateTime started = QDateTime::currentDateTime();
    RemoveLeftoverSaves(strProgramFolder,
                        {kIniFile, QStringLiteral("User.dat"), QStringLiteral("*.[pP][tT][pP]"),
                         ModuleCrashMarker::kSkippedName},
                        started);
    RemoveLeftoverSaves(strSavePath, {QLatin1String(CCaliBox::kFileName), QLatin1String(CParamFile::FileName)},
                        started);
    RemoveLeftoverSaves(CSettingsStore::folderPath(), {QStringLiteral("*.ini"), QStringLiteral("*.config")}, started);

    // Without a setting the file is expected beside the program: a program folder "/opt/lab/"
    // gives "/opt/lab/Data.mdb". The library and QC paths follow the same pattern.
    strDatabase = m_settings.GetProfileString(kSettings, kDatabase, strProgramFolder + QStringLiteral("Data.mdb"));
    strLibrary = m_settings.GetProfileString(kSettings, kLibrary, strProgramFolder + QStringLiteral("Library.mdb"));
    strQCPath = m_settings.GetProfileString(kSettings, kQCPath, strProgramFolder + QStringLiteral("QC.mdb"));
    strPassword = m_settings.GetProfileString(kSettings, kPassword);
    bAllowDelete = m_settings.GetProfileInt(kSettings, kAllowDelete, kAllowDeleteDefault) != 0;
    bDrawNormal = m_settings.GetProfileInt(kSettings, kDrawNormal, kDrawNormalDefault) != 0;

    const CIniFile ini(strProgramFolder + kIniFile);
    QString model = strType;
    // A model given on the command line wins over the stored one. Only the stored name is cut, to
    // 260 characters.
    if (model.isEmpty())
        model = ini.readString(kIniSection, kIniModel).left(kMaxModelName);

    nModel = FindModel(model);
    // A negative index means the name, possibly empty, matches no row. The operator then has to
    // choose, and cancelling ends the start.
    if (nModel < 0) {
        if (!SelectModel())
            return false;
        QString error;
        // Only a choice made in the dialog is stored; a model known from the command line holds
        // for this run alone. If the write fails, the choice still applies now.
        if (!ini.writeString(kIniSection, kIniModel, QString::fromLatin1(ModelTable[nModel].name), &error))
            qCWarning(lcApp) << "the model could not be written to Setting.INI:" << error;
    }
    // Needed for a name found without the dialog; after SelectModel it repeats the same index.
    SetCurrentModelIndex(nModel);

    clrAboveRange = quint32(m_settings.GetProfileInt(kSettings, kAboveRangeColour, 0));
    clrBelowRange = quint32(m_settings.GetProfileInt(kSettings, kBelowRangeColour, 0));
    return true;
}

bool CHemraApp::SelectModel()
{
    // During the start there is no main window yet, so the parent is null.
    CSelMachineDlg dlg(nModel, m_pMainWnd.get());
    qCInfo(lcApp) << "the model selection dialog is shown";
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    // Copied only after OK, so a cancelled dialog leaves both nModel and the current model alone.
    nModel = dlg.nSelected;
    SetCurrentModelIndex(nModel);
    return true;
}

BusOptions CHemraApp::GetBusOptions() const
{
    // The result is a copy: later changes to the members do not reach options already handed out.
    BusOptions options;
    options.bSim = bSim;
    options.bFixedPort = bFixedPort;
    options.strPort = strPort;
    options.bOpenTestOnly = bOpenTestOnly;
    options.bOpenPortOnly = bOpenPortOnly;
    options.strSaveFolder = strSavePath;
    return options;
}

int CHemraApp::RunModal(QDialog &dialog)
{
    return dialog.exec();
}

bool CHemraApp::OpenDatabase(const QString &path, const QString &delivered, std::unique_ptr<Database> &db)
{
    // The old database is closed first, so after any failure db is null rather than still on the
    // earlier file. Pointers to the old object kept elsewhere are invalid from here.
    db.reset();
    // An empty path fails without a message, unlike the failures below.
    if (path.isEmpty())
        return false;
    auto opened = std::make_unique<Database>();
    QString missing;
    try {
        // The "Password" setting has no meaning for these files.
        opened->Open(path);
        // A file may open well and still be the wrong one, so it is checked for the tables the
        // delivered file has.
        missing = DeliveredDatabases::MissingTable(*opened, delivered);
    } catch (const DaoException &e) {
        DoMessageBox(e.message(), MB_ICONEXCLAMATION);
        return false;
    }
    // Not the database this program needs; it is left exactly as it is.
    if (!missing.isEmpty()) {
        DoMessageBox(QStringLiteral("数据库 %1 中没有表 %2.").arg(QDir::toNativeSeparators(path), missing),
                     MB_ICONEXCLAMATION);
        return false;
    }
    // Handed over only after every check has passed; until then the local pointer closes the file
    // on return.
    db = std::move(opened);
    return true;
}

bool CHemraApp::OpenDataDatabase()
{
    if (!OpenDatabase(strDatabase, QStringLiteral("Data.mdb"), pDataDb))
        return false;
    // Creating an index writes to the file, so a read-only database is used without this step.
    if (!pDataDb->IsReadOnly())
        EnsureShearRateIndex(*pDataDb);
    return true;
}

bool CHemraApp::OpenQcDatabase()
{
    if (!OpenDatabase(strQCPath, QStringLiteral("QC.mdb"), pQcDb))
        return false;
    // The quality-control record sets use it when given no database.
    QcDatabase::Set(pQcDb.get());
    return true;
}
bool CHemraApp::OpenLibraryDatabase() { return OpenDatabase(strLibrary, QStringLiteral("Library.mdb"), pLibraryDb); }

bool CHemraApp::SyncTestDataColumns()
{
    if (!pDataDb)
        return false;
    try {
        // The columns are read once: asking for each item's column re-reads them all.
        QSet<QString> columns;
        // Names are compared case-folded, so an item "Abc" finds a column "ABC" and no second one
        // is attempted.
        for (const DaoFieldInfo &column : pDataDb->GetFields(QStringLiteral("TestData")))
            columns.insert(column.name.toCaseFolded());
        CItemSet items(pDataDb.get());
        items.Open();
        for (; !items.IsEOF(); items.MoveNext()) {
            if (columns.contains(items.m_Name.toCaseFolded()))
                continue;
            DaoFieldInfo field;
            field.name = items.m_Name;
            field.type = DaoType::Text;
            field.size = 50;
            // Optional and allowed to be empty, so records without a value for this item remain
            // valid.
            field.required = false;
            field.allowZeroLength = true;
            // Caught per item: one refused column does not keep the remaining items from getting
            // theirs.
            try {
                pDataDb->CreateField(QStringLiteral("TestData"), field);
                // Recorded at once, so a later item whose name differs only in case is skipped.
                columns.insert(items.m_Name.toCaseFolded());
            } catch (const DaoException &e) {
                qCWarning(lcApp) << "no TestData column for the item" << items.m_Name << ":" << e.message();
                // Such a column would hide the rows' ids: the operator must rename the item.
                if (Database::IsRowIdName(items.m_Name))
                    DoMessageBox(QStringLiteral("项目名称 \"%1\" 是数据库保留的名称, 不能作为 TestData 的列; 请更改该项目的名称.")
                                     .arg(items.m_Name),
                                 MB_ICONEXCLAMATION);
            }
        }
    } catch (const DaoException &e) {
        // Reached when the columns or the items themselves cannot be read. Columns added before
        // the error stay.
        qCWarning(lcApp) << "the item columns of TestData could not be checked:" << e.message();
        return false;
    }
    return true;
}

void CHemraApp::ReadCheckDateColumn()
{
    // There is no separate test for the column: asking for a missing one throws, and the flag then
    // stays false. Any other database error counts as missing too.
    bHasCheckDate = false;
    try {
        pDataDb->GetFieldInfo(QStringLiteral("TestData"), QStringLiteral("核对日期"));
        bHasCheckDate = true;
    } catch (const DaoException &) {
    }
}

int CHemraApp::GetNextSerialOfDay(QDate date)
{
    return TestRecords::GetNextSerialOfDay(pDataDb.get(), date);
}

std::unique_ptr<CHemraRecordset> CHemraApp::GetTestRecord(int serial, QDate date, bool create)
{
    // The current operator's name goes along with the request; for the guest it is empty.
    return TestRecords::GetTestRecord(pDataDb.get(), serial, date, create, pUser->strName);
}
