// The operators of CHemraApp: the user file, the current user, the login and the
// commands that depend on the access level.
#include "app/CHemraApp.h"

#include "app/BuiltInPassword.h"
#include "app/CAboutDlg.h"
#include "app/CLoginDlg.h"
#include "app/CMainFrame.h"
#include "app/FrameCommands.h"
#include "app/CManDlg.h"
#include "app/CPwdDlg.h"
#include "app/CSettingsSheet.h"
#include "app/CUserInfoPage.h"
#include "model/AccessLevels.h"
#include "model/AppSettings.h"
#include "templates/CPTDocTemplate.h"
#include "templates/ListReport.h"
#include "model/ModelTable.h"
#include "model/TestRecords.h"

#include <QAction>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

Q_DECLARE_LOGGING_CATEGORY(lcUsers)

namespace {

struct CommandText
{
    int id;
    const char *text;
};

// CommandAction looks up the text here by id and decodes it as UTF-8. An id without an entry gets
// an action with empty text.
constexpr CommandText kCommandTexts[] = {
    {ID_USER_LOGIN, "登录(&L)"},
    {ID_USER_LOGOUT, "注销(&F)"},
    {ID_USER_MANAGE, "管理(&M)"},
    {ID_USER_PASSWORD, "更改密码(&P)"},
    {ID_LIBRARY, "库(&L)..."},
    {ID_BURN_IN, "烤机(&T)"},
    {ID_ALLOW_DELETE, "允许用户删除记录(&D)"},
    {ID_USER_INFO, "用户信息(&U)..."},
    {ID_APP_ABOUT, "关于(&A)..."},
    {ID_ANALYSE_PHRASES, "分析报告(&Z)..."},
    {ID_CHOOSE_TEMPLATE, "选择报告样式"},
    {ID_REPORT_DAY, "日报表(&D)"},
    {ID_REPORT_MONTH, "月报表(&M)"},
    {ID_REPORT_DESIGN, "自定义报表(&C)"},
};

} // namespace

// Replaces the whole user map from the file and reports what went wrong. The current user is
// remembered by key and not by pointer, because the old CUser objects are destroyed with the old
// map.
void CHemraApp::LoadUsers()
{
    if (!m_userFile)
        m_userFile = std::make_unique<CUserFile>(strProgramFolder.isEmpty() ? ProgramFolder() : strProgramFolder);
    const QString current = IsGuest() ? QString() : UserKey(pUser->strName);
    // Guest takes over before the map is replaced, so pUser does not dangle while the message
    // boxes below are open.
    pUser = &GuestUser();
    CUserFile::LoadResult loaded = m_userFile->Load();
    users = std::move(loaded.users);
    if (!loaded.movedAsideTo.isEmpty()) {
        DoMessageBox(QStringLiteral("用户文件无法读取, 已改名保存为\n%1\n现使用内置用户.").arg(loaded.movedAsideTo),
                     MB_ICONEXCLAMATION);
    } else if (!loaded.error.isEmpty()) {
        DoMessageBox(QStringLiteral("用户文件 %1 无法读取, 也无法改名; 现使用内置用户, 用户的更改不会保存.")
                         .arg(m_userFile->path()),
                     MB_ICONEXCLAMATION);
    }
    // The flag is set before the message is shown, so later reloads in the same run stay quiet
    // about the failed conversion.
    if (!loaded.conversionError.isEmpty() && !m_toldUserConversion) {
        m_toldUserConversion = true;
        DoMessageBox(QStringLiteral("用户文件 %1 中的密码未加密, 加密后无法写回:\n%2\n本次运行使用加密后的密码.")
                         .arg(m_userFile->path(), loaded.conversionError),
                     MB_ICONEXCLAMATION);
    }
    // The user is found again in the new map by key. If the name is gone from the file, the guest
    // set above stays current.
    if (!current.isEmpty()) {
        if (CUser *user = FindUser(current))
            pUser = user;
    }
}

// Writes the whole map. Peers are told after a successful write, so they do not reload a file that
// was not changed; on failure the result is false and error is passed through to the file's Store.
bool CHemraApp::StoreUsers(QString *error)
{
    if (!m_userFile)
        m_userFile = std::make_unique<CUserFile>(strProgramFolder.isEmpty() ? ProgramFolder() : strProgramFolder);
    if (!m_userFile->Store(users, error))
        return false;
    if (hOwner != 0 && m_pMainWnd)
        NotifyPeersUsersChanged();
    return true;
}

// The caller must have put the new hash into user.strPasswordHash already. A built-in user's hash
// is saved on its own through SetBuiltInPasswordHash. For others the whole map is written, so user
// must be an entry of users or its change is not saved.
bool CHemraApp::StorePassword(const CUser &user, QString *error)
{
    if (!IsBuiltInUser(user.strName))
        return StoreUsers(error);
    if (!SetBuiltInPasswordHash(strProgramFolder.isEmpty() ? ProgramFolder() : strProgramFolder, user.strName,
                                user.strPasswordHash, error))
        return false;
    if (hOwner != 0 && m_pMainWnd)
        NotifyPeersUsersChanged();
    return true;
}

