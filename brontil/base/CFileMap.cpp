/*
 * Keeps one open file descriptor and at most one shared mapping of that file. The constructor
 * opens the file and takes its present length but maps nothing; SetSize makes the mapping on
 * demand and replaces it when the file must grow. The destructor unmaps, closes and then removes
 * the file if asked.
 */
#include "brontil/base/CFileMap.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

[[noreturn]] void raise(int error, const QString &path)
{
    throw std::system_error(error, std::generic_category(), path.toStdString());
}

} // namespace

CFileMap::CFileMap(const QString &path, bool deleteOnClose)
    : m_deleteOnClose(deleteOnClose)
{
    if (path.isEmpty()) {
        // mkostemp replaces the X characters in place, so name must be a writable buffer and
        // m_path is read back from it afterwards.
        QByteArray name = QFile::encodeName(QDir::tempPath() + QLatin1String("/TMPXXXXXX"));
        m_fd = ::mkostemp(name.data(), O_CLOEXEC);
        m_path = QFile::decodeName(name);
    } else {
        m_path = path;
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    }
    if (m_fd < 0)
        raise(errno, m_path);
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) {
        // close may change errno, so the cause is kept first. The destructor does not run when a
        // constructor throws, hence the close here.
        const int error = errno;
        ::close(m_fd);
        raise(error, m_path);
    }
    m_size = std::size_t(info.st_size);
}

CFileMap::~CFileMap()
{
    CloseMap();
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_deleteOnClose)
        ::unlink(QFile::encodeName(m_path).constData());
}

void *CFileMap::SetSize(std::size_t size, int)
{
    if (size == 0) {
        CloseMap();
        m_size = 0;
        return nullptr;
    }
    if (m_view && size <= m_size)
        return m_view;
    // CloseMap takes m_size as the length to unmap, so it runs before m_size changes.
    CloseMap();
    if (::ftruncate(m_fd, off_t(size)) != 0)
        raise(errno, m_path);
    void *view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (view == MAP_FAILED)
        raise(errno, m_path);
    m_view = view;
    m_size = size;
    return m_view;
}

void CFileMap::CloseMap()
{
    if (m_view) {
        ::munmap(m_view, m_size);
        m_view = nullptr;
    }
}
