/*
 * Changes the password of the current user in memory and then has it stored, putting the old hash
 * back if storing fails. All of it happens in accept(), which closes the dialog only after every
 * step has succeeded; each refusal shows a message and leaves the dialog open for another try.
 */
#include "app/CPwdDlg.h"

#include "app/BuiltInPassword.h"
#include "app/CHemraApp.h"
#include "widgets/DialogButtons.h"

#include <QFormLayout>
#include <QLineEdit>

namespace {

QLineEdit *maskedEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace

CPwdDlg::CPwdDlg(CHemraApp &app, QWidget *parent)
    : QDialog(parent), m_app(app)
{
    setWindowTitle(QStringLiteral("更改密码"));
    m_old = maskedEdit(this, "IDC_OLD");
    m_new = maskedEdit(this, "IDC_NEW");
    m_again = maskedEdit(this, "IDC_AGAIN");

    QDialogButtonBox *buttons = MakeOkCancelButtons(this);

    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("旧密码"), m_old);
    form->addRow(QStringLiteral("新密码"), m_new);
    form->addRow(QStringLiteral("再次输入新密码"), m_again);
    form->addRow(buttons);
}

void CPwdDlg::accept()
{
    // Taken before the password check, because events run during it and the edits could change
    // meanwhile.
    strOld = m_old->text();
    strNew = m_new->text();
    strAgain = m_again->text();

    // Name and hash are copied, not referenced, so that they can be compared with whoever is the
    // current user after the check.
    const QString name = m_app.CurrentUser().strName;
    const QString checkedHash = m_app.CurrentUser().strPasswordHash;
    const bool matched = CUser::CheckPasswordResponsive(checkedHash, strOld);
    // The check let events through: another login or a reload may have come meanwhile.
    CUser &user = m_app.CurrentUser();
    if (!matched || user.strName != name || user.strPasswordHash != checkedHash) {
        AfxMessageBox(QStringLiteral("你输入的旧密码不对!"));
        return;
    }
    if (strNew != strAgain) {
        AfxMessageBox(QStringLiteral("新密码和确认密码不一样!"));
        return;
    }
    // SetPassword replaces the hash in the live user object, so the old one is kept for the way
    // back.
    const QString oldHash = user.strPasswordHash;
    QString error;
    if (!user.SetPassword(strNew)) {
        AfxMessageBox(QStringLiteral("密码没有更改: 无法计算新密码."), MB_ICONEXCLAMATION);
        return;
    }
    // The built-in users' passwords are read from Setting.INI, never from the user file.
    const bool builtIn = IsBuiltInUser(user.strName);
    if (!m_app.StorePassword(user, &error)) {
        // Without this the new password would hold in memory although it was not stored.
        user.strPasswordHash = oldHash;
        AfxMessageBox((builtIn ? QStringLiteral("密码没有更改: 配置文件无法写入.\n%1")
                               : QStringLiteral("密码没有更改: 用户文件无法写入.\n%1"))
                          .arg(error),
                      MB_ICONEXCLAMATION);
        return;
    }
    AfxMessageBox(QStringLiteral("更改密码成功!"));
    QDialog::accept();
}
