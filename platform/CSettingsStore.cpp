/*
 * Reads and writes one application's settings in an INI file through QSettings. Each access works
 * out the file path anew, builds an escaped "section/entry" key and opens its own QSettings, so
 * the store object holds nothing but the application name. Writes and deletions end in finish(),
 * which forces the change out and turns the QSettings status into the returned bool. The listing
 * methods undo the escaping, so callers see the names they wrote.
 */
#include "platform/CSettingsStore.h"

#include <QDir>
#include <QLoggingCategory>
#include <QSettings>
#include <QVariant>
#include <limits>

Q_LOGGING_CATEGORY(lcSettings, "hemra.settings")

namespace {

// QSettings takes "/" and "\" as group separators; escape them (and the escape itself)
// so that any name round-trips. QSettings escapes the rest of the name on its own.
QString encodeName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        // The escape sign must be escaped too, or a name that really holds "%2F" would come back
        // as "/". For example "a/b%" becomes "a%2Fb%25".
        if (c == u'%')
            out += QLatin1String("%25");
        else if (c == u'/')
            out += QLatin1String("%2F");
        else if (c == u'\\')
            out += QLatin1String("%5C");
        else
            out += c;
    }
    return out;
}

QString decodeName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        // Needs two more characters after the "%"; a shorter tail or an unknown code is copied as
        // it stands. One pass from left to right keeps "%252F" from being decoded twice: it gives
        // "%2F", not "/".
        if (name[i] == u'%' && i + 2 < name.size()) {
            const QStringView code = QStringView(name).mid(i + 1, 2);
            if (code == u"25") { out += u'%'; i += 2; continue; }
            if (code == u"2F") { out += u'/'; i += 2; continue; }
            if (code == u"5C") { out += u'\\'; i += 2; continue; }
        }
        out += name[i];
    }
    return out;
}

QString key(const QString &section, const QString &entry)
{
    // Both parts are escaped, so the "/" added here is the only separator QSettings sees, and it
    // splits section from entry.
    return encodeName(section) + u'/' + encodeName(entry);
}

bool finish(QSettings &settings, const char *what)
{
    // sync() comes before the status check, because setValue() and remove() only change the
    // settings in memory and a failed write shows up here.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        qCWarning(lcSettings) << what << "failed on" << settings.fileName();
        return false;
    }
    return true;
}

QString textOf(const QSettings &settings, const QString &key, const QString &defaultValue)
{
    const QVariant value = settings.value(key);
    // An invalid value means that the entry is missing. An entry that exists with an empty text is
    // valid and gives the empty text, not the default.
    if (!value.isValid())
        return defaultValue;
    // QSettings splits an unquoted comma line into a list, and toString() on a list of several
    // items would give an empty text. Joining restores the commas, each followed by exactly one
    // space, whatever the spacing in the file.
    if (value.typeId() == QMetaType::QStringList)   // a hand-edited "a, b" line
        return value.toStringList().join(QLatin1String(", "));
    return value.toString();
}

} // namespace

// Every call opens a fresh QSettings: cheap (Qt shares the parsed file between instances)
// and it follows a changed XDG_CONFIG_HOME.

const QString CSettingsStore::kWorkstation = QStringLiteral("Varnel自动血流变平台");
const QString CSettingsStore::kOrganization = QStringLiteral("Tovra");

CSettingsStore::CSettingsStore(const QString &application)
    : m_application(application)
{
}

QString CSettingsStore::folderPath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored like an empty one; otherwise the file would move with
    // the current directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QLatin1String("/.config");
    // cleanPath() strips a trailing slash, so it is added after the cleaning. filePathOf() relies
    // on it when it appends the file name directly.
    return QDir::cleanPath(base + u'/' + kOrganization) + u'/';
}

QString CSettingsStore::filePathOf(const QString &application)
{
    return QDir::cleanPath(folderPath() + application + QLatin1String(".ini"));
}

QString CSettingsStore::filePath() const
{
    return filePathOf(m_application);
}

