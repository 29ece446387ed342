#pragma once

#include <QString>

// Per-user protection of secrets kept in settings files: a secret box whose key lies in
// the user's settings folder, readable by the user alone (mode 0600), made on first use.
// A protected text carries a mark, so that a text stored plain is still read as it stands.

// The protected form of plain. False with error when the key cannot be made or read.
bool ProtectText(const QString &plain, QString &protectedText, QString &error);
// The plain text of a protected one; a text without the mark is returned unchanged.
// False with error when the key is missing or the text was not made with it.
bool UnprotectText(const QString &text, QString &plain, QString &error);
bool IsProtectedText(const QString &text);

// Connect strings ("KEY=value;..."): the value of PWD or Password protected, the rest as
// it stands; and back.
bool ProtectConnectString(const QString &connect, QString &result, QString &error);
bool UnprotectConnectString(const QString &connect, QString &result, QString &error);
// The connect string with its password shown as "******", for display.
QString MaskConnectString(const QString &connect);
// The connect string an operator edited from the masked form of stored: a password still
// masked stands for the stored one (protected or not), a typed one replaces it.
QString KeepMaskedPassword(const QString &edited, const QString &stored);
// The value of key (without case) in a connect string, braces removed; empty when absent.
QString ConnectStringValue(const QString &connect, const QString &key);
// A value as a connect string holds it: braced, '}' doubled, when it has ';' or braces.
QString BraceConnectValue(const QString &value);
