/*
 * Asks the user for one line of text under a prompt. The constructor fills the edit line with the
 * starting value, and accept copies the edited text back into strValue, so after a cancel strValue
 * still holds the text it was built with.
 */
#include "core/CInputDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CInputDlg::CInputDlg(const QString &value, const QString &prompt, QWidget *parent)
    : QDialog(parent), strValue(value), strPrompt(prompt)
{
    setWindowTitle(QStringLiteral("输入"));
    m_prompt = new QLabel(strPrompt, this);
    m_prompt->setObjectName(QStringLiteral("IDC_PROMPT"));
    m_edit = new QLineEdit(strValue, this);
    m_edit->setObjectName(QStringLiteral("IDC_VALUE"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CInputDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CInputDlg::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
}

void CInputDlg::accept()
{
    // Taken before the base class closes the dialog, so a caller that sees Accepted already finds
    // the new text.
    strValue = m_edit->text();
    QDialog::accept();
}
