#pragma once

#include "analyser/BusOptions.h"
#include "document/IDocumentHost.h"
#include "model/CHemraRecordset.h"
#include "model/CUserFile.h"
#include "platform/CPrompter.h"
#include "platform/CSettingsStore.h"
#include "platform/TraceStatus.h"
#include "templates/RecordPrinting.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

class CHemraDoc;
class CLoginDlg;
class CMainFrame;
class CAppScreenHost;
class CDocumentDialogs;
class CPageDialogs;
class CScreenServices;
class IFrameDocument;
class CPTDocTemplate;
class CPTFrame;
class TemplateHost;
class CQueuedPrompter;
class Database;
class QAction;
class QDialog;
class QMainWindow;

// Command ids of the application's own commands.
inline constexpr int ID_USER_LOGIN = 32881;           // "登录(&L)"
inline constexpr int ID_USER_LOGOUT = 32882;          // "注销(&F)"
inline constexpr int ID_USER_MANAGE = 32883;          // "管理(&M)"
inline constexpr int ID_USER_PASSWORD = 32884;        // "更改密码(&P)"
inline constexpr int ID_LIBRARY = 32887;             // "库(&L)..." (the library dictionary runs it)
inline constexpr int ID_BURN_IN = 32891;              // "烤机(&T)" (the main frame runs it)
inline constexpr int ID_ALLOW_DELETE = 32901;         // "允许用户删除记录(&D)"
inline constexpr int ID_USER_INFO = 32850;            // "用户信息(&U)..."
inline constexpr int ID_APP_ABOUT = 57664;         // "关于(&A)..."

// The one application object of the workstation: start-up and shut-down, the settings and
// paths read at start, the command-line switches, the three databases, the operators and
// the current one, and the queue of message boxes raised before the main window is up.
// Lives on the UI thread; only TraceStatus may be called from other threads.
class CHemraApp : public QObject, public IDocumentHost
{
    Q_OBJECT

public:
    CHemraApp();
    ~CHemraApp() override;
    CHemraApp(const CHemraApp &) = delete;
    CHemraApp &operator=(const CHemraApp &) = delete;

    // The application object of the run (null before one is made and after it is gone).
    static CHemraApp *instance();
    // HEMRA_HOME (with a trailing "/") when set, else the program's folder.
    static QString ProgramFolder();

    // The whole start-up, over the arguments after the program's name; false ends the
    // program (the messages raised so far have then been shown).
    bool InitInstance(const QStringList &arguments);
    // The shut-down after the main window has gone.
    int ExitInstance();
    // Every message box of the program: queued (returning -1) until the main window is up.
    int DoMessageBox(const QString &text, UINT type = MB_OK, UINT helpId = 0);
    bool IsMainWindowUp() const;

    // The highest "序号" stored for the day plus 1; 1 when the day has none.
    int GetNextSerialOfDay(QDate date) override;
    // The TestData recordset on the record of that sample number and day (serial -1: the
    // next number of the day); with create, a missing record is made, and a record
    // without Visc rows gets one a reference shear rate. Null when there is none and
    // create is false. Database errors raise DaoException.
    std::unique_ptr<CHemraRecordset> GetTestRecord(int serial, QDate date, bool create) override;
    bool IsSimulated() const override { return bSim; }

    // The start-up's steps, callable one by one.
    void ParseCommandLine(const QStringList &arguments);
    void ShowUsage();
    bool LoadSettings();
    // The model dialog with the current row preselected (none while nModel is -1); OK
    // makes the chosen row current and gives true, any other end leaves nModel as it was.
    bool SelectModel();
    bool OpenDataDatabase();
    bool OpenQcDatabase();
    bool OpenLibraryDatabase();
    // Adds a text column to TestData for every item in use that has none yet.
    bool SyncTestDataColumns();

    // Operators.
    void LoadUsers();
    // Writes "User.dat"; false and the reason when it could not be written.
    bool StoreUsers(QString *error = nullptr);
    // Stores a user's changed password where it is read: Setting.INI for the built-in
    // users, "User.dat" for the others; false and the reason when it could not be written.
    bool StorePassword(const CUser &user, QString *error = nullptr);
    void SerializeUsers(bool store);
    CUser *FindUser(const QString &name) const;
    const CUserFile::UserMap &Users() const { return users; }
    CUser &CurrentUser() const { return *pUser; }
    int CurrentLevel() const { return pUser->nLevel; }
    bool IsGuest() const;
    void SetCurrentUser(CUser *user);
    // Makes the user of that name current (peer login) and ends an open login dialog.
    void LoginAs(const QString &name);
    void RebuildUserMenus();
    // Adds a user of level 1 (false when the name is taken, the file cannot hold it or it
    // is longer than UserNameLimit) and stores the file.
    bool AddUser(const QString &name);
    // The characters a user's name may have: the records keep it in "检验医生" and
    // "核对医生", as sized in Data.mdb; 0 when nothing limits it.
    int UserNameLimit() const;
    // Removes a user and stores the file; the current user cannot be removed.
    bool RemoveUser(const QString &name);
    void SetOpenLoginDialog(CLoginDlg *dialog);

    // The application's commands and their enable and check rules.
    void OnLogin();
    void OnManageUsers();
    void OnChangePassword();
    void OnAllowDelete();
    void OnUserInfo();
    void OnAppAbout();
    // The set-up dialogs (CHemraAppSetup.cpp): the library dictionary and the analysis
    // phrases are the application's commands; the frame runs the test items, shear rates
    // and alarm limits until the document takes them.
    void OnLibrary();
    void OnAnalysePhrases();
    void OnTestItems();
    void OnNormalValues();
    void OnShearRates();
    void OnAlarmLimits();
    // The commands the application itself handles (the frame routes the others).
    static bool HandlesCommand(int id);
    bool IsCommandEnabled(int id) const;
    bool IsCommandChecked(int id) const;
    // The action of a command (made on first use; the main frame puts them in menus).
    QAction *CommandAction(int id);
    const QHash<int, QAction *> &CommandActions() const { return m_actions; }
    void UpdateCommandActions();

