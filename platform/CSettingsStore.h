#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The profile functions of one application over an INI file:
// $XDG_CONFIG_HOME/Tovra/<application>.ini (~/.config when XDG_CONFIG_HOME is unset).
// The workstation, every driver module, every plug-in and the import tool each use
// their own application name; a module may also open the workstation's store to read
// its values.
//
// The file's path is worked out from the environment at every call, so a store object is
// cheap and may be kept for the whole run. Section and value names may hold any text,
// "/" and "\" included; they are stored escaped and come back as given. Integers and
// texts are kept as text, binary values as bytes. Every write reaches the disk before it
// returns. Safe to use from any thread.
class CSettingsStore
{
public:
    // The workstation's own application name.
    static const QString kWorkstation;
    static const QString kOrganization;   // "Tovra"

    explicit CSettingsStore(const QString &application);

    const QString &application() const { return m_application; }
    // Where the INI file of this application lies now.
    QString filePath() const;
    static QString filePathOf(const QString &application);
    // The folder of every application's file, with a trailing "/": also where modules
    // keep settings files of their own.
    static QString folderPath();

    // The stored integer, or the default when the value is missing or holds no integer.
    // Texts up to 4294967295 are accepted and wrap into int, as a DWORD does.
    int GetProfileInt(const QString &section, const QString &entry, int defaultValue) const;
    // The stored text (a stored integer as its decimal text), or the default when missing.
    QString GetProfileString(const QString &section, const QString &entry,
                             const QString &defaultValue = QString()) const;
    // Several texts of one section through one reading of the file: for each (entry,
    // default) pair what GetProfileString gives, in order.
    QStringList GetProfileStrings(const QString &section, const QList<QPair<QString, QString>> &entries) const;
    // false when the value is missing or is not a binary value.
    bool GetProfileBinary(const QString &section, const QString &entry, QByteArray *data) const;
    bool HasValue(const QString &section, const QString &entry) const;

    bool WriteProfileInt(const QString &section, const QString &entry, int value);
    bool WriteProfileString(const QString &section, const QString &entry, const QString &value);
    bool WriteProfileBinary(const QString &section, const QString &entry, const QByteArray &data);

    // Section names, and the value names of one section, as written.
    QStringList EnumSections() const;
    QStringList EnumValues(const QString &section) const;
    bool DeleteValue(const QString &section, const QString &entry);
    bool DeleteSection(const QString &section);

private:
    QString m_application;
};
