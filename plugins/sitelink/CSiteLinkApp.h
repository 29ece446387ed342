#pragma once

#include "plugins/CPlugInApp.h"
#include "plugins/sitelink/CBindItem.h"

#include <QByteArray>
#include <QDateTime>
#include <functional>
#include <QString>

class CArchive;
class CClassRegistry;
class CViscSet;

namespace SiteLink {

// What the site links (Ferrow, Gallin) keep alike: a HIS and a LIS, each with its connect
// string and binding sets, the performing department, the LIS instrument, and a settings
// file in archive form that each link lays out itself.
class CSiteLinkApp : public PlugIn::CPlugInApp
{
public:
    CSiteLinkApp();
    ~CSiteLinkApp() override;

    // The settings in archive form; each link writes and reads its own layout.
    virtual void Serialize(CArchive &ar) = 0;
    // Reading keeps what was read before a failure, except the HIS sets, and of the LIS
    // sets those read whole; false on such a failure.
    bool ReadSettings(const QByteArray &bytes);
    // Connect strings go out with their passwords protected; raises PlugInError when
    // the key cannot be made.
    QByteArray SettingsBytes() const;
    // Rewrites the settings file; a failure leaves the settings in memory only.
    void SaveSettings() const;
    // Reads the settings file of that name in the settings folder when it is there.
    void LoadSettings(const QString &fileName);

    // Kept as stored: a protected password stays protected until a connection opens.
    QString m_strHisConnect;
    QString m_strDeptName;
    QString m_strDeptCode;
    qint32 m_bUploadHis = 0;
    BindSets m_hisSets;

    QString m_strLisConnect;
    QString m_strInstrumentName;
    QString m_strInstrumentCode;
    qint32 m_bUploadLis = 0;
    BindSets m_lisSets;

    QString m_strSettingsPath;

    // The time of a report without "核对日期" (and of Ferrow's bill lines); tests fix it.
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };

    // Published for the bindings while an upload runs.
    PlugIn::CHemraRecordset *m_pRecord = nullptr;
    CViscSet *m_pVisc = nullptr;

protected:
    // Withdraws the published record sets on every way out of an upload.
    struct Publication
    {
        CSiteLinkApp &app;
        ~Publication() { app.m_pRecord = nullptr; app.m_pVisc = nullptr; }
    };

    // The classes the settings file's archives create.
    virtual const CClassRegistry &Registry() const = 0;
    // The two connect strings as the file stores them (passwords protected).
    void ProtectedConnects(QString &his, QString &lis) const;
};

} // namespace SiteLink
