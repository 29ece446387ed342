#pragma once

#include "plugins/sitelink/CSiteLinkApp.h"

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

using SiteLink::BindSets;

enum TestKind { kHemorheology = 0, kSedimentation = 1 };

class CFerrowApp : public SiteLink::CSiteLinkApp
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

    // "Ferrow.config": version 3, the binding sets with their test kind.
    void Serialize(CArchive &ar) override;

    // The item code that answers a test kind.
    const QString &ItemCode(int testKind) const;

    QString m_strHemoItemName;
    QString m_strHemoItemCode;
    QString m_strSedItemName;
    QString m_strSedItemCode;

protected:
    const CClassRegistry &Registry() const override;

private:
    int DownloadRecord(int testDataId, int showErrors);
    int UploadRecord(int testDataId);
    // The request's bill lines of its item's charges and its BILLING_INDICATOR, in one
    // transaction.
    void Bill(Odbc::CConnection &his, const QString &barcode, const QString &requestNo,
              const QString &itemCode, const SiteLink::CRow &request, const QString &examiner);
};

// The archive classes of the settings file (the site links' bindings).
const class CClassRegistry &SettingsRegistry();

} // namespace Ferrow
