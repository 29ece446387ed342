#include "importtool/CIvrenImportDlg.h"

#include "model/CUser.h"
#include "platform/CMailbox.h"
#include "platform/CModule.h"
#include "platform/CPrompter.h"
#include "platform/CSettingsStore.h"
#include "platform/ModuleFolder.h"
#include "platform/PlugInModule.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace {

typedef int (*PFN_Import)(const char *, int);

const QString kMissingPlugIn = QStringLiteral("找不到文件Ivren.so");

// Ivren.so beside the tool, loaded only when nobody else may have changed it; null
// after the message when it cannot be.
std::unique_ptr<CModule> LoadPlugIn(const QString &path)
{
    QString why;
    auto module = std::make_unique<CModule>();
    if (!module->openTrusted(path, &why, true)) {
        qWarning("Ivren.so: %s", qUtf8Printable(why));
        // A file that is there but refused is named with the reason, not called missing.
        AfxMessageBox(QFileInfo::exists(path) ? QStringLiteral("Ivren.so 未加载: %1").arg(why) : kMissingPlugIn);
        return nullptr;
    }
    return module;
}

} // namespace

const QString CIvrenImportDlg::kApplication = QStringLiteral("Lumet系列自动血流变测试仪平台");

CIvrenImportDlg::CIvrenImportDlg(const QString &toolFolder, QWidget *parent)
    : QDialog(parent), m_toolFolder(toolFolder)
{
    if (!m_toolFolder.endsWith(u'/'))
        m_toolFolder += u'/';
    setObjectName(QStringLiteral("CIvrenImportDlg"));
    setWindowTitle(QStringLiteral("导入信息"));
    // The program's icon, as the workstation's about box shows it where none is set.
    setWindowIcon(QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                                      : QApplication::windowIcon());
    m_operator = new QComboBox(this);
    m_operator->setObjectName(QStringLiteral("operator"));
    m_operator->setEditable(true);
    m_operator->setInsertPolicy(QComboBox::NoInsert);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    auto *config = new QPushButton(QStringLiteral("设置"), this);
    config->setObjectName(QStringLiteral("config"));
    config->setAutoDefault(false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("操作者:"), this), 0, 0);
    grid->addWidget(m_operator, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("密码:"), this), 1, 0);
    grid->addWidget(m_password, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(config);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setColumnMinimumWidth(1, 180);

    connect(ok, &QPushButton::clicked, this, &CIvrenImportDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(config, &QPushButton::clicked, this, &CIvrenImportDlg::OnConfig);
}

CIvrenImportDlg::~CIvrenImportDlg() = default;

void CIvrenImportDlg::LoadUsers()
{
    // The workstation keeps "User.dat" in the parent of the tool's folder.
    const QString parent = QDir::cleanPath(m_toolFolder + QStringLiteral("..")) + u'/';
    m_users = CUserFile(parent).LoadReadOnly();
}

void CIvrenImportDlg::OnInitDialog()
{
    LoadUsers();
    // Sorted without regard to case, as the operators' list of the workstation is.
    QStringList names;
    for (const auto &[key, user] : m_users)
        names << user->strName;
    names.sort(Qt::CaseInsensitive);
    m_operator->clear();
    m_operator->addItems(names);
    const QString last = CSettingsStore(kApplication).GetProfileString(QStringLiteral("Settings"),
                                                                       QStringLiteral("Last User"));
    for (int i = 0; i < m_operator->count(); ++i) {
        if (m_operator->itemText(i).startsWith(last, Qt::CaseInsensitive)) {
            m_operator->setCurrentIndex(i);
            break;
        }
    }
}

const CUser *CIvrenImportDlg::CheckLogin()
{
    const QString name = m_operator->currentText();
    if (name.isEmpty()) {
        AfxMessageBox(QStringLiteral("用户名不能为空!"));
        m_operator->setFocus();
        return nullptr;
    }
    const auto it = m_users.find(UserKey(name));
    // The users are read once, when the dialog opens: the entry outlives the check.
    if (it == m_users.end() || !CUser::CheckPasswordResponsive(it->second->strPasswordHash, m_password->text())) {
        AfxMessageBox(QStringLiteral("用户名或密码不对!"));
        return nullptr;
    }
    return it->second.get();
}

void CIvrenImportDlg::OnOK()
{
    const CUser *user = CheckLogin();
    if (!user)
        return;
    std::unique_ptr<CModule> module = LoadPlugIn(pluginPath());
    if (!module)
        return;
    PFN_Import import = nullptr;
    if (!module->optional("Import", import))
        return;
    import(user->strName.toUtf8().constData(), 1);
    module.reset();
    accept();
}

void CIvrenImportDlg::OnConfig()
{
    // The configuration changes Data.mdb's schema and the exchange files: only for an
    // operator who may log in.
    if (!CheckLogin())
        return;
    std::unique_ptr<CModule> module = LoadPlugIn(pluginPath());
    if (!module)
        return;
    PFN_NetDoConfig doConfig = nullptr;
    if (module->optional("DoConfig", doConfig))
        doConfig(CMailbox::handleOf(this));
}
