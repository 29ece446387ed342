/*
 * Lists the names of a model table and hands the chosen row back in nSelected. OK and a
 * double-click both end in accept(), which needs a selection; a cancelled dialog leaves nSelected
 * at the value it was given.
 */
#include "app/CSelMachineDlg.h"

#include "app/AppTitle.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

CSelMachineDlg::CSelMachineDlg(int nSelected, QWidget *parent, const CModelInfo *pTable,
                               int nCount)
    : QDialog(parent), nSelected(nSelected), pTable(pTable), nCount(nCount)
{
    setWindowTitle(QStringLiteral("选择机型"));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("IDC_MODEL_LIST"));
    // Sorting stays off so that list rows equal table rows, which the preselection below relies
    // on.
    m_list->setSortingEnabled(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int row = 0; row < nCount; ++row) {
        auto *item = new QListWidgetItem(QString::fromLatin1(pTable[row].name), m_list);
        // The table row travels with the item, and accept() reads it from there instead of from
        // the list position.
        item->setData(Qt::UserRole, row);
    }
    // Any row outside the table, such as -1 or nCount itself, preselects nothing.
    if (nSelected >= 0 && nSelected < nCount)
        m_list->setCurrentRow(nSelected);
    else
        m_list->setCurrentRow(-1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CSelMachineDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSelMachineDlg::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CSelMachineDlg::accept);
}

void CSelMachineDlg::accept()
{
    const QList<QListWidgetItem *> chosen = m_list->selectedItems();
    // The dialog stays open and nSelected is not touched.
    if (chosen.isEmpty()) {
        showNoSelectionMessage(QStringLiteral("请选择一个机型."));
        return;
    }
    // Single selection mode allows one entry at most, so the first is the choice.
    nSelected = chosen.first()->data(Qt::UserRole).toInt();
    QDialog::accept();
}

void CSelMachineDlg::showNoSelectionMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, ApplicationName(), text, QMessageBox::Ok, this);
    box.exec();
}
