#pragma once

#include "plugins/sitelink/CSiteLinkApp.h"

// Gallin: an outpatient clinic's HIS over ODBC. A download fills a record's patient from
// the request whose TEST_NO is the barcode; an upload writes the results of every HIS
// binding set into LAB_RESULT. Its LIS settings are edited and stored only.
namespace Gallin {

class CGallinApp : public SiteLink::CSiteLinkApp
{
public:
    const char *GetDesc() const { return "Gallin门诊部联网程序"; }

    // Reads "Gallin.config" from the settings folder when it is there.
    void InitInstance();
    void DoConfig(HWND parent);
    // 1 for done or nothing to do, 0 for a failure.
    int Download(int testDataId, int showErrors);
    int Upload(int testDataId, int showErrors);

    // "Gallin.config": version 2, the binding sets stored as schema 1.
    void Serialize(CArchive &ar) override;

    // The HIS order item whose report items the HIS binding dialog offers.
    QString m_strItemName;
    QString m_strItemCode;

protected:
    const CClassRegistry &Registry() const override;
};

// The archive classes of "Gallin.config": the bindings, sets stored as schema 1.
const CClassRegistry &SettingsRegistry();

} // namespace Gallin
