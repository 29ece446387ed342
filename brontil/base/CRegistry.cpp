/*
 * Maps registry-style calls onto a settings store. SetKey splits a sub-key into an application and
 * a section and holds both in a heap object that m_key owns; the getters and setters then pass
 * that section and a value name to the store. Without a held key the getters give defaults or
 * nothing and the setters give false. Floats travel as text through GetString and SetString.
 */
#include "brontil/base/CRegistry.h"

#include "platform/CSettingsStore.h"
#include "platform/NumberText.h"

#include <QStringList>

// What an HKEY of ours points at: one section of one application's store.
struct HKEY__
{
    CSettingsStore store;
    QString section;
};

CRegistry::~CRegistry()
{
    CloseKey();
}

HKEY CRegistry::SetKey(const QString &subKey, HKEY root)
{
    if (root != HKEY_CURRENT_USER)
        return nullptr;
    // Empty parts are dropped, so doubled backslashes do no harm. Behind the two fixed names,
    // "App\Main\View" gives the application App and the section Main\View.
    QStringList parts = subKey.split(u'\\', Qt::SkipEmptyParts);
    if (parts.size() < 4 || parts[0].compare(QLatin1String("Software"), Qt::CaseInsensitive) != 0
        || parts[1].compare(CSettingsStore::kOrganization, Qt::CaseInsensitive) != 0)
        return nullptr;
    const QString application = parts[2];
    parts.erase(parts.begin(), parts.begin() + 3);
    // The new key is built before the old one is closed, and a refused path returns earlier, so
    // the held key then stays.
    HKEY key = new HKEY__ {CSettingsStore(application), parts.join(u'\\')};
    CloseKey();
    m_key = key;
    return m_key;
}

void CRegistry::CloseKey()
{
    delete m_key;
    m_key = nullptr;
}

unsigned CRegistry::GetInt(const QString &name, int defaultValue) const
{
    if (!m_key)
        return unsigned(defaultValue);
    return unsigned(m_key->store.GetProfileInt(m_key->section, name, defaultValue));
}

QString CRegistry::GetString(const QString &name, const QString &defaultValue) const
{
    if (!m_key)
        return defaultValue;
    return m_key->store.GetProfileString(m_key->section, name, defaultValue);
}

bool CRegistry::GetBinary(const QString &name, QByteArray *data) const
{
    data->clear();
    return m_key && m_key->store.GetProfileBinary(m_key->section, name, data);
}

float CRegistry::GetFloat(const QString &name, float defaultValue) const
{
    const QString text = GetString(name, QString());
    // used stays 0 when no number was read, which tells a stored 0 apart from a text without a
    // number.
    int used = 0;
    const double value = NumberText::parsePrefix(text, &used);
    return used > 0 ? float(value) : defaultValue;
}

bool CRegistry::SetInt(const QString &name, int value)
{
    return m_key && m_key->store.WriteProfileInt(m_key->section, name, value);
}

bool CRegistry::SetString(const QString &name, const QString &text)
{
    if (!m_key)
        return false;
    if (text.isNull())
        return m_key->store.DeleteValue(m_key->section, name);
    return m_key->store.WriteProfileString(m_key->section, name, text);
}

bool CRegistry::SetFloat(const QString &name, float value)
{
    return SetString(name, NumberText::format("%g", double(value)));
}

bool CRegistry::SetBinaray(const QString &name, const QByteArray &data)
{
    return m_key && m_key->store.WriteProfileBinary(m_key->section, name, data);
}
