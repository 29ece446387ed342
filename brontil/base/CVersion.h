#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The fixed part of a version block, as the version reader hands it out.
struct VS_FIXEDFILEINFO
{
    quint32 dwSignature = 0;
    quint32 dwStrucVersion = 0;
    quint32 dwFileVersionMS = 0;
    quint32 dwFileVersionLS = 0;
    quint32 dwProductVersionMS = 0;
    quint32 dwProductVersionLS = 0;
    quint32 dwFileFlagsMask = 0;
    quint32 dwFileFlags = 0;
    quint32 dwFileOS = 0;
    quint32 dwFileType = 0;
    quint32 dwFileSubtype = 0;
    quint32 dwFileDateMS = 0;
    quint32 dwFileDateLS = 0;
};

// Reads the version block that our binaries carry in their ELF section ".hemra_version"
// (written at build time): a first line "HEMRAVER1", then "Key=Value" lines. FileVersion
// and ProductVersion ("a.b.c.d") fill the fixed information, Translation ("llll:cccc",
// language and code page in hex) the translation, and every line is a string value of
// the table named by the translation (00000000 without one). A file without the block
// leaves every number 0 and every value empty.
class CVersion
{
public:
    // Reads path at once; an empty path means the running program's own file.
    explicit CVersion(const QString &path = QString());
    virtual ~CVersion();
    CVersion(const CVersion &) = default;
    CVersion &operator=(const CVersion &) = default;

    bool GetVersionInfo(const QString &path);

    // "\" gives the fixed information, "\VarFileInfo\Translation" the translation (4
    // bytes), "\StringFileInfo\<llllcccc>\<name>" a value (UTF-8 with its terminator;
    // length counts the terminator). Without a block: *value nullptr, *length 0, false.
    bool QueryValue(const QString &subBlock, const void **value, quint32 *length) const;

    // The format (printf, with four unsigned numbers: major, minor, build, revision)
    // applied to the version: "Version: %d.%02d" gives "Version: 1.09" for 1.9.0.1.
    QString GetProductVersion(const char *format) const;
    QString GetFileVersion(const char *format) const;
    // The string value name of the translation's table; empty when there is none.
    QString GetValue(const QString &name) const;

    quint32 GetProductVersionMS() const { return m_fixed.dwProductVersionMS; }
    quint32 GetProductVersionLS() const { return m_fixed.dwProductVersionLS; }
    quint32 GetFileVersionMS() const { return m_fixed.dwFileVersionMS; }
    quint32 GetFileVersionLS() const { return m_fixed.dwFileVersionLS; }
    operator const VS_FIXEDFILEINFO &() const { return m_fixed; }
    const QString &path() const { return m_path; }
    // The running program's file.
    static QString ownExecutable();

private:
    bool parse();

    VS_FIXEDFILEINFO m_fixed;
    quint32 m_translation = 0;    // language in the low word, code page in the high word
    bool m_hasTranslation = false;
    QByteArray m_data;            // the block as read; null when none
    QString m_path;
    QHash<QString, QByteArray> m_values;   // by "\StringFileInfo\llllcccc\name", NUL-ended
};
