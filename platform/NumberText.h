#pragma once

#include <QString>

// Numbers in settings, files, database text and normal-range texts are always written
// and read in the C locale, whatever the user's locale is.
namespace NumberText {

// printf-style formatting of one value ("%g", "%.2f", "%d", ...), in the C locale.
QString format(const char *printfFormat, double value);
QString format(const char *printfFormat, int value);

// The decimal number at the start of the text, after blanks: a sign, digits with or without
// a fraction, an exponent; what "%f" reads. Nothing of hexadecimal, "nan" or "inf" ("0x10"
// is 0, "nan" none). *end (when given) receives the number of characters read, 0 when the
// text starts with no number (the result is then 0). A number beyond a double is infinite.
double parsePrefix(const QString &text, int *end = nullptr);
// The integer at the start of the text, after blanks, as "%d" reads it ("12abc" is 12);
// ok false (and 0) when the text starts with none or it does not fit an int.
int leadingInt(const QString &text, bool *ok = nullptr);

// Whole-text parse in the C locale: leading and trailing blanks are allowed, anything
// else makes ok false and the result 0. The number is decimal, as parsePrefix reads it.
double toDouble(const QString &text, bool *ok = nullptr);
int toInt(const QString &text, bool *ok = nullptr);

} // namespace NumberText
