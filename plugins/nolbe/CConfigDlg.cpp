/*
 * Lets the user enter or browse for the target database file and switch the automatic update on or
 * off. It works on copies: the constructor takes the current values, and the caller reads Target
 * and Refresh after OK, so a cancelled dialog changes nothing.
 */
#include "plugins/nolbe/CConfigDlg.h"

#include "platform/CPrompter.h"

#include "plugins/uploaddlg/CUploadDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace Nolbe {

CConfigDlg::CConfigDlg(const QString &target, bool refresh, QWidget *parent)
    : QDialog(parent), m_target(new QLineEdit(target, this)),
      m_refresh(new QCheckBox(QStringLiteral("当记录改变时立即更新Yemba数据库"), this))
{
    setWindowTitle(QStringLiteral("ODBC配置"));
    m_target->setObjectName(QStringLiteral("1000"));
    m_refresh->setObjectName(QStringLiteral("1008"));
    m_refresh->setChecked(refresh);
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("1001"));
    connect(browse, &QPushButton::clicked, this, &CConfigDlg::Browse);

    QDialogButtonBox *box = OkCancelBox(this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Yemba数据库"), this), 0, 0, 1, 2);
    grid->addWidget(m_target, 1, 0);
    grid->addWidget(browse, 1, 1);
    grid->addWidget(m_refresh, 2, 0, 1, 2);
    grid->addWidget(box, 3, 0, 1, 2);
}

QString CConfigDlg::Target() const
{
    return m_target->text();
}

bool CConfigDlg::Refresh() const
{
    return m_refresh->isChecked();
}

void CConfigDlg::Browse()
{
    const QString path = CPrompter::instance().openFileName(
        this, QString(), m_target->text(),
        QStringLiteral("SQLite数据库(*.db *.sqlite *.mdb);;Access数据库(*.MDB);;所有文件(*.*)"));
    // An empty path means that nothing was chosen, and the text stays as it was. A typed path is
    // not checked here; CNolbeApp tests it when an upload opens the target.
    if (!path.isEmpty())
        m_target->setText(path);
}

} // namespace Nolbe