int CSettingsStore::GetProfileInt(const QString &section, const QString &entry, int defaultValue) const
{
    QSettings settings(filePath(), QSettings::IniFormat);
    const QVariant value = settings.value(key(section, entry));
    // Binary values are turned away before the text conversion, since bytes that happen to be
    // digits would otherwise parse as a number.
    if (!value.isValid() || value.typeId() == QMetaType::QByteArray)
        return defaultValue;
    bool ok = false;
    const qlonglong number = value.toString().trimmed().toLongLong(&ok, 10);
    // Parsing in 64 bits lets the range test see values beyond int. Accepted are -2147483648 to
    // 4294967295; anything outside, or a text that is not a whole decimal number, gives the
    // default.
    if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<quint32>::max())
        return defaultValue;
    // Goes through quint32 so that both halves of the range keep their 32-bit pattern:
    // "4294967295" gives -1, and "-5" becomes 4294967291 and then -5 again.
    return static_cast<int>(static_cast<quint32>(number));
}

QString CSettingsStore::GetProfileString(const QString &section, const QString &entry,
                                         const QString &defaultValue) const
{
    QSettings settings(filePath(), QSettings::IniFormat);
    return textOf(settings, key(section, entry), defaultValue);
}

QStringList CSettingsStore::GetProfileStrings(const QString &section,
                                              const QList<QPair<QString, QString>> &entries) const
{
    QSettings settings(filePath(), QSettings::IniFormat);
    QStringList texts;
    texts.reserve(entries.size());
    for (const auto &[entry, defaultValue] : entries)
        texts << textOf(settings, key(section, entry), defaultValue);
    return texts;
}

bool CSettingsStore::GetProfileBinary(const QString &section, const QString &entry, QByteArray *data) const
{
    QSettings settings(filePath(), QSettings::IniFormat);
    const QVariant value = settings.value(key(section, entry));
    // Also covers a missing entry, whose variant is invalid. On false, *data is left as the caller
    // set it.
    if (value.typeId() != QMetaType::QByteArray)
        return false;
    *data = value.toByteArray();
    return true;
}

bool CSettingsStore::HasValue(const QString &section, const QString &entry) const
{
    QSettings settings(filePath(), QSettings::IniFormat);
    return settings.contains(key(section, entry));
}

bool CSettingsStore::WriteProfileInt(const QString &section, const QString &entry, int value)
{
    QSettings settings(filePath(), QSettings::IniFormat);
    settings.setValue(key(section, entry), QString::number(value));
    return finish(settings, "WriteProfileInt");
}

bool CSettingsStore::WriteProfileString(const QString &section, const QString &entry, const QString &value)
{
    QSettings settings(filePath(), QSettings::IniFormat);
    // A null text is stored as an empty one, so the entry exists and later reads give an empty
    // text instead of their default.
    settings.setValue(key(section, entry), value.isNull() ? QStringLiteral("") : value);
    return finish(settings, "WriteProfileString");
}

bool CSettingsStore::WriteProfileBinary(const QString &section, const QString &entry, const QByteArray &data)
{
    QSettings settings(filePath(), QSettings::IniFormat);
    settings.setValue(key(section, entry), data);
    return finish(settings, "WriteProfileBinary");
}

QStringList CSettingsStore::EnumSections() const
{
    QSettings settings(filePath(), QSettings::IniFormat);
    QStringList out;
    // Escaped names hold no separator, so a section written as "a/b" is one top-level group here
    // and not a group inside another.
    for (const QString &group : settings.childGroups())
        out << decodeName(group);
    return out;
}

QStringList CSettingsStore::EnumValues(const QString &section) const
{
    QSettings settings(filePath(), QSettings::IniFormat);
    // The group name must be escaped just as in key(), or a section with a special character in
    // its name would list nothing.
    settings.beginGroup(encodeName(section));
    QStringList out;
    for (const QString &name : settings.childKeys())
        out << decodeName(name);
    return out;
}

bool CSettingsStore::DeleteValue(const QString &section, const QString &entry)
{
    QSettings settings(filePath(), QSettings::IniFormat);
    // Removing an entry that does not exist changes nothing and still counts as success.
    settings.remove(key(section, entry));
    return finish(settings, "DeleteValue");
}

bool CSettingsStore::DeleteSection(const QString &section)
{
    QSettings settings(filePath(), QSettings::IniFormat);
    // Given a group name, remove() drops the group with the entries under it, so they need not be
    // listed first.
    settings.remove(encodeName(section));
    return finish(settings, "DeleteSection");
}
