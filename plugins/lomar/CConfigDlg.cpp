/*
 * Shows the remote connect string with its password masked, the list of binding sets and one
 * option, and edits copies of what the application object holds. Rows of m_list and entries of
 * m_sets match by position, and each handler that adds, replaces or removes a set updates both.
 * The text in the edit is not usable as it stands: ConnectString() combines it with m_strStored to
 * restore the password, and both the binding dialog and the check in accept() go through it. After
 * OK the caller fetches the results with ConnectString(), SexAsNumber() and TakeSets().
 */
#include "plugins/lomar/CConfigDlg.h"

#include "platform/CPrompter.h"
#include "platform/ProtectedText.h"
#include "plugins/lomar/CBindDlg.h"
#include "plugins/lomar/CLomarApp.h"
#include "plugins/odbc/OdbcConnection.h"
#include "plugins/uploaddlg/CUploadDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <exception>

namespace Lomar {

CConfigDlg::CConfigDlg(const CLomarApp &app, QWidget *parent)
    : QDialog(parent), m_connect(new QLineEdit(MaskConnectString(app.m_strConnect), this)),
      m_list(new QListWidget(this)),
      m_sexAsNumber(new QCheckBox(QStringLiteral("存储数据时将性别作为数字(1:男, 0:女)"), this)),
      m_strStored(app.m_strConnect), m_dbPath(app.GetDBName())
{
    setWindowTitle(QStringLiteral("ODBC配置"));
    m_connect->setObjectName(QStringLiteral("1000"));
    m_list->setObjectName(QStringLiteral("1002"));
    m_sexAsNumber->setObjectName(QStringLiteral("1008"));
    m_sexAsNumber->setChecked(app.m_bSexAsNumber != 0);
    // Each clone and its row are added together, so both containers start with the same order.
    for (const auto &set : app.m_sets) {
        m_sets.push_back(set->Clone());
        m_list->addItem(set->m_strTableName);
    }

    const auto button = [this](const QString &text, const char *id, void (CConfigDlg::*slot)()) {
        auto *push = new QPushButton(text, this);
        push->setObjectName(QString::fromLatin1(id));
        // Keeps these buttons from becoming the default one, and so from answering Enter, when
        // they get the focus.
        push->setAutoDefault(false);
        connect(push, &QPushButton::clicked, this, slot);
        return push;
    };
    QPushButton *choose = button(QStringLiteral("..."), "1001", &CConfigDlg::OnChoose);
    auto *side = new QVBoxLayout;
    side->addWidget(button(QStringLiteral("新建"), "1005", &CConfigDlg::OnNew));
    side->addWidget(button(QStringLiteral("更改"), "1004", &CConfigDlg::OnChange));
    side->addWidget(button(QStringLiteral("删除"), "1003", &CConfigDlg::OnDelete));
    side->addStretch();
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnChange(); });

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("远程数据库"), this), 0, 0, 1, 2);
    grid->addWidget(m_connect, 1, 0);
    grid->addWidget(choose, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("已建立的绑定"), this), 2, 0, 1, 2);
    grid->addWidget(m_list, 3, 0);
    grid->addLayout(side, 3, 1);
    grid->addWidget(m_sexAsNumber, 4, 0, 1, 2);
    grid->addWidget(OkCancelBox(this), 5, 0, 1, 2);
    resize(460, 320);
}

// Defined here because the header only declares CBindItems, while destroying the unique_ptr
// members needs the whole type.
CConfigDlg::~CConfigDlg() = default;

QString CConfigDlg::ConnectString() const
{
    return KeepMaskedPassword(Odbc::CConnection::StripOdbcPrefix(m_connect->text()), m_strStored);
}

bool CConfigDlg::SexAsNumber() const
{
    return m_sexAsNumber->isChecked();
}

std::vector<std::unique_ptr<CBindItems>> CConfigDlg::TakeSets()
{
    // Moves the sets out and leaves m_sets empty while the list still shows its rows, so call it
    // once, when the dialog is done.
    return std::move(m_sets);
}

int CConfigDlg::ExecBindDlg(CBindDlg &dialog)
{
    return dialog.exec();
}

void CConfigDlg::OnChoose()
{
    try {
        Odbc::CConnection connection;
        // When nothing is chosen, the edit and the stored string both stay as they were.
        if (!connection.OpenChosen(this))
            return;
        // The stored string and the masked text must change together; otherwise ConnectString()
        // would fill the mask of the new connection with the password of the old one.
        m_strStored = Odbc::CConnection::StripOdbcPrefix(connection.ConnectString());
        m_connect->setText(MaskConnectString(m_strStored));
    } catch (...) {
        PlugIn::ReportException(std::current_exception(), 1);
    }
}

void CConfigDlg::OnNew()
{
    CBindItems items;
    CBindDlg dialog(items, m_dbPath, ConnectString(), this);
    // A set accepted without any binding is not kept, and no message is shown.
    if (ExecBindDlg(dialog) != QDialog::Accepted || items.m_items.empty())
        return;
    // The set edited here is local to this function, so the list of sets gets a copy that outlives
    // it.
    m_sets.push_back(items.Clone());
    m_list->addItem(items.m_strTableName);
}

void CConfigDlg::OnChange()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= int(m_sets.size()))
        return;
    // CBindDlg writes bindings into its set as the user works, so it gets a clone; on Cancel the
    // clone is dropped and the set in m_sets is unchanged.
    std::unique_ptr<CBindItems> items = m_sets[std::size_t(row)]->Clone();
    CBindDlg dialog(*items, m_dbPath, ConnectString(), this);
    if (ExecBindDlg(dialog) != QDialog::Accepted)
        return;
    // Removing the last binding and pressing OK deletes the whole set together with its row.
    if (items->m_items.empty()) {
        m_sets.erase(m_sets.begin() + row);
        delete m_list->takeItem(row);
        return;
    }
    // The name is read before the move, which leaves items null.
    m_list->item(row)->setText(items->m_strTableName);
    m_sets[std::size_t(row)] = std::move(items);
}

void CConfigDlg::OnDelete()
{
    const int row = m_list->currentRow();
    // A row can be current without being selected, and without this last test a row that is not
    // highlighted would be deleted.
    if (row < 0 || row >= int(m_sets.size()) || !m_list->item(row)->isSelected())
        return;
    m_sets.erase(m_sets.begin() + row);
    delete m_list->takeItem(row);
}

void CConfigDlg::accept()
{
    // Tests the resolved string and not the raw edit, so blanks alone, or nothing but the "ODBC;"
    // prefix, count as empty. No connection is tried here.
    if (ConnectString().trimmed().isEmpty()) {
        AfxMessageBox(QStringLiteral("连接字符串不能为空, 请指定一个连接!"));
        m_connect->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace Lomar
