#pragma once

#include <QString>

// A Windows private profile file ("Setting.INI" beside the program): "[section]" lines,
// "key=value" lines below them, comments starting with ';'. The file is GBK text.
// Section and key names are matched without regard to case and to blanks around them; the
// first match counts, as on Windows. Every call reads the file again, so a change made by
// another process is seen at once.
class CIniFile
{
public:
    explicit CIniFile(const QString &path);

    const QString &path() const { return m_path; }

    // The value with blanks around it and one pair of enclosing quotes removed, or the
    // default when the file, section or key is missing.
    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // The leading decimal number of the value (blanks and a sign allowed before it), 0 when
    // it does not start with a digit, or the default when the key is missing or empty.
    int readInt(const QString &section, const QString &key, int defaultValue) const;

    // Sets the key, adding the section and the key when missing; every other line of the
    // file stays as it was, its line break too. Added lines take the file's first line break
    // ("\r\n" in a new file). The file is replaced in one step (temporary file + rename).
    // False and a message when the file cannot be written, or when a name or the value
    // would break the file's lines.
    bool writeString(const QString &section, const QString &key, const QString &value,
                     QString *error = nullptr) const;

private:
    QString m_path;
};
