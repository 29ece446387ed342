#include "widgets/CInputDlg.h"

#include "widgets/DialogButtons.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CInputDlg::CInputDlg(const QString &value, const QString &prompt, QWidget *parent)
    : QDialog(parent), strValue(value), strPrompt(prompt)
{
    setWindowTitle(QStringLiteral("输入"));
    m_prompt = new QLabel(strPrompt, this);
    m_prompt->setObjectName(QStringLiteral("IDC_PROMPT"));
    m_edit = new QLineEdit(strValue, this);
    m_edit->setObjectName(QStringLiteral("IDC_VALUE"));

    QDialogButtonBox *buttons = MakeOkCancelButtons(this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
}

void CInputDlg::accept()
{
    strValue = m_edit->text();
    QDialog::accept();
}
