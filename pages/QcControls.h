#pragma once

#include <QDate>
#include <QString>

class QLineEdit;

// Helpers the quality-control dialogs and views share.
namespace QcControls {

// The whole days of a date as an OLE date (day 0 is 1899-12-30), and back.
qint32 DayOf(QDate date);
QDate DateOf(qint32 day);

// The float of an edit as a dialog's data exchange reads it: refused text shows the
// standard "not a number" message and selects the edit; false then.
bool ReadFloatEdit(QLineEdit *edit, float *value);

// The pane's strict number reader: at most 31 characters, leading blanks and tabs
// skipped, a decimal number, then nothing but blanks and tabs. A text that reads as 0
// without starting with "0" ("-0", "+0", "abc") is refused, and so is a value that is
// not finite.
bool ParseStrictNumber(const QString &text, double *value);
// The same on an edit; refused text shows "请输入一个数!" and selects the edit.
bool ReadStrictEdit(QLineEdit *edit, float *value);

// A number as the pane writes it into an edit ("%.6g").
QString FormatNumber(double value);

// Rounds to the given number of decimals as the control dialogs store values: the value
// times 10^decimals plus 0.5, truncated, divided back.
double RoundDecimals(double value, int decimals);

} // namespace QcControls
