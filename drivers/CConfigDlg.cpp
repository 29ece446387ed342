/*
 * Lets the operator pick a serial port by list position. The caller sets m_nIndex, calls
 * OnInitDialog to fill the list, and then runs the dialog; accept copies the selection back into
 * m_nIndex, while Cancel leaves it as it was.
 */
#include "drivers/CConfigDlg.h"

#include "drivers/CDriverApp.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CConfigDlg::CConfigDlg(QWidget *parent) : QDialog(parent), m_combo(new QComboBox(this))
{
    setWindowTitle(QStringLiteral("配置"));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("通讯端口:"), this));
    row->addWidget(m_combo, 1);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CConfigDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CConfigDlg::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    m_combo->setObjectName(QStringLiteral("port"));
    setMinimumWidth(280);
}

void CConfigDlg::OnInitDialog()
{
    m_combo->clear();
    m_combo->addItems(CDriverApp::PortNames());
    // Position 0 is COM1 and 254 is COM255; an index outside the list, such as 255, leaves nothing
    // selected.
    m_combo->setCurrentIndex(m_nIndex >= 0 && m_nIndex < m_combo->count() ? m_nIndex : -1);
}

void CConfigDlg::accept()
{
    // Taken before the base call, which ends the dialog and tells its listeners.
    m_nIndex = m_combo->currentIndex();
    QDialog::accept();
}
