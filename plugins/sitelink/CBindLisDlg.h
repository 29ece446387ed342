#pragma once

#include "plugins/sitelink/CBindDlg.h"

namespace SiteLink {

// The LIS binding dialog (1005): bindings written into the LIS result table. It always
// reads the report items; without a connect string the operator chooses the source.
class CBindLisDlg : public CBindDlg
{
public:
    CBindLisDlg(std::unique_ptr<CBindItems> set, const QString &connect, const QString &itemGroupCode,
                const QString &dbPath, QWidget *parent = nullptr);

protected:
    bool WantsReportItems() const override { return true; }
};

} // namespace SiteLink
