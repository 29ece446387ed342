#pragma once

#include <QDialog>
#include <QWidget>

class QLineEdit;

// Pieces the two batch dialogs share: the edit with its spin buttons, the integer
// exchange with its standard messages, and Enter moving on as Tab does.
namespace BatchDialogParts {

// The edit with an up-down pair (the spin) that steps its integer within low .. high.
QWidget *MakeSpinEdit(QLineEdit *edit, int low, int high, QWidget *parent);

// The integer of an edit, or a message: "请输入一个整数。" for no integer, the range
// message for a value outside low .. high (when low <= high).
bool ExchangeInt(QLineEdit *edit, int &value, int low, int high, QString *message);
// The standard range message.
QString RangeMessage(int low, int high);

// Handles Enter the dialogs' way: in a single-line edit or on a check box or radio button
// it moves the focus to the next control and returns true; on a push button it returns
// false (the button works as usual).
bool EnterMovesOn(QDialog &dialog, QKeyEvent *event);

// Refuses the field: shows the message and puts the focus on the edit, text selected.
void Refuse(QLineEdit *edit, const QString &message);

} // namespace BatchDialogParts
