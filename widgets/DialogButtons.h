#pragma once

class QDialog;
class QDialogButtonBox;

// The "确定" and "取消" buttons of a dialog, wired to its accept() and reject() (the
// dialog's own overrides run).
QDialogButtonBox *MakeOkCancelButtons(QDialog *dialog);

class QPushButton;
class QString;
class QWidget;

// The object name of a control with a numbered id ("IDC_1021"), so tests find it.
QString ControlName(int id);
// A push button named after its control id that is never the dialog's default.
QPushButton *MakeControlButton(QWidget *parent, const QString &text, int id);
