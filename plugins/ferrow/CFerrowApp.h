#pragma once

#include "plugins/CPlugInApp.h"
#include "plugins/sitelink/CBindItem.h"

#include <QByteArray>
#include <QDateTime>
#include <functional>
#include <QString>
#include <memory>
#include <vector>

class CArchive;
class CViscSet;

namespace Odbc {
class CConnection;
}

namespace SiteLink {
class CRow;
}

// Ferrow: the hospital's HIS and LIS over ODBC. A download fills a record's patient and
// its two request numbers from the HIS by the barcode; an upload answers both requests
// in the LIS and the HIS through the configured binding sets, and bills the request once.
namespace Ferrow {

using BindSets = std::vector<std::unique_ptr<SiteLink::CBindItems>>;

enum TestKind { kHemorheology = 0, kSedimentation = 1 };

class CFerrowApp : public PlugIn::CPlugInApp
{
public:
    CFerrowApp();
    ~CFerrowApp() override;

    const char *GetDesc() const { return "Ferrow医院联网程序"; }

    // Reads "Ferrow.config" from the settings folder when it is there.
    void InitInstance();
    void DoConfig(HWND parent);
    int Download(int testDataId, int showErrors);
    int Upload(int testDataId, int showErrors);

    // The settings in archive form. Reading keeps what was read before a failure, except
    // the HIS sets, and of the LIS sets those read whole; false on such a failure.
    void Serialize(CArchive &ar);
    bool ReadSettings(const QByteArray &bytes);
    // Connect strings go out with their passwords protected; raises PlugInError when
    // the key cannot be made.
    QByteArray SettingsBytes() const;
    // Rewrites the settings file; a failure leaves the settings in memory only.
    void SaveSettings() const;

    // The item code that answers a test kind.
    const QString &ItemCode(int testKind) const;

    // Kept as stored: a protected password stays protected until a connection opens.
    QString m_strHisConnect;
    QString m_strHemoItemName;
    QString m_strHemoItemCode;
    QString m_strSedItemName;
    QString m_strSedItemCode;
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

    // The time of a report without "核对日期" and of bill lines; tests fix it.
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };

    // Published for the bindings while an upload runs.
    PlugIn::CHemraRecordset *m_pRecord = nullptr;
    CViscSet *m_pVisc = nullptr;

private:
    int DownloadRecord(int testDataId);
    int UploadRecord(int testDataId);
    // The request's bill lines of its item's charges and its BILLING_INDICATOR, in one
    // transaction.
    void Bill(Odbc::CConnection &his, const QString &barcode, const QString &requestNo,
              const QString &itemCode, const SiteLink::CRow &request, const QString &examiner);
};

// The archive classes of the settings file (the site links' bindings).
const class CClassRegistry &SettingsRegistry();

} // namespace Ferrow
