/*
 * Edits one float in a modal box. The constructor fills the edit and wires the two buttons; the
 * caller tells the outcomes apart by the result code and needs m_value only after OK.
 */
#include "pages/CQCPointDlg.h"

#include "pages/QcControls.h"
#include "platform/NumberText.h"
#include "widgets/DialogButtons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CQCPointDlg::CQCPointDlg(float value, QWidget *parent) : QDialog(parent), m_value(value)
{
    setWindowTitle(QStringLiteral("修改/删除"));
    m_edit = new QLineEdit(NumberText::format("%g", double(value)), this);
    m_edit->setObjectName(ControlName(IDC_VALUE));
    auto *change = new QPushButton(QStringLiteral("更改"), this);
    change->setObjectName(ControlName(1));
    change->setDefault(true);
    QPushButton *remove = MakeControlButton(this, QStringLiteral("删除"), IDC_DELETE);
    connect(change, &QPushButton::clicked, this, &CQCPointDlg::accept);
    // Ends through done() and not accept(), so the text is not read and m_value keeps the value
    // passed in.
    connect(remove, &QPushButton::clicked, this, [this] { done(kDeleted); });
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("值:"), this));
    row->addWidget(m_edit);
    row->addWidget(new QLabel(QStringLiteral("mPa.s"), this));
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(change);
    buttons->addWidget(remove);
    layout->addLayout(buttons);
}

void CQCPointDlg::accept()
{
    float value = 0;
    // Text that cannot be read keeps the dialog open and m_value as it was.
    if (!QcControls::ReadFloatEdit(m_edit, &value))
        return;
    m_value = value;
    QDialog::accept();
}
