/*
 * Asks for a sample count and a number of washes in one sentence holding two spin boxes. The
 * members nSamples and nTimes are copied into the boxes when the dialog is built, shown or run,
 * and back only in accept, so cancelling leaves them as they were.
 */
#include "widgets/CAutoCleanDlg.h"

#include "widgets/DialogButtons.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QSpinBox *MakeEdit(QWidget *parent, const char *name, int maximum)
{
    auto *edit = new QSpinBox(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setRange(0, maximum);
    edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edit->setAlignment(Qt::AlignRight);
    edit->setMinimumWidth(60);
    return edit;
}

} // namespace

CAutoCleanDlg::CAutoCleanDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("自动清洗"));
    m_samples = MakeEdit(this, "IDC_SAMPLES", kMaxSamples);
    m_times = MakeEdit(this, "IDC_TIMES", kMaxTimes);

    auto *sentence = new QHBoxLayout;
    sentence->addWidget(new QLabel(QStringLiteral("在连续测试"), this));
    sentence->addWidget(m_samples);
    sentence->addWidget(new QLabel(QStringLiteral("个样本后, 连续清洗"), this));
    sentence->addWidget(m_times);
    sentence->addWidget(new QLabel(QStringLiteral("次液池"), this));
    sentence->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(sentence);
    layout->addWidget(new QLabel(QStringLiteral("0个样本或清洗0次将禁用该功能."), this));
    layout->addWidget(MakeOkCancelButtons(this));
    loadValues();
}

// setValue clamps to the box's range: with a maximum of 9999, an nSamples of 12000 shows as 9999,
// and OK then stores 9999.
void CAutoCleanDlg::loadValues()
{
    m_samples->setValue(nSamples);
    m_times->setValue(nTimes);
}

void CAutoCleanDlg::showEvent(QShowEvent *event)
{
    loadValues();
    QDialog::showEvent(event);
}

int CAutoCleanDlg::exec()
{
    // A dialog that is already visible gets no new show event from exec, so the values are loaded
    // here too.
    loadValues();
    return QDialog::exec();
}

void CAutoCleanDlg::accept()
{
    // The spin boxes hold their values inside the ranges.
    m_samples->interpretText();
    m_times->interpretText();
    // Stored before the base call, which closes the dialog and emits accepted, so receivers
    // already find the new values.
    nSamples = m_samples->value();
    nTimes = m_times->value();
    QDialog::accept();
}
