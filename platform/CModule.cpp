#include "platform/CModule.h"

#include "platform/ModuleFolder.h"

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const QString kFdPrefix = QStringLiteral("/proc/self/fd/");

// The descriptor numbers handed to dlopen as "/proc/self/fd/N". The loader finds a loaded
// object by the name it was asked for before it looks at the file, so a number that once
// named one file must never name another while that object may still be loaded.
struct LoadedName
{
    dev_t device;
    ino_t inode;
    QString path;
};
std::mutex g_namesMutex;            // guards g_names
std::map<int, LoadedName> g_names;

// A descriptor number for fd's file whose name cannot lead to another file; -1 on
// failure. Descriptors duplicated for it are added to spare.
int ReserveName(int fd, const QString &path, std::vector<int> &spare)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return -1;
    const std::lock_guard lock(g_namesMutex);
    int number = fd;
    for (auto it = g_names.find(number); it != g_names.end() && (it->second.device != info.st_dev || it->second.inode != info.st_ino);
         it = g_names.find(number)) {
        number = ::fcntl(fd, F_DUPFD_CLOEXEC, number + 1);
        if (number < 0)
            return -1;
        spare.push_back(number);
    }
    g_names[number] = LoadedName{info.st_dev, info.st_ino, QFileInfo(path).absoluteFilePath()};
    return number;
}

} // namespace

CModule::CModule(const QString &path)
{
    open(path);
}

CModule::~CModule()
{
    close();
}

CModule::CModule(CModule &&other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)),
      m_path(std::move(other.m_path)),
      m_error(std::move(other.m_error))
{
}

CModule &CModule::operator=(CModule &&other) noexcept
{
    if (this != &other) {
        close();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
    }
    return *this;
}

bool CModule::open(const QString &path, QString *error, bool keepMapped)
{
    close();
    m_path = path;
    m_error.clear();
    return load(QFile::encodeName(path), error, keepMapped);
}

bool CModule::openTrusted(const QString &path, QString *error, bool keepMapped)
{
    close();
    m_path = path;
    m_error.clear();
    QString why;
    const int fd = ModuleFolder::openTrusted(path, &why);
    if (fd < 0) {
        m_error = QStringLiteral("%1 is not loaded: %2").arg(path, why);
        if (error)
            *error = m_error;
        return false;
    }
    std::vector<int> spare;
    const int number = ReserveName(fd, path, spare);
    bool loaded = false;
    if (number < 0) {
        m_error = QStringLiteral("cannot load %1").arg(path);
        if (error)
            *error = m_error;
    } else {
        loaded = load(QFile::encodeName(kFdPrefix + QString::number(number)), error, keepMapped);
    }
    // The loader keeps its own mapping: the descriptors are done with.
    for (int extra : spare)
        ::close(extra);
    ::close(fd);
    return loaded;
}

bool CModule::load(const QByteArray &name, QString *error, bool keepMapped)
{
    m_handle = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL | (keepMapped ? RTLD_NODELETE : 0));
    if (!m_handle) {
        const char *why = dlerror();
        m_error = why ? QString::fromLocal8Bit(why) : QStringLiteral("cannot load %1").arg(m_path);
        // The loader names the descriptor; the operator knows the file.
        if (name.startsWith(kFdPrefix.toLatin1()))
            m_error = m_path + QStringLiteral(": ") + m_error;
        if (error)
            *error = m_error;
        return false;
    }
    return true;
}

QString CModule::fileLoadedAs(const QString &loaderName)
{
    if (!loaderName.startsWith(kFdPrefix))
        return QString();
    bool ok = false;
    const int number = loaderName.mid(kFdPrefix.size()).toInt(&ok);
    if (!ok)
        return QString();
    const std::lock_guard lock(g_namesMutex);
    const auto it = g_names.find(number);
    return it == g_names.end() ? QString() : it->second.path;
}

void CModule::close()
{
    if (m_handle) {
        dlclose(m_handle);
        m_handle = nullptr;
    }
}

void *CModule::symbol(const char *name) const
{
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

QString CModule::missingExport(const char *name) const
{
    return QStringLiteral("%1 lacks the export \"%2\"").arg(m_path, QString::fromLatin1(name));
}
