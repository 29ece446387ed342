#pragma once

class QDialog;
class QDialogButtonBox;

// The "确定" and "取消" buttons of a dialog, wired to its accept() and reject() (the
// dialog's own overrides run).
QDialogButtonBox *MakeOkCancelButtons(QDialog *dialog);
