#include "platform/ModuleFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcModules, "hemra.modules")

namespace ModuleFolder {

namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

// Closes a descriptor when it goes (unless released).
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd &&other) noexcept : m_fd(other.release()) {}
    Fd &operator=(Fd &&other) noexcept
    {
        reset(other.release());
        return *this;
    }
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

bool Fail(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return false;
}

// Checks the open descriptor against the decision; the reason names where.
bool CheckOpen(int fd, const QString &where, bool wantFolder, Stand stand, QString *why, struct stat *seen = nullptr)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return Fail(why, QStringLiteral("%1 cannot be read").arg(where));
    if (S_ISDIR(info.st_mode) != wantFolder || (!wantFolder && !S_ISREG(info.st_mode)))
        return Fail(why, QStringLiteral("%1 is not a %2").arg(where, wantFolder ? QStringLiteral("folder") : QStringLiteral("file")));
    QString reason;
    if (!isTrustedStat(info, ::geteuid(), &reason, stand))
        return Fail(why, where + u' ' + reason);
    if (seen)
        *seen = info;
    return true;
}

// The folders walked so far, from "/" down, each open without following a link.
class Walk
{
public:
    bool start(QString *why)
    {
        Fd root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (root.get() < 0 || !CheckOpen(root.get(), QStringLiteral("/"), true, Stand::Above, why))
            return false;
        m_folders.clear();
        m_folders.push_back({std::move(root), QStringLiteral("/")});
        return true;
    }
    int folder() const { return m_folders.back().fd.get(); }
    const QString &path() const { return m_folders.back().path; }
    QString pathOf(const QByteArray &name) const
    {
        return (m_folders.size() == 1 ? QString() : path()) + u'/' + QFile::decodeName(name);
    }
    void up()
    {
        if (m_folders.size() > 1)
            m_folders.pop_back();
    }
    void toRoot() { m_folders.erase(m_folders.begin() + 1, m_folders.end()); }
    void down(Fd fd, const QString &path) { m_folders.push_back({std::move(fd), path}); }

private:
    struct Folder
    {
        Fd fd;
        QString path;
    };
    std::vector<Folder> m_folders;
};

// Walks path from "/" one component at a time, each opened relative to the folder above
// without following a link, so what is checked is what is opened. A link met on the way
// is read and its target walked in turn; the folder it lies in must be one no one else
// may write, as must the folder holding the last component of path (or, for a folder,
// the folder itself). Other folders above may be sticky ones others write to.
int OpenChecked(const QString &path, bool wantFolder, QString *why)
{
    std::deque<QByteArray> pending;
    for (const QString &part : QFileInfo(path).absoluteFilePath().split(u'/', Qt::SkipEmptyParts))
        pending.push_back(QFile::encodeName(part));
    Walk walk;
    if (!walk.start(why))
        return -1;
    bool lastNamed = false;
    int links = 0;
    while (!pending.empty()) {
        const QByteArray name = pending.front();
        pending.pop_front();
        // The last part of path as given: the folder it lies in holds the module.
        const bool holdsModule = pending.empty() && !lastNamed && !wantFolder;
        lastNamed = lastNamed || pending.empty();
        if (name == ".")
            continue;
        if (name == "..") {
            walk.up();
            continue;
        }
        const QString where = walk.pathOf(name);
        if (holdsModule && !CheckOpen(walk.folder(), walk.path(), true, Stand::Holding, why))
            return -1;
        Fd next(::openat(walk.folder(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (next.get() < 0 || ::fstat(next.get(), &info) != 0) {
            Fail(why, QStringLiteral("%1 cannot be opened (%2)").arg(where, QString::fromLocal8Bit(::strerror(errno))));
            return -1;
        }
        if (S_ISLNK(info.st_mode)) {
            struct stat holder {};
            QString reason;
            if (::fstat(walk.folder(), &holder) != 0 || !isTrustedStat(holder, ::geteuid(), &reason, Stand::Holding)) {
                Fail(why, QStringLiteral("%1 is a link in %2, which %3").arg(where, walk.path(), reason));
                return -1;
            }
            if (++links > kMaxLinks) {
                Fail(why, QStringLiteral("%1 leads through too many links").arg(where));
                return -1;
            }
            char target[PATH_MAX];
            const ssize_t length = ::readlinkat(next.get(), "", target, sizeof target);
            if (length <= 0 || length == ssize_t(sizeof target)) {
                Fail(why, QStringLiteral("%1 cannot be read").arg(where));
                return -1;
            }
            const QByteArray to(target, length);
            if (to.startsWith('/'))
                walk.toRoot();
            const QList<QByteArray> parts = to.split('/');
            for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
                if (!it->isEmpty())
                    pending.push_front(*it);
            }
            continue;
        }
        if (!pending.empty() || wantFolder) {
            if (!CheckOpen(next.get(), where, true, Stand::Above, why))
                return -1;
            walk.down(std::move(next), where);
            continue;
        }
        // The module file: opened for reading only once it is known to be a plain file,
        // and taken only while it is still the one looked at.
        if (!S_ISREG(info.st_mode)) {
            Fail(why, QStringLiteral("%1 is not a file").arg(where));
            return -1;
        }
        Fd file(::openat(walk.folder(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (file.get() < 0) {
            Fail(why, QStringLiteral("%1 cannot be opened (%2)").arg(where, QString::fromLocal8Bit(::strerror(errno))));
            return -1;
        }
        struct stat opened {};
        if (!CheckOpen(file.get(), where, false, Stand::Above, why, &opened))
            return -1;
        if (opened.st_dev != info.st_dev || opened.st_ino != info.st_ino) {
            Fail(why, QStringLiteral("%1 changed while it was being checked").arg(where));
            return -1;
        }
        return file.release();
    }
    // Ended on a folder: the one the module files are listed from.
    if (!wantFolder) {
        Fail(why, QStringLiteral("%1 is not a file").arg(walk.path()));
        return -1;
    }
    if (!CheckOpen(walk.folder(), walk.path(), true, Stand::Holding, why))
        return -1;
    return ::fcntl(walk.folder(), F_DUPFD_CLOEXEC, 0);
}

} // namespace

bool isTrustedStat(const struct stat &info, uid_t operatorId, QString *why, Stand stand)
{
    if (info.st_uid != operatorId && info.st_uid != 0)
        return Fail(why, QStringLiteral("belongs to another user (uid %1)").arg(info.st_uid));
    const bool othersWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    // Others cannot move or replace what is not theirs in a sticky folder, but they may
    // add to it: only a folder above the modules and links may be one.
    const bool stickyAbove = stand == Stand::Above && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX);
    if (othersWrite && !stickyAbove)
        return Fail(why, QStringLiteral("is writable by other users (mode %1)").arg(Mode(info.st_mode)));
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
