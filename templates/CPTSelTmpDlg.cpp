#include "templates/CPTSelTmpDlg.h"

#include "widgets/DialogButtons.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

CPTSelTmpDlg::CPTSelTmpDlg(const QStringList &names, const QString &current, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("选择报告样式"));
    auto *prompt = new QLabel(QStringLiteral("从下面的列表中选择一个报告样式名称, 打印时将按这个样式打印"), this);
    prompt->setWordWrap(true);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QString::number(IDC_STYLE));
    m_combo->addItems(names);
    // An entry equal to the default comes first; else the first that begins with it.
    int index = names.indexOf(current);
    if (index < 0) {
        for (int i = 0; i < names.size() && index < 0; ++i) {
            if (names[i].startsWith(current, Qt::CaseInsensitive))
                index = i;
        }
    }
    m_combo->setCurrentIndex(index);

    auto *layout = new QGridLayout(this);
    layout->addWidget(prompt, 0, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("样式"), this), 1, 0);
    layout->addWidget(m_combo, 1, 1);
    layout->addWidget(MakeOkCancelButtons(this), 2, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    resize(360, sizeHint().height());
}

void CPTSelTmpDlg::accept()
{
    strName = m_combo->currentIndex() >= 0 ? m_combo->currentText() : QString();
    QDialog::accept();
}
