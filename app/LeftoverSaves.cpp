/*
 * Clears a folder of temporary files that interrupted saves left there. The name is tested first,
 * by its suffix and then by the file it would belong to, and the age last; a file that fails one
 * test stays.
 */
#include "app/LeftoverSaves.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>

Q_LOGGING_CATEGORY(lcLeftovers, "hemra.app.leftovers")

namespace {

constexpr qsizetype kSuffixLength = 6;

// Compares with ASCII ranges because QChar::isLetter would also take letters of other scripts.
bool IsDrawnSuffix(QStringView suffix)
{
    return suffix.size() == kSuffixLength && std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
               return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
           });
}

} // namespace

int RemoveLeftoverSaves(const QString &folder, const QStringList &saved, const QDateTime &before)
{
    // Compiled once, not for each file; the expressions are anchored, so a pattern must match the
    // whole name.
    std::vector<QRegularExpression> patterns;
    for (const QString &pattern : saved)
        patterns.emplace_back(QRegularExpression::wildcardToRegularExpression(pattern));
    const auto isSaved = [&](const QString &name) {
        return std::any_of(patterns.begin(), patterns.end(),
                           [&](const QRegularExpression &pattern) { return pattern.match(name).hasMatch(); });
    };
    int removed = 0;
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        // For "Data.ini.aBcDeF", 15 - 6 - 1 = 8, the last dot, and the base is "Data.ini". A value
        // below 1 means a name too short to have a base.
        const qsizetype dot = name.size() - kSuffixLength - 1;
        if (dot < 1 || name.at(dot) != u'.' || !IsDrawnSuffix(QStringView(name).mid(dot + 1)))
            continue;
        const QString base = name.left(dot);
        if (!isSaved(base) || !QFileInfo(dir.filePath(base)).isFile() || entry.lastModified() >= before)
            continue;
        if (QFile::remove(entry.absoluteFilePath())) {
            ++removed;
            qCInfo(lcLeftovers) << "removed" << entry.absoluteFilePath() << "left by a save that was cut short";
        } else {
            // A failure is logged but not counted, and the loop goes on.
            qCWarning(lcLeftovers) << "cannot remove" << entry.absoluteFilePath();
        }
    }
    return removed;
}
