#include "templates/CPTTextEditDlg.h"

#include "widgets/DialogButtons.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CPTTextEditDlg::CPTTextEditDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("文本编辑"));
    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QString::number(IDC_TEXT));
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setTabChangesFocus(true);
    m_edit->installEventFilter(this);
    auto *hint = new QLabel(QStringLiteral("Ctrl+回车 换行"), this);
    hint->setObjectName(QString::number(IDC_HINT));
    auto *buttons = MakeOkCancelButtons(this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    auto *row = new QHBoxLayout;
    row->addWidget(hint);
    row->addStretch();
    row->addWidget(buttons);
    layout->addLayout(row);
    resize(376, 200);
}

void CPTTextEditDlg::showEvent(QShowEvent *event)
{
    m_edit->setPlainText(m_strText);
    m_edit->setFocus();
    QDialog::showEvent(event);
}

bool CPTTextEditDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ControlModifier)
                m_edit->insertPlainText(QStringLiteral("\n"));
            else
                accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CPTTextEditDlg::accept()
{
    m_strText = m_edit->toPlainText();
    QDialog::accept();
}
