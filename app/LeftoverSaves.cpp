#include "app/LeftoverSaves.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLeftovers, "hemra.app.leftovers")

namespace {

bool IsDrawnSuffix(QStringView suffix)
{
    if (suffix.size() != 6)
        return false;
    int upper = 0;
    for (const QChar c : suffix) {
        if (c.unicode() > 127 || !c.isLetter())
            return false;
        upper += c.isUpper() ? 1 : 0;
    }
    const bool capitalised = upper == 1 && suffix.front().isUpper();
    return upper != 0 && upper != 6 && !capitalised;
}

} // namespace

int RemoveLeftoverSaves(const QString &folder, const QDateTime &before)
{
    int removed = 0;
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        const qsizetype dot = name.size() - 7;
        if (dot < 1 || name.at(dot) != u'.' || !IsDrawnSuffix(QStringView(name).mid(dot + 1)))
            continue;
        const QFileInfo saved(dir.filePath(name.left(dot)));
        if (!saved.isFile() || entry.lastModified() >= before)
            continue;
        if (QFile::remove(entry.absoluteFilePath())) {
            ++removed;
            qCInfo(lcLeftovers) << "removed" << entry.absoluteFilePath() << "left by a save that was cut short";
        } else {
            qCWarning(lcLeftovers) << "cannot remove" << entry.absoluteFilePath();
        }
    }
    return removed;
}
