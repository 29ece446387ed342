#include "app/BuiltInPassword.h"

#include "model/AppSettings.h"
#include "model/CUser.h"
#include "platform/CIniFile.h"

bool SetBuiltInPassword(const QString &programFolder, const QString &user, const QString &password,
                        QString *error)
{
    auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    QString key;
    if (user == QLatin1String("system"))
        key = AppSettings::kIniSystemPassword;
    else if (user == QLatin1String("debugger"))
        key = AppSettings::kIniDebuggerPassword;
    else
        return fail(QStringLiteral("unknown built-in user \"%1\": system or debugger").arg(user));
    if (password.isEmpty())
        return fail(QStringLiteral("the password is empty"));
    const QString hash = CUser::HashPassword(password);
    if (!CUser::IsPasswordHash(hash))
        return fail(QStringLiteral("the password could not be hashed"));
    const CIniFile ini(programFolder + AppSettings::kIniFile);
    return ini.writeString(AppSettings::kIniSection, key, hash, error);
}
