/*
 * Loads a text block from an ELF section and serves it through queries shaped like the Windows
 * version API. GetVersionInfo resets the state, reads the section, checks its first line and lets
 * parse fill the fixed numbers, the translation and the value table. QueryValue hands out pointers
 * into these members, so they must not be used after the next GetVersionInfo or the end of the
 * object. GetValue and the format methods build on the same state.
 */
#include "brontil/base/CVersion.h"

#include "brontil/base/ElfSection.h"

#include <QFile>
#include <QList>

namespace {

const QByteArray kMagic = QByteArrayLiteral("HEMRAVER1");
constexpr quint32 kFixedSignature = 0xFEEF04BD;
constexpr quint32 kFixedStructVersion = 0x00010000;

// "a.b.c.d" into the two DWORDs of a version; false unless four numbers up to 65535.
bool parseVersion(const QByteArray &text, quint32 *ms, quint32 *ls)
{
    const QList<QByteArray> parts = text.trimmed().split('.');
    if (parts.size() != 4)
        return false;
    quint32 n[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const uint value = parts[i].toUInt(&ok);
        if (!ok || value > 0xFFFF)
            return false;
        n[i] = value;
    }
    *ms = (n[0] << 16) | n[1];
    *ls = (n[2] << 16) | n[3];
    return true;
}

QString formatVersion(const char *format, quint32 ms, quint32 ls)
{
    return QString::asprintf(format, ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
}

// The language comes first in the key although it sits in the low word: 0x04B00409 gives
// "\StringFileInfo\040904b0\".
QString tableKey(quint32 translation)
{
    return QString::asprintf("\\StringFileInfo\\%04x%04x\\", translation & 0xFFFF, translation >> 16);
}

} // namespace

CVersion::CVersion(const QString &path)
{
    GetVersionInfo(path);
}

CVersion::~CVersion() = default;

QString CVersion::ownExecutable()
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

bool CVersion::GetVersionInfo(const QString &path)
{
    m_path = path.isEmpty() ? ownExecutable() : path;
    m_data.clear();
    m_values.clear();
    m_fixed = VS_FIXEDFILEINFO();
    m_translation = 0;
    m_hasTranslation = false;

    const QByteArray section = ElfSection::read(m_path, ".hemra_version");
    // The block ends at the first NUL, so padding behind it does not become part of the last
    // value.
    const qsizetype end = section.indexOf('\0');
    m_data = end < 0 ? section : section.left(end);
    if (!m_data.startsWith(kMagic + '\n')) {
        m_data.clear();
        return false;
    }
    return parse();
}

// Returns true only when at least one of the two versions could be read. Without one the signature
// stays 0 and QueryValue refuses the fixed block, while the string values can still be queried.
bool CVersion::parse()
{
    bool haveFixed = false;
    // The entries are collected first because their table name depends on Translation, which may
    // stand on a later line.
    QList<std::pair<QByteArray, QByteArray>> entries;
    const QList<QByteArray> lines = m_data.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype eq = lines[i].indexOf('=');
        // Skips lines without "=" and lines with an empty key.
        if (eq <= 0)
            continue;
        const QByteArray key = lines[i].left(eq);
        const QByteArray value = lines[i].mid(eq + 1);
        entries.append({key, value});
        if (key == "FileVersion") {
            haveFixed |= parseVersion(value, &m_fixed.dwFileVersionMS, &m_fixed.dwFileVersionLS);
        } else if (key == "ProductVersion") {
            haveFixed |= parseVersion(value, &m_fixed.dwProductVersionMS, &m_fixed.dwProductVersionLS);
        } else if (key == "Translation") {
            const QList<QByteArray> parts = value.split(':');
            bool okLanguage = false;
            bool okCodePage = false;
            const uint language = parts.value(0).toUInt(&okLanguage, 16);
            const uint codePage = parts.value(1).toUInt(&okCodePage, 16);
            if (parts.size() == 2 && okLanguage && okCodePage && language <= 0xFFFF && codePage <= 0xFFFF) {
                m_translation = (codePage << 16) | language;
                m_hasTranslation = true;
            }
        }
    }
    const QString table = tableKey(m_translation);
    // The extra NUL is counted in the length that QueryValue reports and lets GetValue read the
    // data without a length. A key given twice keeps its last value.
    for (const auto &[key, value] : entries)
        m_values.insert(table + QString::fromUtf8(key), value + '\0');
    if (!haveFixed)
        return false;
    m_fixed.dwSignature = kFixedSignature;
    m_fixed.dwStrucVersion = kFixedStructVersion;
    return true;
}

bool CVersion::QueryValue(const QString &subBlock, const void **value, quint32 *length) const
{
    *value = nullptr;
    *length = 0;
    // m_data is null when no block was accepted, as GetVersionInfo clears it on a wrong first
    // line.
    if (m_data.isNull())
        return false;
    if (subBlock == QLatin1String("\\")) {
        if (m_fixed.dwSignature != kFixedSignature)
            return false;
        *value = &m_fixed;
        *length = sizeof(VS_FIXEDFILEINFO);
        return true;
    }
    if (subBlock.compare(QLatin1String("\\VarFileInfo\\Translation"), Qt::CaseInsensitive) == 0) {
        if (!m_hasTranslation)
            return false;
        *value = &m_translation;
        *length = sizeof(m_translation);
        return true;
    }
    // Table ids are hex digits: match them without regard to case, as the system does.
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        if (it.key().compare(subBlock, Qt::CaseInsensitive) == 0) {
            *value = it.value().constData();
            *length = quint32(it.value().size());
            return true;
        }
    }
    return false;
}

QString CVersion::GetProductVersion(const char *format) const
{
    return formatVersion(format, m_fixed.dwProductVersionMS, m_fixed.dwProductVersionLS);
}

QString CVersion::GetFileVersion(const char *format) const
{
    return formatVersion(format, m_fixed.dwFileVersionMS, m_fixed.dwFileVersionLS);
}

QString CVersion::GetValue(const QString &name) const
{
    const void *value = nullptr;
    quint32 length = 0;
    if (!QueryValue(tableKey(m_translation) + name, &value, &length))
        return QString();
    return QString::fromUtf8(static_cast<const char *>(value));
}
