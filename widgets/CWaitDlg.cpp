#include "widgets/CWaitDlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>

CWaitDlg::CWaitDlg(const QString &title)
    : QDialog(nullptr), m_title(title.isEmpty() ? QStringLiteral("请稍候") : title)
{
}

CWaitDlg::~CWaitDlg()
{
    DestroyWindow();
}

bool CWaitDlg::Create(QWidget *parent)
{
    QWidget *owner = parent ? parent->window() : nullptr;
    m_owner = owner;
    if (owner && owner->isEnabled()) {
        owner->setEnabled(false);
        bOwnerDisabled = true;
    }
    // A window of its own, not the owner's child: disabling the owner would disable it too.
    // Modal to the owner's windows, so that the desktop keeps it above them and a click
    // on any of them brings this window forward, not the owner.
    setWindowModality(owner ? Qt::WindowModal : Qt::NonModal);
    setWindowTitle(m_title);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("IDC_STATUS"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("IDC_PROGRESS"));
    m_progress->setTextVisible(false);
    m_progress->setRange(nLower, nUpper);
    m_progress->setValue(nLower);
    m_percent = new QLabel(QStringLiteral(" 0 %"), this);
    m_percent->setObjectName(QStringLiteral("IDC_PERCENT"));
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("IDCANCEL"));
    connect(m_cancel, &QPushButton::clicked, this, &CWaitDlg::reject);
    m_pos = nLower;

    auto *layout = new QGridLayout(this);
    layout->addWidget(m_status, 0, 0, 1, 2);
    layout->addWidget(m_progress, 1, 0);
    layout->addWidget(m_percent, 1, 1);
    layout->addWidget(m_cancel, 2, 1);
    setMinimumWidth(320);

    adjustSize();   // the layout's size, which the centring needs
    if (owner) {
        // The desktop adds the frame once the window is shown: the owner's frame margins
        // stand for this window's.
        const QSize margins = owner->frameGeometry().size() - owner->geometry().size();
        const QSize frame = size() + margins;
        move(owner->frameGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2));
        winId();   // the native window, to be made the owner's transient
        if (windowHandle() && owner->windowHandle())
            windowHandle()->setTransientParent(owner->windowHandle());
    }
    show();
    if (!isVisible()) {
        DestroyWindow();
        return false;
    }
    raise();
    activateWindow();
    return true;
}

void CWaitDlg::SetStatus(const QString &text)
{
    if (m_status)
        m_status->setText(text);
}

void CWaitDlg::SetRange(int lower, int upper)
{
    // The progress control keeps its range as two 16-bit values.
    nLower = qint16(lower);
    nUpper = qint16(upper);
    if (m_progress)
        m_progress->setRange(nLower, qMax(nLower, nUpper));
}

void CWaitDlg::SetStep(int step)
{
    nStep = step;
}

int CWaitDlg::SetPos(int pos)
{
    Pump();
    const int previous = m_pos;
    m_pos = pos;
    if (m_progress)
        m_progress->setValue(pos);
    ShowPercent(pos);
    return previous;
}

int CWaitDlg::StepIt()
{
    Pump();
    const int previous = m_pos;
    m_pos += nStep;
    // The bar starts again from its lower end once it passes the upper one.
    if (m_pos > nUpper && nUpper > nLower)
        m_pos = nLower + (m_pos - nUpper);
    if (m_progress)
        m_progress->setValue(m_pos);
    ShowPercent(previous + nStep);
    return previous;
}

bool CWaitDlg::CheckCancelButton()
{
    Pump();
    const bool cancel = bCancel;
    bCancel = false;
    return cancel;
}

void CWaitDlg::DestroyWindow()
{
    if (bOwnerDisabled) {
        if (m_owner)
            m_owner->setEnabled(true);
        bOwnerDisabled = false;
    }
    hide();
}

void CWaitDlg::EnableCancel(bool enabled)
{
    if (m_cancel)
        m_cancel->setEnabled(enabled);
}

void CWaitDlg::ShowProgress(bool shown)
{
    if (m_progress)
        m_progress->setVisible(shown);
    if (m_percent)
        m_percent->setVisible(shown);
}

QString CWaitDlg::PercentText(int value, int lower, int upper)
{
    if (upper == lower)
        return QStringLiteral("0%");
    const int p = int(qint64(value - lower) * 100 / (upper - lower));
    return QString::number(p == 100 ? p : p % 100) + QLatin1Char('%');
}

QString CWaitDlg::PercentShown() const
{
    return m_percent ? m_percent->text() : QString();
}

QString CWaitDlg::StatusShown() const
{
    return m_status ? m_status->text() : QString();
}

void CWaitDlg::reject()
{
    bCancel = true;
}

void CWaitDlg::closeEvent(QCloseEvent *event)
{
    bCancel = true;
    event->ignore();
}

void CWaitDlg::Pump()
{
    QCoreApplication::processEvents();
}

void CWaitDlg::ShowPercent(int value)
{
    const QString text = PercentText(value, nLower, nUpper);
    if (m_percent && m_percent->text() != text)
        m_percent->setText(text);
}
