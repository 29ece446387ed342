#include "platform/ModuleFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

Q_LOGGING_CATEGORY(lcModules, "hemra.modules")

namespace ModuleFolder {

namespace {

// Closes a descriptor when it goes (unless released).
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

QString Mode(mode_t mode)
{
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

// Checks the open descriptor against the decision; the reason names where.
bool CheckOpen(int fd, const QString &where, bool wantFolder, QString *why)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        if (why)
            *why = QStringLiteral("%1 cannot be read").arg(where);
        return false;
    }
    if (S_ISDIR(info.st_mode) != wantFolder || (!wantFolder && !S_ISREG(info.st_mode))) {
        if (why)
            *why = QStringLiteral("%1 is not a %2").arg(where, wantFolder ? QStringLiteral("folder") : QStringLiteral("file"));
        return false;
    }
    QString reason;
    if (!isTrustedStat(info, ::geteuid(), &reason)) {
        if (why)
            *why = where + u' ' + reason;
        return false;
    }
    return true;
}

// Walks from "/" down the resolved path, each step opened relative to the folder above
// without following a link, and checks each open folder and the last component.
int OpenChecked(const QString &path, bool folder, QString *why)
{
    // Links are resolved once here; while walking, a component that has become a link
    // makes the open fail instead of leading elsewhere.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty()) {
        if (why)
            *why = QStringLiteral("cannot be read");
        return -1;
    }
    Fd current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (current.get() < 0 || !CheckOpen(current.get(), QStringLiteral("/"), true, why))
        return -1;
    const QStringList parts = resolved.split(u'/', Qt::SkipEmptyParts);
    QString walked;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        walked += u'/' + parts[i];
        const bool last = i == parts.size() - 1;
        const bool wantFolder = !last || folder;
        const int flags = O_NOFOLLOW | O_CLOEXEC | (wantFolder ? O_PATH | O_DIRECTORY : O_RDONLY | O_NONBLOCK);
        Fd next(::openat(current.get(), QFile::encodeName(parts[i]).constData(), flags));
        if (next.get() < 0) {
            if (why)
                *why = QStringLiteral("%1 cannot be opened (%2)").arg(walked, QString::fromLocal8Bit(::strerror(errno)));
            return -1;
        }
        if (!CheckOpen(next.get(), walked, wantFolder, why))
            return -1;
        current.reset(next.release());
    }
    return current.release();
}

} // namespace

bool isTrustedStat(const struct stat &info, uid_t operatorId, QString *why)
{
    if (info.st_uid != operatorId && info.st_uid != 0) {
        if (why)
            *why = QStringLiteral("belongs to another user (uid %1)").arg(info.st_uid);
        return false;
    }
    const bool othersWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    const bool sticky = S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX);
    if (othersWrite && !sticky) {
        if (why)
            *why = QStringLiteral("is writable by other users (mode %1)").arg(Mode(info.st_mode));
        return false;
    }
    return true;
}

int openTrusted(const QString &path, QString *why)
{
    return OpenChecked(path, false, why);
}

bool isTrusted(const QString &path, QString *why)
{
    Fd fd(OpenChecked(path, QFileInfo(path).isDir(), why));
    return fd.get() >= 0;
}

QStringList scan(const QString &folder, QStringList *refused)
{
    QStringList found;
    QDir dir(folder);
    if (!dir.exists())
        return found;
    QString why;
    if (!isTrusted(dir.absolutePath(), &why)) {
        qCWarning(lcModules) << "skipping module folder" << dir.absolutePath() << why;
        if (refused)
            *refused << dir.absolutePath() + QStringLiteral(": ") + why;
        return found;
    }
    const QStringList names = dir.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QString path = dir.absoluteFilePath(name);
        if (!isTrusted(path, &why)) {
            qCWarning(lcModules) << "skipping module" << path << why;
            if (refused)
                *refused << path + QStringLiteral(": ") + why;
            continue;
        }
        found << path;
    }
    return found;
}

} // namespace ModuleFolder
