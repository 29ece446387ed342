#include "app/CSettingsSheet.h"

#include "app/CSettingsPage.h"
#include "widgets/DialogButtons.h"

#include <QTabWidget>
#include <QVBoxLayout>

CSettingsSheet::CSettingsSheet(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("设置"));
    m_tabs = new QTabWidget(this);
    QDialogButtonBox *buttons = MakeOkCancelButtons(this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
}

void CSettingsSheet::addPage(CSettingsPage *page, const QString &title)
{
    m_tabs->addTab(page, title);
    m_pages << page;
}

void CSettingsSheet::accept()
{
    for (CSettingsPage *page : m_pages)
        page->OnOK();
    QDialog::accept();
}
