/*
 * Runs a group of settings pages as one dialog. Confirming and the optional Apply button both go
 * through Apply(), which asks the pages in the order they were added; cancelling tells the pages
 * instead of writing.
 */
#include "app/CSettingsSheet.h"

#include "app/CSettingsPage.h"
#include "widgets/DialogButtons.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

CSettingsSheet::CSettingsSheet(QWidget *parent, const QString &caption, bool withApply)
    : QDialog(parent)
{
    setWindowTitle(caption);
    m_tabs = new QTabWidget(this);
    QDialogButtonBox *buttons = MakeOkCancelButtons(this);
    if (withApply) {
        m_apply = buttons->addButton(QStringLiteral("应用(&A)"), QDialogButtonBox::ApplyRole);
        m_apply->setEnabled(false);
        connect(m_apply, &QPushButton::clicked, this, [this] {
            if (Apply())
                m_apply->setEnabled(false);
        });
    }

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
}

void CSettingsSheet::addPage(CSettingsPage *page, const QString &title)
{
    m_tabs->addTab(page, title);
    m_pages << page;
    // m_apply is the connection's context object, so the connection ends with the button. Without
    // Apply there is nothing to enable.
    if (m_apply)
        connect(page, &CSettingsPage::changed, m_apply, [this] { m_apply->setEnabled(true); });
}

bool CSettingsSheet::Apply()
{
    // Validation finishes for all pages before the first OnOK, so a refusal on the last page
    // leaves the earlier ones unwritten.
    for (CSettingsPage *page : m_pages) {
        if (!page->OnValidate()) {
            m_tabs->setCurrentWidget(page);
            return false;
        }
    }
    for (CSettingsPage *page : m_pages)
        page->OnOK();
    return true;
}

void CSettingsSheet::accept()
{
    if (Apply())
        QDialog::accept();
}

void CSettingsSheet::reject()
{
    for (CSettingsPage *page : m_pages)
        page->OnCancel();
    QDialog::reject();
}
