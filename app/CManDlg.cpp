/*
 * Shows the application's users in a sorted list and lets the operator add or delete them. The
 * list is filled once from the application's users; after that each handler changes the
 * application first and then its own row, so the two stay in step without a reload. Adding goes
 * through a chain of checks that each end the operation with nothing changed.
 */
#include "app/CManDlg.h"

#include "app/CHemraApp.h"
#include "model/AccessLevels.h"
#include "widgets/CInputDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

CManDlg::CManDlg(CHemraApp &app, QWidget *parent)
    : QDialog(parent), m_app(app)
{
    setWindowTitle(QStringLiteral("用户管理"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("IDC_USER_LIST"));
    m_list->setSortingEnabled(true);
    for (const auto &[key, user] : app.Users()) {
        // Some users exist without being shown here, so the list is not the full set of names in
        // use.
        if (AccessLevel::IsListed(user->nLevel))
            m_list->addItem(user->strName);
    }

    auto *add = new QPushButton(QStringLiteral("增加"), this);
    auto *remove = new QPushButton(QStringLiteral("删除"), this);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    connect(add, &QPushButton::clicked, this, &CManDlg::OnAdd);
    connect(remove, &QPushButton::clicked, this, &CManDlg::OnDelete);
    connect(close, &QPushButton::clicked, this, &CManDlg::reject);

    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("用户列表"), this), 0, 0);
    layout->addWidget(m_list, 1, 0, 4, 1);
    layout->addWidget(add, 1, 1);
    layout->addWidget(remove, 2, 1);
    layout->addWidget(close, 4, 1);
}

void CManDlg::OnAdd()
{
    CInputDlg input(QString(), QStringLiteral("请输入用户名称:"), this);
    if (m_app.RunModal(input) != QDialog::Accepted)
        return;
    // Trimmed before the checks, so a name of blanks counts as empty and stops silently, like a
    // cancelled prompt.
    const QString name = input.strValue.trimmed();
    if (name.isEmpty())
        return;
    // Asks the application and not the list, which also catches a name held by an unlisted user.
    if (m_app.FindUser(name)) {
        AfxMessageBox(QStringLiteral("用户名") + name + QStringLiteral("已经存在!"));
        return;
    }
    // The user file is GBK: a character it lacks would be stored as '?'.
    if (!IsStorableUserName(name)) {
        AfxMessageBox(QStringLiteral("用户名") + name + QStringLiteral("含有用户文件无法保存的字符!"));
        return;
    }
    // Every record the user makes or checks keeps the name.
    if (const int limit = m_app.UserNameLimit(); limit > 0 && name.size() > limit) {
        AfxMessageBox(QStringLiteral("用户名不能超过%1个字符!").arg(limit));
        return;
    }
    m_app.AddUser(name);
    m_list->addItem(name);
}

void CManDlg::OnDelete()
{
    QListWidgetItem *item = m_list->currentItem();
    // A list can keep a current item that is no longer selected, so both are required before
    // anything is deleted.
    if (!item || !item->isSelected())
        return;
    const QString name = item->text();
    // The same user object, compared by address, means the operator has picked their own entry.
    if (m_app.FindUser(name) == &m_app.CurrentUser()) {
        AfxMessageBox(QStringLiteral("你不能删除自己!"));
        return;
    }
    m_app.RemoveUser(name);
    // takeItem only detaches the row; the caller then owns it and has to delete it.
    delete m_list->takeItem(m_list->row(item));
}