void CHemraApp::SerializeUsers(bool store)
{
    if (store)
        StoreUsers();
    else
        LoadUsers();
}

// The returned pointer is not owned by the caller and is valid until the entry is erased or
// LoadUsers replaces the map. An unknown name gives null.
CUser *CHemraApp::FindUser(const QString &name) const
{
    const auto it = users.find(UserKey(name));
    return it == users.end() ? nullptr : it->second.get();
}

// Compares identity, not names: guest is the one object GuestUser() returns.
bool CHemraApp::IsGuest() const
{
    return pUser == &GuestUser();
}

// Null selects the guest, so pUser can be dereferenced after this call without a check.
void CHemraApp::SetCurrentUser(CUser *user)
{
    pUser = user ? user : &GuestUser();
    UpdateCommandActions();
}

// An unknown name leaves the current user as it was, yet an open login dialog is closed as
// accepted in both cases.
void CHemraApp::LoginAs(const QString &name)
{
    if (CUser *user = FindUser(name)) {
        SetCurrentUser(user);
        RebuildUserMenus();
    }
    if (m_loginDlg)
        m_loginDlg->done(QDialog::Accepted);
}

void CHemraApp::SetOpenLoginDialog(CLoginDlg *dialog)
{
    m_loginDlg = dialog;
}

void CHemraApp::NotifyPeersLogin(const QString &upperName)
{
    qCDebug(lcUsers) << "logged in:" << upperName;
    if (m_pMainWnd)
        m_pMainWnd->BroadcastToPeers(CopyData::COPYDATA_LOGIN, CopyData::LoginPayload(upperName));
}

int CHemraApp::UserNameLimit() const
{
    return TestRecords::OperatorNameSize(pDataDb.get());
}

bool CHemraApp::AddUser(const QString &name)
{
    const QString key = UserKey(name);
    const int limit = UserNameLimit();
    // The key decides what counts as a duplicate, while the length is checked on the name as
    // typed. With a limit of 20, a name of 20 characters passes and one of 21 is refused; a limit
    // of 0 or less switches the length check off.
    if (users.count(key) || !IsStorableUserName(name) || (limit > 0 && name.size() > limit))
        return false;
    // A new user starts with an empty password hash and the ordinary user level.
    users.emplace(key, std::make_unique<CUser>(name, QString(), AccessLevel::kUser));
    // As before: a failed store leaves the change in memory.
    StoreUsers();
    return true;
}

bool CHemraApp::RemoveUser(const QString &name)
{
    const auto it = users.find(UserKey(name));
    // The current user cannot be removed, because pUser would be left pointing at a destroyed
    // object.
    if (it == users.end() || it->second.get() == pUser)
        return false;
    users.erase(it);
    StoreUsers();
    return true;
}

// Refreshes the command states, then takes the two level-dependent commands out of their menus and
// puts them back if the current user may see them. Without a main window or a menu bar only the
// states are refreshed.
void CHemraApp::RebuildUserMenus()
{
    UpdateCommandActions();
    if (!m_pMainWnd)
        return;
    auto *bar = qobject_cast<QMenuBar *>(m_pMainWnd->menuWidget());
    if (!bar)
        return;
    bPromptLog = m_settings.GetProfileInt(AppSettings::kSettings, AppSettings::kPromptLog,
                                          AppSettings::kPromptLogDefault) != 0;
    QList<QMenu *> menus;
    // Menus are found by position below, so bar entries without a submenu are left out of the
    // count.
    for (QAction *a : bar->actions()) {
        if (a->menu())
            menus << a->menu();
    }
    const int level = CurrentLevel();
    auto rebuild = [this](QMenu *menu, int id, bool shown) {
        QAction *action = CommandAction(id);
        // Removing first keeps repeated calls from leaving a stale entry. A shown action is
        // appended, so it ends up last in its menu.
        menu->removeAction(action);
        if (shown)
            menu->addAction(action);
    };
    if (!menus.isEmpty())
        rebuild(menus.last(), ID_BURN_IN, AccessLevel::CanBurnIn(level, *GetCurrentModel()));
    // The third submenu holds this command, hence the size check before index 2. With exactly
    // three menus it is also the last one, and both commands land there, burn-in first.
    if (menus.size() >= 3)
        rebuild(menus[2], ID_ALLOW_DELETE, AccessLevel::CanSwitchRecordDeletion(level));
}

// The inner block destroys the dialog before the menus are rebuilt. The rebuild follows a
// cancelled dialog too.
void CHemraApp::OnLogin()
{
    {
        CLoginDlg dlg(*this, m_pMainWnd.get());
        RunModal(dlg);
    }
    RebuildUserMenus();
}

void CHemraApp::OnManageUsers()
{
    CManDlg dlg(*this, m_pMainWnd.get());
    RunModal(dlg);
}

void CHemraApp::OnChangePassword()
{
    CPwdDlg dlg(*this, m_pMainWnd.get());
    RunModal(dlg);
}

// The new state is written to the settings at once, as 1 or 0, before the actions are brought in
// line with it.
void CHemraApp::OnAllowDelete()
{
    bAllowDelete = !bAllowDelete;
    m_settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kAllowDelete, bAllowDelete ? 1 : 0);
    UpdateCommandActions();
}

