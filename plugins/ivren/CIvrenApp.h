#pragma once

#include "plugins/textexport/CTextExportApp.h"

// Ivren: exchange lines keyed by the sample's barcode, and the import of the day's
// patients, configured on two pages.
namespace Ivren {

class CIvrenApp : public TextExport::CTextExportApp
{
public:
    CIvrenApp() : CTextExportApp(TextExport::Flavour::Ivren) {}
    const char *GetDesc() const override { return "Ivren医院数据导入导出程序"; }

    // Makes sure the Items row "条码" and its TestData column exist, asking before the
    // schema changes: 1 when both exist afterwards.
    int EnsureBarcodeColumn();
    void DoConfig(HWND parent) override;
};

} // namespace Ivren
