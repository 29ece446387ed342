/*
 * Maps a built-in operator's name to its INI key and stores a hash there. SetBuiltInPassword
 * checks the plain password, hashes it and goes through SetBuiltInPasswordHash, so both entries
 * share the key choice, the hash check and the write.
 */
#include "app/BuiltInPassword.h"

#include "model/AppSettings.h"
#include "model/CUser.h"
#include "platform/CIniFile.h"

namespace {

// Returns false so that callers can report and leave in one statement; error may be null when the
// text is not wanted.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

bool IsBuiltInUser(const QString &user)
{
    return user.compare(QLatin1String("system"), Qt::CaseInsensitive) == 0
           || user.compare(QLatin1String("debugger"), Qt::CaseInsensitive) == 0;
}

bool SetBuiltInPasswordHash(const QString &programFolder, const QString &user, const QString &hash,
                            QString *error)
{
    QString key;
    if (user.compare(QLatin1String("system"), Qt::CaseInsensitive) == 0)
        key = AppSettings::kIniSystemPassword;
    else if (user.compare(QLatin1String("debugger"), Qt::CaseInsensitive) == 0)
        key = AppSettings::kIniDebuggerPassword;
    else
        return fail(error, QStringLiteral("没有内置用户 \"%1\": 只有 system 和 debugger").arg(user));
    // Text that is not in hash form, such as a plain password passed by mistake, stops here before
    // the file is touched.
    if (!CUser::IsPasswordHash(hash))
        return fail(error, QStringLiteral("无法计算新密码"));
    // The two parts are joined as they are; no separator is added here.
    const CIniFile ini(programFolder + AppSettings::kIniFile);
    return ini.writeString(AppSettings::kIniSection, key, hash, error);
}

bool SetBuiltInPassword(const QString &programFolder, const QString &user, const QString &password,
                        QString *error)
{
    if (!IsBuiltInUser(user))
        return fail(error, QStringLiteral("没有内置用户 \"%1\": 只有 system 和 debugger").arg(user));
    // This has to be tested on the plain text, because the hash of an empty password is accepted
    // further down.
    if (password.isEmpty())
        return fail(error, QStringLiteral("密码不能为空"));
    return SetBuiltInPasswordHash(programFolder, user, CUser::HashPassword(password), error);
}
