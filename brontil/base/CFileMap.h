#pragma once

#include <QString>
#include <cstddef>

// A file mapped into memory for reading and writing. Without a path a new temporary file
// (unique name, mode 0600) is made in the temporary folder; with a path the file is
// opened, or created when missing. A delete-on-close file is removed when the object goes.
// Failures raise std::system_error naming the path. Not copyable: the file and the
// mapping are released exactly once.
class CFileMap
{
public:
    explicit CFileMap(const QString &path = QString(), bool deleteOnClose = true);
    virtual ~CFileMap();
    CFileMap(const CFileMap &) = delete;
    CFileMap &operator=(const CFileMap &) = delete;

    // Size 0 unmaps (result nullptr). A size not above the mapped size with a view in
    // place returns the view unchanged; otherwise the file's end is set to size and the
    // whole file mapped read-write.
    void *SetSize(std::size_t size, int unused = 0);
    void *GetBuffer() const { return m_view; }
    std::size_t size() const { return m_size; }
    const QString &path() const { return m_path; }
    void CloseMap();

private:
    int m_fd = -1;
    void *m_view = nullptr;
    std::size_t m_size = 0;
    bool m_deleteOnClose = true;
    QString m_path;
};
