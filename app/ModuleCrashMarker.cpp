#include "app/ModuleCrashMarker.h"

#include "platform/ModuleFolder.h"
#include "platform/SaveFileWhole.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>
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

// Follows the identity in a marker: when the process that wrote it began.
const QString kStartedPrefix = QStringLiteral("started ");

// When process pid began, in clock ticks after boot (field 22 of /proc/<pid>/stat): with
// its id it tells a process from a later one given the same id. Empty when unknown.
QString StartOf(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray line = file.readAll();
    // Field 2, the command name in parentheses, may hold blanks and parentheses itself.
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return QString();
    const QList<QByteArray> fields = line.mid(nameEnd + 1).simplified().split(' ');
    constexpr qsizetype kStartField = 22 - 3;   // the first after the name is field 3
    bool ok = false;
    if (fields.size() <= kStartField)
        return QString();
    fields[kStartField].toULongLong(&ok);
    return ok ? QString::fromLatin1(fields[kStartField]) : QString();
}

// Whether the process that wrote a marker (its lines) still runs. Its id must be taken,
// and where the marker says when its writer began, by a process that began then. A marker
// without that line (of an older version, or being written now) is its writer's while the
// id is taken, as is one whose process cannot be looked at.
bool WriterRuns(pid_t pid, const QStringList &lines)
{
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    const auto started = std::find_if(lines.begin(), lines.end(),
                                      [](const QString &line) { return line.startsWith(kStartedPrefix); });
    if (started == lines.end())
        return true;
    const QString now = StartOf(pid);
    return now.isEmpty() || now == started->mid(kStartedPrefix.size());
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
      m_skipped(programFolder + kSkippedName), m_started(StartOf(::getpid()))
{
}

QStringList ModuleCrashMarker::TakeLeftovers()
{
    QStringList names;
    const QFileInfoList markers = QDir(m_folder).entryInfoList({kMarkerName + QStringLiteral(".*")}, QDir::Files);
    for (const QFileInfo &marker : markers) {
        bool ok = false;
        const pid_t pid = pid_t(marker.suffix().toInt(&ok));
        if (!ok || pid <= 0)
            continue;
        const QStringList left = ReadLines(marker.absoluteFilePath());
        // Another instance loading its modules right now.
        if (pid != ::getpid() && WriterRuns(pid, left))
            continue;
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
    QString lines = Identity(path) + u'\n';
    if (!m_started.isEmpty())
        lines += kStartedPrefix + m_started + u'\n';
    QFile file(m_marker);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(lines.toUtf8()) < 0)
        qCWarning(lcModules) << "cannot write" << m_marker << file.errorString();
}

void ModuleCrashMarker::Leave()
{
    QFile::remove(m_marker);
}
