/*
 * Shows a wait dialog that leaves control with the working code instead of running its own modal
 * loop. Create puts it up and blocks the owner; the worker then calls CheckCancelButton regularly,
 * which is what lets clicks arrive and reports them through m_bCancel. DestroyWindow gives the
 * owner back and also runs from the destructor.
 */
#include "drivers/CProgressDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CProgressDlg::CProgressDlg(const QString &status)
    : m_status(new QLabel(status, this)), m_progress(new QProgressBar(this))
{
    setWindowTitle(QStringLiteral("请稍候"));
    m_status->setObjectName(QStringLiteral("status"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);   // the bar only says that something goes on
    setMinimumWidth(280);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &CProgressDlg::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_progress);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
}

CProgressDlg::~CProgressDlg()
{
    DestroyWindow();
}

bool CProgressDlg::Create(QWidget *owner)
{
    m_owner = owner;
    if (owner) {
        // The Dialog flag keeps this a separate window; with a parent alone it would be embedded
        // in the owner.
        setParent(owner, Qt::Dialog);
        // Only an owner that was enabled is disabled and remembered, so one disabled by somebody
        // else stays so when this dialog goes.
        if (owner->isEnabled()) {
            owner->setEnabled(false);
            m_bParentDisabled = true;
        }
        // A disabled owner would disable its child dialog too.
        setEnabled(true);
    }
    setModal(false);
    show();
    return true;
}

QWidget *CProgressDlg::SafeOwner()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

void CProgressDlg::SetStatus(const QString &text)
{
    m_status->setText(text);
}

bool CProgressDlg::CheckCancelButton()
{
    // Without this a click on Cancel would stay queued while the caller works on this thread.
    QCoreApplication::processEvents();
    const bool cancel = m_bCancel;
    m_bCancel = false;
    return cancel;
}

void CProgressDlg::DestroyWindow()
{
    // m_owner turns null by itself if the owner was deleted meanwhile. Clearing the flag
    // afterwards makes a second call, such as the destructor's, leave the owner alone.
    if (m_bParentDisabled && m_owner)
        m_owner->setEnabled(true);
    m_bParentDisabled = false;
    hide();
}

void CProgressDlg::reject()
{
    // The base version is deliberately not called, as it would hide the dialog; it stays up until
    // the worker notices the flag.
    m_bCancel = true;
}

void CProgressDlg::keyPressEvent(QKeyEvent *event)
{
    // Enter does nothing; Esc reaches reject() like Cancel.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}