void CHemraApp::OnUserInfo()
{
    CSettingsSheet sheet(m_pMainWnd.get());
    sheet.addPage(new CUserInfoPage(m_settings, bDrawNormal), QStringLiteral("用户信息"));
    RunModal(sheet);
}

bool CHemraApp::IsCommandEnabled(int id) const
{
    const int level = CurrentLevel();
    switch (id) {
    case ID_USER_MANAGE: return AccessLevel::CanManageUsers(level);
    case ID_USER_PASSWORD: return AccessLevel::CanChangePassword(level);
    case ID_ALLOW_DELETE: return AccessLevel::CanSwitchRecordDeletion(level);
    case ID_BURN_IN: return AccessLevel::CanBurnIn(level, *GetCurrentModel());
    case ID_LIBRARY: return pLibraryDb != nullptr;
    // Commands not named above are open to every level.
    default: return true;
    }
}

bool CHemraApp::IsCommandChecked(int id) const
{
    return id == ID_ALLOW_DELETE && bAllowDelete;
}

// Creates the action for a command on first request and returns the same one afterwards, so menus
// and other callers share one state per id. The application is its parent and owns it.
QAction *CHemraApp::CommandAction(int id)
{
    if (QAction *existing = m_actions.value(id))
        return existing;
    QString text;
    for (const CommandText &c : kCommandTexts) {
        if (c.id == id)
            text = QString::fromUtf8(c.text);
    }
    auto *action = new QAction(text, this);
    action->setData(id);
    switch (id) {
    // Logging out has no handler of its own: both commands open the login dialog.
    case ID_USER_LOGIN:
    case ID_USER_LOGOUT:
        connect(action, &QAction::triggered, this, &CHemraApp::OnLogin);
        break;
    case ID_USER_MANAGE:
        connect(action, &QAction::triggered, this, &CHemraApp::OnManageUsers);
        break;
    case ID_USER_PASSWORD:
        connect(action, &QAction::triggered, this, &CHemraApp::OnChangePassword);
        break;
    case ID_ALLOW_DELETE:
        // Qt flips the check mark itself on a click. OnAllowDelete then flips bAllowDelete, and
        // the update it ends with sets the mark from that flag.
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, &CHemraApp::OnAllowDelete);
        break;
    case ID_USER_INFO:
        connect(action, &QAction::triggered, this, &CHemraApp::OnUserInfo);
        break;
    case ID_APP_ABOUT:
        connect(action, &QAction::triggered, this, &CHemraApp::OnAppAbout);
        break;
    case ID_TEMPLATE_NEW:
        connect(action, &QAction::triggered, this, [this] {
            if (m_templates)
                m_templates->OpenTemplate(-1);
        });
        break;
    case ID_LIBRARY:
        action->setStatusTip(QStringLiteral("设置科别库,医生库等"));
        connect(action, &QAction::triggered, this, &CHemraApp::OnLibrary);
        break;
    case ID_ANALYSE_PHRASES:
        connect(action, &QAction::triggered, this, &CHemraApp::OnAnalysePhrases);
        break;
    case ID_CHOOSE_TEMPLATE:
        action->setStatusTip(QStringLiteral("选择打印时的报告样式"));
        connect(action, &QAction::triggered, this, &CHemraApp::OnChooseTemplate);
        break;
    default:
        // Burn-in and the list reports (whose dialogs ask for the
        // dates and columns) are connected by their owners.
        break;
    }
    // The action is stored before the update, so that a pass over m_actions reaches the new one
    // and gives it its first state.
    m_actions.insert(id, action);
    UpdateCommandActions();
    return action;
}

void CHemraApp::OnAppAbout()
{
    CAboutDlg dlg(m_pMainWnd ? m_pMainWnd->Document() : nullptr, m_pMainWnd.get());
    RunModal(dlg);
}

// Answers true for exactly the ids that CommandAction connects to a handler; burn-in and the list
// reports give false. A new command handled here has to be entered in both switches.
bool CHemraApp::HandlesCommand(int id)
{
    switch (id) {
    case ID_USER_LOGIN:
    case ID_USER_LOGOUT:
    case ID_USER_MANAGE:
    case ID_USER_PASSWORD:
    case ID_ALLOW_DELETE:
    case ID_USER_INFO:
    case ID_LIBRARY:
    case ID_ANALYSE_PHRASES:
    case ID_APP_ABOUT:
    case ID_CHOOSE_TEMPLATE:
    case ID_TEMPLATE_NEW:
        return true;
    default:
        return false;
    }
}

void CHemraApp::UpdateCommandActions()
{
    // The frame asks the view and the document too.
    if (m_pMainWnd) {
        m_pMainWnd->UpdateCommandUI();
        return;
    }
    // Without a main window the application sets the states alone, from its own two queries.
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        it.value()->setEnabled(IsCommandEnabled(it.key()));
        if (it.value()->isCheckable() && it.key() == ID_ALLOW_DELETE)
            it.value()->setChecked(IsCommandChecked(it.key()));
    }
}
