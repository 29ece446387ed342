/*
 * Reads and writes zip archives wholly in memory through libzip. open() keeps the bytes in m_bytes
 * and a read-only handle over them, which contains() and read() query; after a failed open the
 * handle is null and both find nothing. build() and rewrite() each open a separate writable
 * archive, and WriteInto fills it, closes it and reads the finished bytes back from its source.
 * The read-only handle is not involved in that, so rewrite() starts from the bytes as opened and
 * reading can go on afterwards.
 */
#include "plugins/kobrin/ZipPackage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <zip.h>

namespace {

QString ZipErrorText(zip_error_t *error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

struct ZipFileCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// Reads a buffer source whole, after libzip wrote an archive into it.
std::optional<QByteArray> SourceBytes(zip_source_t *source, QString *error)
{
    // A source has to be opened before it can be read, even though the archive over it has been
    // closed.
    if (zip_source_open(source) < 0) {
        *error = ZipErrorText(zip_source_error(source));
        return std::nullopt;
    }
    QByteArray bytes;
    char chunk[65536];
    zip_int64_t n;
    // The read gives 0 at the end and a negative number on failure, so n tells the two apart after
    // the loop.
    while ((n = zip_source_read(source, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, qsizetype(n));
    if (n < 0)
        *error = ZipErrorText(zip_source_error(source));
    zip_source_close(source);
    if (n < 0)
        return std::nullopt;
    return bytes;
}

// Opens an archive over bytes in a buffer source that stays readable after zip_close.
zip_t *OpenOver(const QByteArray &bytes, int flags, zip_source_t **kept, QString *error)
{
    zip_error_t zerror;
    zip_error_init(&zerror);
    // A source that libzip writes into frees the buffer it started from: it gets a copy
    // of its own, from malloc as libzip frees it.
    const void *data = bytes.isEmpty() ? nullptr : bytes.constData();
    void *copy = nullptr;
    // Only a writable open passes kept. The read-only one borrows the buffer of bytes, which must
    // therefore outlive the archive; open() passes the member m_bytes for that reason.
    if (kept && !bytes.isEmpty()) {
        copy = std::malloc(size_t(bytes.size()));
        if (!copy) {
            *error = QStringLiteral("内存不足.");
            return nullptr;
        }
        std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
        data = copy;
    }
    // The third argument, 1 for a copy, hands the buffer to libzip, which frees it along with the
    // source. If no source is made, the buffer is still ours and is freed below.
    zip_source_t *source = zip_source_buffer_create(data, zip_uint64_t(bytes.size()), copy ? 1 : 0, &zerror);
    if (!source) {
        std::free(copy);
        *error = ZipErrorText(&zerror);
        zip_error_fini(&zerror);
        return nullptr;
    }
    zip_t *zip = zip_open_from_source(source, flags, &zerror);
    if (!zip) {
        *error = ZipErrorText(&zerror);
        zip_error_fini(&zerror);
        // The archive takes over the source only when the open succeeds, so here it must be
        // released by hand.
        zip_source_free(source);
        return nullptr;
    }
    zip_error_fini(&zerror);
    if (kept) {
        // Takes a second reference, because closing or discarding the archive drops its own. The
        // caller has to give this one back with zip_source_free.
        zip_source_keep(source);
        *kept = source;
    }
    return zip;
}

// Puts the entries into an archive opened for writing, then closes it into its source.
std::optional<QByteArray> WriteInto(zip_t *zip, zip_source_t *source, const std::map<QString, QByteArray> &entries,
                                    const std::vector<QString> &order, QString *error)
{
    bool ok = true;
    for (const QString &name : order) {
        const QByteArray &data = entries.at(name);
        // The 0 means the data is borrowed, not copied. libzip reads it only in zip_close, so
        // entries must stay unchanged until then; the reference into the map ensures that no
        // temporary is used.
        zip_source_t *entry = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        if (!entry) {
            ok = false;
            break;
        }
        const QByteArray utf8 = name.toUtf8();
        // The search ignores case, so the name "XL/Workbook.xml" replaces a stored
        // "xl/workbook.xml", which keeps its stored spelling, instead of adding a second entry
        // beside it.
        const zip_int64_t index = zip_name_locate(zip, utf8.constData(), ZIP_FL_NOCASE);
        const bool done = index >= 0 ? zip_file_replace(zip, zip_uint64_t(index), entry, 0) == 0
                                     : zip_file_add(zip, utf8.constData(), entry, ZIP_FL_ENC_UTF_8) >= 0;
        if (!done) {
            // An entry source belongs to the archive once it is added; after a failed call it is
            // still ours.
            zip_source_free(entry);
            ok = false;
            break;
        }
    }
    // A failed zip_close leaves the archive allocated, so both kinds of failure end in a discard.
    // The message is fetched first, since it lives in the archive.
    if (!ok || zip_close(zip) < 0) {
        *error = QString::fromLocal8Bit(zip_strerror(zip));
        zip_discard(zip);
        zip_source_free(source);
        return std::nullopt;
    }
    // The source holds the finished archive only after zip_close has succeeded.
    std::optional<QByteArray> bytes = SourceBytes(source, error);
    zip_source_free(source);
    return bytes;
}

} // namespace

ZipPackage::ZipPackage() = default;

ZipPackage::~ZipPackage()
{
    // The handle is read-only, so there is nothing to write and it is discarded instead of closed.
    if (m_zip)
        zip_discard(m_zip);
}

bool ZipPackage::open(const QByteArray &bytes)
{
    // The old handle reads from the buffer of m_bytes, so it must go before that is replaced.
    if (m_zip)
        zip_discard(m_zip);
    m_bytes = bytes;
    m_zip = OpenOver(m_bytes, ZIP_RDONLY | ZIP_CHECKCONS, nullptr, &m_error);
    return m_zip != nullptr;
}

std::optional<QByteArray> ZipPackage::build(const std::map<QString, QByteArray> &entries, QString *error)
{
    zip_source_t *source = nullptr;
    zip_t *zip = OpenOver(QByteArray(), ZIP_CREATE | ZIP_TRUNCATE, &source, error);
    if (!zip)
        return std::nullopt;
    std::vector<QString> order;
    for (const auto &entry : entries)
        order.push_back(entry.first);
    // The content types first, where readers that stream a package look for them.
    std::stable_partition(order.begin(), order.end(),
                          [](const QString &name) { return name == QStringLiteral("[Content_Types].xml"); });
    return WriteInto(zip, source, entries, order, error);
}

bool ZipPackage::contains(const QString &name) const
{
    return m_zip && zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

std::optional<QByteArray> ZipPackage::read(const QString &name, qint64 limit)
{
    // Without an open archive the index is -1, and the entry is reported as missing.
    const zip_int64_t index = m_zip ? zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE) : -1;
    if (index < 0) {
        m_error = QStringLiteral("缺少 %1").arg(name);
        return std::nullopt;
    }
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(m_zip, zip_uint64_t(index), 0));
    if (!file) {
        m_error = QString::fromLocal8Bit(zip_strerror(m_zip));
        return std::nullopt;
    }
    QByteArray bytes;
    char chunk[65536];
    zip_int64_t n;
    while ((n = zip_fread(file.get(), chunk, sizeof chunk)) > 0) {
        // Counts the bytes really unpacked, not a size stated in the archive, and does so before
        // appending, so the result cannot grow past the limit. An entry of exactly limit bytes
        // passes.
        if (bytes.size() + n > limit) {
            m_error = QStringLiteral("%1 过大").arg(name);
            return std::nullopt;
        }
        bytes.append(chunk, qsizetype(n));
    }
    if (n < 0) {
        m_error = QString::fromLocal8Bit(zip_file_strerror(file.get()));
        return std::nullopt;
    }
    return bytes;
}

std::optional<QByteArray> ZipPackage::rewrite(const std::map<QString, QByteArray> &entries)
{
    zip_source_t *source = nullptr;
    // Works on a private copy of m_bytes, with neither the create nor the truncate flag, so the
    // existing entries are carried over.
    zip_t *zip = OpenOver(m_bytes, 0, &source, &m_error);
    if (!zip)
        return std::nullopt;
    std::vector<QString> order;
    for (const auto &entry : entries)
        order.push_back(entry.first);
    return WriteInto(zip, source, entries, order, &m_error);
}
