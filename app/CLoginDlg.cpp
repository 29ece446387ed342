/*
 * Asks for a user name and password and makes the matching user the application's current one. The
 * constructor fills the boxes from the settings and the user table; accept() copies them into the
 * public fields, checks the password, saves the prompt choice and the last name where the user's
 * level permits, then closes the dialog and notifies the peers. The password check lets events
 * run, so done() sets m_ended and accept() gives up when it finds it set. The application holds a
 * pointer to the dialog from construction until done() or the destructor.
 */
#include "app/CLoginDlg.h"

#include "app/CHemraApp.h"
#include "model/AccessLevels.h"
#include "model/AppSettings.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

Q_DECLARE_LOGGING_CATEGORY(lcUsers)

namespace {

constexpr int kNameChars = 20;

} // namespace

CLoginDlg::CLoginDlg(CHemraApp &app, QWidget *parent)
    : QDialog(parent), m_app(app)
{
    setWindowTitle(QStringLiteral("登录"));
    strName = app.Settings().GetProfileString(AppSettings::kSettings, AppSettings::kLastUser,
                                              AppSettings::kLastUserDefault);
    bPrompt = app.Settings().GetProfileInt(AppSettings::kSettings, AppSettings::kPromptLog,
                                           AppSettings::kPromptLogDefault) != 0;

    m_name = new QComboBox(this);
    m_name->setObjectName(QStringLiteral("IDC_NAME"));
    m_name->setEditable(true);
    QStringList names;
    for (const auto &[key, user] : app.Users()) {
        // A user whose level is not listed is missing from the drop-down but can still be typed
        // in, as the box is editable.
        if (AccessLevel::IsListed(user->nLevel))
            names << user->strName;
    }
    names.sort(Qt::CaseInsensitive);
    m_name->addItems(names);
    // A long name never widens the dialog past the screen: the box keeps a fixed width,
    // its list elides in the middle and shows the whole name as a tip.
    m_name->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_name->setMinimumContentsLength(kNameChars);
    m_name->view()->setTextElideMode(Qt::ElideMiddle);
    for (int i = 0; i < m_name->count(); ++i)
        m_name->setItemData(i, names[i], Qt::ToolTipRole);
    // After the item data: a change to the current item resets the edit text.
    m_name->setEditText(strName);

    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("IDC_PASSWORD"));
    m_password->setEchoMode(QLineEdit::Password);

    m_prompt = new QCheckBox(QStringLiteral("以后总是提示登录"), this);
    m_prompt->setObjectName(QStringLiteral("IDC_PROMPT"));
    m_prompt->setChecked(bPrompt);

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CLoginDlg::accept);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户名:"), m_name);
    form->addRow(QStringLiteral("密码:"), m_password);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_prompt);
    layout->addWidget(ok, 0, Qt::AlignRight);

    m_app.SetOpenLoginDialog(this);
}

CLoginDlg::~CLoginDlg()
{
    // Covers a dialog destroyed without done() having run; after done() it merely clears the
    // pointer again.
    m_app.SetOpenLoginDialog(nullptr);
}

void CLoginDlg::accept()
{
    strName = m_name->currentText();
    strPassword = m_password->text();
    bPrompt = m_prompt->isChecked();

    if (strName.isEmpty()) {
        AfxMessageBox(QStringLiteral("用户名不能为空!"));
        m_name->setFocus();
        return;
    }
    CUser *user = m_app.FindUser(strName);
    // A copy, because the user object may be gone once the check returns. It is also compared with
    // the hash found afterwards.
    const QString hash = user ? user->strPasswordHash : QString();
    m_ended = false;
    const bool matched = user && CUser::CheckPasswordResponsive(hash, strPassword);
    // The check let events through: a peer may have ended the dialog or reloaded the users.
    if (m_ended)
        return;
    // Looked up afresh, since a reload may have left the earlier pointer dangling. A user who has
    // vanished, or whose hash changed meanwhile, is refused like a wrong password.
    user = m_app.FindUser(strName);
    if (!matched || !user || user->strPasswordHash != hash) {
        AfxMessageBox(QStringLiteral("用户名或密码不对!"));
        return;
    }

    m_app.SetCurrentUser(user);
    if (AccessLevel::CanTurnOffLoginPrompt(user->nLevel)) {
        if (!bPrompt
            && AfxMessageBox(QStringLiteral("你选择了以后不提示登录, 这样任何人都可以进入程序操作, 确实要这样吗?"),
                             MB_YESNO | MB_ICONQUESTION) == IDNO) {
            // Answering no does not stop the login: the prompt is switched back on and 1 is stored
            // below.
            bPrompt = true;
            m_prompt->setChecked(true);
        }
        m_app.Settings().WriteProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, bPrompt ? 1 : 0);
    }
    if (AccessLevel::IsRemembered(user->nLevel))
        m_app.Settings().WriteProfileString(AppSettings::kSettings, AppSettings::kLastUser, user->strName);

    // Reaches done() through the base class, so the application's pointer is cleared before the
    // peers are notified.
    QDialog::accept();
    m_app.NotifyPeersLogin(UserKey(strName));
}

void CLoginDlg::done(int result)
{
    m_ended = true;
    m_app.SetOpenLoginDialog(nullptr);
    QDialog::done(result);
}

void CLoginDlg::showEvent(QShowEvent *event)
{
    // The start-up benchmark times the program up to this line.
    qCInfo(lcUsers) << "the login dialog is shown";
    QDialog::showEvent(event);
}
