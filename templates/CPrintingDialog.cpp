/*
 * Shows the progress of a print job and lets Cancel stop it between pages. The constructor clears
 * a process-wide flag, Cancel sets it, and the print loop calls AbortProc after a page to let the
 * click arrive and to learn whether to go on. DisabledWindow locks another window for its own
 * lifetime.
 */
#include "templates/CPrintingDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <atomic>

namespace {
std::atomic<bool> g_userAbort {false};
}

CPrintingDialog::CPrintingDialog(const QString &document, const QString &printer, const QString &port,
                                 QWidget *parent)
    : QDialog(parent)
{
    // An abort left over from an earlier job would otherwise stop this one after its first page.
    SetUserAbort(false);
    setWindowTitle(QCoreApplication::applicationName());
    setModal(false);
    auto *layout = new QFormLayout(this);
    const auto add = [&](const QString &caption, const QString &text, int id) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QString::number(id));
        layout->addRow(caption, label);
        return label;
    };
    add(QStringLiteral("正在打印:"), document, IDC_DOCNAME);
    add(QStringLiteral("打印机:"), printer, IDC_PRINTERNAME);
    add(QStringLiteral("端口:"), port, IDC_PORTNAME);
    m_page = add(QString(), QString(), IDC_PAGENUM);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::rejected, this, &CPrintingDialog::reject);
    layout->addRow(buttons);
    if (parent)
        move(parent->geometry().center() - rect().center());
    show();
}

void CPrintingDialog::SetPage(unsigned page)
{
    m_page->setText(QStringLiteral("第 %1 页").arg(page));
}

QString CPrintingDialog::PageText() const
{
    return m_page->text();
}

void CPrintingDialog::reject()
{
    // The base reject is not called, so the dialog stays open; the print loop ends the job once
    // AbortProc returns false.
    SetUserAbort(true);
}

bool CPrintingDialog::UserAbort()
{
    return g_userAbort;
}

void CPrintingDialog::SetUserAbort(bool abort)
{
    g_userAbort = abort;
}

bool CPrintingDialog::AbortProc()
{
    // The flag is read again after the events, since a Cancel click handled here changes the
    // answer.
    if (!g_userAbort)
        QCoreApplication::processEvents();
    return !g_userAbort;
}

DisabledWindow::DisabledWindow(QWidget *window) : m_window(window)
{
    if (m_window)
        m_window->setEnabled(false);
}

DisabledWindow::~DisabledWindow()
{
    if (m_window)
        m_window->setEnabled(true);
}
