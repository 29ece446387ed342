/*
 * Builds dialog buttons in code: a labelled OK and Cancel pair, and single buttons whose object
 * name comes from a numeric id. Each widget is created under the given parent.
 */
#include "widgets/DialogButtons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

QDialogButtonBox *MakeOkCancelButtons(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QString ControlName(int id)
{
    return QStringLiteral("IDC_%1").arg(id);
}

QPushButton *MakeControlButton(QWidget *parent, const QString &text, int id)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(ControlName(id));
    // Push buttons inside a QDialog start out auto-default, so Enter could otherwise trigger this
    // one.
    button->setAutoDefault(false);
    return button;
}
