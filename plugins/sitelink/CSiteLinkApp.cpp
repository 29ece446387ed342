/*
 * Carries the settings between file, archive bytes and members, around the Serialize that each
 * link supplies. LoadSettings also fixes the path SaveSettings writes to, so it comes first.
 */
#include "plugins/sitelink/CSiteLinkApp.h"

#include "model/CViscSet.h"
#include "platform/CArchive.h"
#include "platform/ProtectedText.h"

#include <QFile>

namespace SiteLink {

CSiteLinkApp::CSiteLinkApp() = default;
CSiteLinkApp::~CSiteLinkApp() = default;

void CSiteLinkApp::LoadSettings(const QString &fileName)
{
    m_strSettingsPath = SystemFolder() + fileName;
    QFile file(m_strSettingsPath);
    if (file.open(QIODevice::ReadOnly))
        ReadSettings(file.readAll());
    m_pRecord = nullptr;
    m_pVisc = nullptr;
}

bool CSiteLinkApp::ReadSettings(const QByteArray &bytes)
{
    try {
        CArchive ar(bytes, &Registry());
        Serialize(ar);
        return true;
    } catch (...) {
        // A file cut short: the HIS sets go, the LIS sets read whole stay.
        m_hisSets.clear();
        return false;
    }
}

QByteArray CSiteLinkApp::SettingsBytes() const
{
    QByteArray bytes;
    CArchive ar(&bytes, &Registry());
    // Serialize handles both directions and so is not const; the cast expects its storing side to
    // leave the members alone.
    const_cast<CSiteLinkApp *>(this)->Serialize(ar);
    // The archive is still alive at the return, so its buffered output has to reach bytes before
    // that.
    ar.Flush();
    return bytes;
}

void CSiteLinkApp::SaveSettings() const
{
    PlugIn::SaveSettingsFile(m_strSettingsPath, [this] { return SettingsBytes(); });
}

void CSiteLinkApp::ProtectedConnects(QString &his, QString &lis) const
{
    QString error;
    // The first failure ends the test, and its error text is the one raised.
    if (!ProtectConnectString(m_strHisConnect, his, error) || !ProtectConnectString(m_strLisConnect, lis, error))
        throw PlugIn::PlugInError(error);
}

} // namespace SiteLink
