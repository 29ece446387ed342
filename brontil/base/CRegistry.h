#pragma once

#include <QByteArray>
#include <QString>

// A key of the settings store: the registry of the original, kept in the profile files of
// CSettingsStore. Only the current user's root exists; a sub-key reads
// "Software\Tovra\<application>\<section>" (the section may itself contain "\").
struct HKEY__;
using HKEY = HKEY__ *;
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(quintptr(0x80000001));

// Reads and writes the values of one held key. Failures give FALSE, NULL, empty texts or
// the given defaults; nothing raises or shows a message. Not copyable: the held key is
// closed exactly once.
class CRegistry
{
public:
    CRegistry() = default;
    virtual ~CRegistry();
    CRegistry(const CRegistry &) = delete;
    CRegistry &operator=(const CRegistry &) = delete;

    // Opens (creating when needed) the sub-key below root and holds it instead of the key
    // held so far; nullptr when the path names no section of an application below Tovra.
    HKEY SetKey(const QString &subKey, HKEY root = HKEY_CURRENT_USER);
    void CloseKey();
    HKEY key() const { return m_key; }

    unsigned GetInt(const QString &name, int defaultValue) const;
    QString GetString(const QString &name, const QString &defaultValue) const;
    bool GetBinary(const QString &name, QByteArray *data) const;
    // The text value read as a number ("%f"); the default when it is missing, empty or no
    // number.
    float GetFloat(const QString &name, float defaultValue) const;

    bool SetInt(const QString &name, int value);
    // A null text deletes the value instead.
    bool SetString(const QString &name, const QString &text);
    bool SetFloat(const QString &name, float value);   // written with "%g"
    bool SetBinaray(const QString &name, const QByteArray &data);

private:
    HKEY m_key = nullptr;
};
