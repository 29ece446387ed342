#pragma once

#include <QString>

// Numbers in settings, files, database text and normal-range texts are always written
// and read in the C locale, whatever the user's locale is.
namespace NumberText {

// printf-style formatting of one value ("%g", "%.2f", "%d", ...), in the C locale.
QString format(const char *printfFormat, double value);
QString format(const char *printfFormat, int value);

// strtod in the C locale: parses the longest valid prefix; *end (when given) receives
// the number of characters consumed (0 when none).
double parsePrefix(const QString &text, int *end = nullptr);

// Whole-text parse in the C locale: leading and trailing blanks are allowed, anything
// else makes ok false and the result 0.
double toDouble(const QString &text, bool *ok = nullptr);
int toInt(const QString &text, bool *ok = nullptr);

} // namespace NumberText
