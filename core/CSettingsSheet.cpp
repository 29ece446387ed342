/*
 * Shows settings pages as tabs with one shared pair of buttons. OK calls OnOK on each page in the
 * order the pages were added and then closes the sheet; Cancel closes it without calling them.
 */
#include "core/CSettingsSheet.h"

#include "core/CSettingsPage.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

CSettingsSheet::CSettingsSheet(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("设置"));
    m_tabs = new QTabWidget(this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CSettingsSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSettingsSheet::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
}

void CSettingsSheet::addPage(CSettingsPage *page, const QString &title)
{
    // The tab widget becomes the page's parent and deletes it; m_pages only holds plain pointers
    // for accept.
    m_tabs->addTab(page, title);
    m_pages << page;
}

void CSettingsSheet::accept()
{
    for (CSettingsPage *page : m_pages)
        page->OnOK();
    QDialog::accept();
}
