#pragma once

#include <QString>

// The passwords of the built-in operators "system" and "debugger" live in "Setting.INI"
// of the program folder (section 配置, SystemPassword and DebuggerPassword) as argon2id
// hash strings; this sets one. The file is replaced in one step, other lines kept.
// false with *error for another user name, an empty password, a failed hash or a file
// that cannot be written.
bool SetBuiltInPassword(const QString &programFolder, const QString &user, const QString &password,
                        QString *error);
// Whether the name is one of the built-in operators, in any case.
bool IsBuiltInUser(const QString &user);
// Writes a hash made already (CUser::HashPassword) for a built-in operator; the same
// checks and the same one-step replacement as SetBuiltInPassword, an empty password's
// hash allowed.
bool SetBuiltInPasswordHash(const QString &programFolder, const QString &user, const QString &hash,
                            QString *error);
