#include "platform/ModuleFolder.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcModules, "hemra.modules")

namespace ModuleFolder {

bool isTrusted(const QString &path, QString *why)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        if (why)
            *why = QStringLiteral("cannot be read");
        return false;
    }
    if (info.st_mode & (S_IWGRP | S_IWOTH)) {
        if (why)
            *why = QStringLiteral("is writable by other users (mode %1)")
                       .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
        return false;
    }
    return true;
}

QStringList scan(const QString &folder)
{
    QStringList found;
    QDir dir(folder);
    if (!dir.exists())
        return found;
    QString why;
    if (!isTrusted(dir.absolutePath(), &why)) {
        qCWarning(lcModules) << "skipping module folder" << dir.absolutePath() << why;
        return found;
    }
    const QStringList names = dir.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QString path = dir.absoluteFilePath(name);
        if (!isTrusted(path, &why)) {
            qCWarning(lcModules) << "skipping module" << path << why;
            continue;
        }
        found << path;
    }
    return found;
}

} // namespace ModuleFolder