    // Print templates and printing (CHemraAppPrinting.cpp). The library lives from
    // start-up to the end of the run; the main frame puts its entries into the template
    // menus (UpdateTemplateMenu of the library on the menu's update).
    CPTDocTemplate *TemplateLibrary() const { return m_templates.get(); }
    // Opens a template (empty: a new one) in the designer, one designer window at a time.
    void OpenDesigner(const QString &path);
    CPTFrame *Designer() const;
    // Records one page each through the default template (currentOnly: the current one;
    // advance null: every record from the current one to the end).
    int PrintRecords(CHemraRecordset *recordset, bool currentOnly, const PrintAdvance &advance = {});
    // The report column file of the program folder: load appends, store writes.
    bool SerializeReportColumns(QStringList &columns, bool store);
    // Command 32846: the default template for the rest of the run.
    void OnChooseTemplate();
    // Commands 32878 and 32879 once the report dialog has given the query and its dates.
    int PrintListReport(int command, const QString &sql, const QList<DaoValue> &params, QDate from, QDate to);

signals:
    // The template list or the default template changed: the main frame refills its
    // report-style boxes (all names, the default selected).
    void TemplateListChanged();

public:
    // Runs a dialog modally. Tests replace it, so no dialog ever waits for a person.
    virtual int RunModal(QDialog &dialog);
    // RunModal of the application of the run; exec() when there is none.
    static int RunModalDialog(QDialog &dialog);

    // The switches and save folder the bus connection is made with.
    BusOptions GetBusOptions() const override;

    CSettingsStore &Settings() { return m_settings; }
    QMainWindow *MainWindow() const;
    CMainFrame *MainFrame() const { return m_pMainWnd.get(); }
    // The names of the print templates (none until the template library exists).
    virtual QStringList TemplateNames() const;
    // The test document (made at start-up's step 16, gone after the main window).
    CHemraDoc *Document() const { return m_pDocument.get(); }

    // Settings and paths (folders end in "/").
    QString strSavePath;
    QString strImagePath;
    QString strProgramFolder;
    QString strDatabase;
    QString strPassword;       // read, not used: the databases have no password here
    QString strExtDevicePath;
    QString strNetDevicePath;
    QString strLibrary;
    QString strQCPath;
    bool bDrawNormal = true;
    bool bHasCheckDate = false;
    bool bAllowDelete = true;
    quint32 clrAboveRange = 0;
    quint32 clrBelowRange = 0;
    QString strReportStyle;
    bool bPromptLog = true;

    // Command line.
    bool bFixedPort = false;
    bool bOpenTestOnly = false;
    bool bOpenPortOnly = false;
    bool bSim = false;
    bool bUsageError = false;
    QString strPort;
    QString strTitle;
    QString strType;
    qint64 hOwner = 0;
    qint64 hOwnerProcess = 0;
    quint32 clrAppearance = 0;

    std::unique_ptr<Database> pDataDb;
    std::unique_ptr<Database> pLibraryDb;
    std::unique_ptr<Database> pQcDb;
    int nModel = 4;

protected:
    // Step 16: the document, then the main frame over it, then the document's
    // new-document step. Closing the frame asks the document's CanCloseFrame.
    virtual bool CreateMainWindow();
    virtual bool OnNewDocument();
    // The test document as the frame works with it (none before step 16).
    virtual IFrameDocument *FrameDocument() { return m_frameDocument.get(); }
    virtual std::unique_ptr<CMainFrame> NewMainFrame();
    // Owner and peer notices, sent by the main frame.
    virtual void NotifyOwnerStarted();
    virtual void NotifyPeersLogin(const QString &upperName);
    virtual void NotifyPeersUsersChanged();

    friend class CLoginDlg;

private:
    // Opens one of the three databases; delivered names the file whose tables it needs.
    bool OpenDatabase(const QString &path, const QString &delivered, std::unique_ptr<Database> &db);
    bool AbandonStart();
    void ReadCheckDateColumn();

    CSettingsStore m_settings;
    CPrompter *m_previousPrompter = nullptr;
    std::unique_ptr<CQueuedPrompter> m_prompter;
    std::unique_ptr<CUserFile> m_userFile;
    bool m_toldUserConversion = false;   // the failed conversion was reported this run
    CUserFile::UserMap users;
    CUser *pUser;
    QPointer<CLoginDlg> m_loginDlg;
    QPointer<QObject> m_designer;   // the CPTFrame open, if any
    void CreateTemplateLibrary();

    std::unique_ptr<CHemraDoc> m_pDocument;
    std::unique_ptr<IFrameDocument> m_frameDocument;
    std::unique_ptr<CAppScreenHost> m_screenHost;
    std::unique_ptr<CScreenServices> m_screenServices;
    std::unique_ptr<CPageDialogs> m_pageDialogs;
    std::unique_ptr<CDocumentDialogs> m_documentDialogs;
    std::unique_ptr<CMainFrame> m_pMainWnd;
    std::unique_ptr<TemplateHost> m_templateHost;
    std::unique_ptr<CPTDocTemplate> m_templates;
    QHash<int, QAction *> m_actions;
};

// Gives ShearRate its unique index on the rate when its rows allow (logged when not).
void EnsureShearRateIndex(Database &db);

// The operator who is nobody: empty name, level 0; never in the user map.
CUser &GuestUser();
