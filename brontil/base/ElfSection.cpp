/*
 * Finds a section by name and returns a copy of its bytes. read maps the file and passes the
 * mapping to find, which checks the ELF header, then the section header table, then the name
 * table, and only then compares names. Each step relies on bounds proved by the ones before, so
 * their order matters.
 */
#include "brontil/base/ElfSection.h"

#include <QFile>

namespace {

constexpr quint64 kHeaderSize = 64;
constexpr quint64 kSectionHeaderSize = 64;
constexpr quint32 kNoBits = 8;          // SHT_NOBITS: no bytes in the file
constexpr quint16 kExtendedIndex = 0xFFFF;

// Builds a little-endian number from its highest byte down. The caller must have checked that
// offset + width lies within bytes.
quint64 le(QByteArrayView bytes, quint64 offset, int width)
{
    quint64 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes[qsizetype(offset) + i]);
    return value;
}

struct Section
{
    quint32 name = 0;
    quint32 type = 0;
    quint64 offset = 0;
    quint64 size = 0;
    quint32 link = 0;
};

// True when [offset, offset + size) lies within a buffer of length total.
bool within(quint64 offset, quint64 size, quint64 total)
{
    // Subtracting instead of adding avoids an overflow: offset + size could wrap around 64 bits
    // and look small.
    return offset <= total && size <= total - offset;
}

} // namespace

namespace ElfSection {

QByteArray find(QByteArrayView image, QByteArrayView name)
{
    const quint64 total = quint64(image.size());
    if (total < kHeaderSize || image.first(4) != QByteArrayView("\x7f" "ELF", 4)
        || image[4] != 2 /* 64-bit */ || image[5] != 1 /* little-endian */)
        return {};

    const quint64 tableOffset = le(image, 0x28, 8);
    const quint64 entrySize = le(image, 0x3A, 2);
    quint64 count = le(image, 0x3C, 2);
    quint64 namesIndex = le(image, 0x3E, 2);
    // One whole entry must fit already here, since section(0) may be read before count is known.
    if (tableOffset == 0 || entrySize < kSectionHeaderSize || !within(tableOffset, entrySize, total))
        return {};

    auto section = [&](quint64 index) {
        const quint64 at = tableOffset + index * entrySize;
        Section s;
        s.name = quint32(le(image, at, 4));
        s.type = quint32(le(image, at + 4, 4));
        s.offset = le(image, at + 24, 8);
        s.size = le(image, at + 32, 8);
        s.link = quint32(le(image, at + 40, 4));
        return s;
    };
    // Files with very many sections keep the real counts in the first section header.
    if (count == 0)
        count = section(0).size;
    if (namesIndex == kExtendedIndex)
        namesIndex = section(0).link;
    // Dividing the room left avoids multiplying count, which could overflow: 640 bytes left with
    // 64-byte entries allow a count of 10.
    if (count == 0 || count > (total - tableOffset) / entrySize || namesIndex >= count)
        return {};

    const Section names = section(namesIndex);
    if (names.type == kNoBits || !within(names.offset, names.size, total))
        return {};
    const QByteArrayView nameTable = image.sliced(qsizetype(names.offset), qsizetype(names.size));

    for (quint64 i = 0; i < count; ++i) {
        const Section s = section(i);
        if (s.name >= quint64(nameTable.size()))
            continue;
        const QByteArrayView rest = nameTable.sliced(s.name);
        const qsizetype end = rest.indexOf('\0');
        if (end < 0 || rest.first(end) != name)
            continue;
        // The first section with the name decides; later ones of the same name are not tried.
        if (s.type == kNoBits || !within(s.offset, s.size, total))
            return {};
        return image.sliced(qsizetype(s.offset), qsizetype(s.size)).toByteArray();
    }
    return {};
}

QByteArray read(const QString &path, QByteArrayView name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return {};
    const uchar *mapped = file.map(0, file.size());
    if (!mapped)
        return {};
    // find returns a copy, so the mapping can be released before the result is used.
    QByteArray found = find(QByteArrayView(mapped, file.size()), name);
    file.unmap(const_cast<uchar *>(mapped));
    return found;
}

} // namespace ElfSection
