#include "app/ModuleCrashMarker.h"

#include "platform/ModuleFolder.h"
#include "platform/SaveFileWhole.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <csignal>
#include <unistd.h>

const QString ModuleCrashMarker::kMarkerName = QStringLiteral("ModuleLoading");
const QString ModuleCrashMarker::kSkippedName = QStringLiteral("ModulesSkipped");

namespace {

// "<size> <modification time, ms> <path>": what identifies one version of a module file.
QString Identity(const QString &path)
{
    const QFileInfo info(path);
    const QString file = info.absoluteFilePath();
    if (!info.exists())
        return QString();
    return QStringLiteral("%1 %2 %3").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch()).arg(file);
}

QString PathOf(const QString &identity)
{
    return identity.section(u' ', 2);
}

QStringList ReadLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

void WriteLines(const QString &path, const QStringList &lines)
{
    QString error;
    if (lines.isEmpty())
        QFile::remove(path);
    else if (!SaveFileWhole(path, (lines.join(u'\n') + u'\n').toUtf8(), &error))
        qCWarning(lcModules) << "cannot keep the skipped modules in" << path << error;
}

} // namespace

ModuleCrashMarker::ModuleCrashMarker(const QString &programFolder)
    : m_folder(programFolder), m_marker(programFolder + kMarkerName + u'.' + QString::number(::getpid())),
      m_skipped(programFolder + kSkippedName)
{
}

QStringList ModuleCrashMarker::TakeLeftovers()
{
    QStringList names;
    const QFileInfoList markers = QDir(m_folder).entryInfoList({kMarkerName + QStringLiteral(".*")}, QDir::Files);
    for (const QFileInfo &marker : markers) {
        bool ok = false;
        const pid_t pid = pid_t(marker.suffix().toInt(&ok));
        // Another instance loading its modules right now.
        if (!ok || (pid != ::getpid() && ::kill(pid, 0) == 0))
            continue;
        const QStringList left = ReadLines(marker.absoluteFilePath());
        QFile::remove(marker.absoluteFilePath());
        if (left.isEmpty() || PathOf(left.first()).isEmpty())
            continue;
        const QString identity = left.first();
        QStringList skipped = ReadLines(m_skipped);
        // One line a module: the version that crashed last.
        skipped.erase(std::remove_if(skipped.begin(), skipped.end(),
                                     [&](const QString &line) { return PathOf(line) == PathOf(identity); }),
                      skipped.end());
        skipped << identity;
        WriteLines(m_skipped, skipped);
        qCWarning(lcModules) << "a run ended while" << PathOf(identity) << "was being loaded: skipped";
        names << QFileInfo(PathOf(identity)).fileName();
    }
    return names;
}

bool ModuleCrashMarker::IsSkipped(const QString &path)
{
    const QString file = QFileInfo(path).absoluteFilePath();
    QStringList skipped = ReadLines(m_skipped);
    const auto it = std::find_if(skipped.begin(), skipped.end(), [&](const QString &line) { return PathOf(line) == file; });
    if (it == skipped.end())
        return false;
    if (*it == Identity(path)) {
        qCWarning(lcModules) << "skipping module" << file << "which ended an earlier run";
        return true;
    }
    // Replaced or changed since: worth another try.
    skipped.erase(it);
    WriteLines(m_skipped, skipped);
    return false;
}

void ModuleCrashMarker::Enter(const QString &path)
{
    QFile file(m_marker);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(Identity(path).toUtf8() + '\n') < 0)
        qCWarning(lcModules) << "cannot write" << m_marker << file.errorString();
}

void ModuleCrashMarker::Leave()
{
    QFile::remove(m_marker);
}
