#pragma once

#include "plugins/sitelink/CBindDlg.h"

namespace SiteLink {

// The HIS binding dialog (1003): bindings written into the HIS result table, with print
// order and instrument number. Report items are read only when both the connect string
// and the item-group code are given.
class CBindRowDlg : public CBindDlg
{
public:
    CBindRowDlg(std::unique_ptr<CBindItems> set, const QString &connect, const QString &itemGroupCode,
                const QString &dbPath, QWidget *parent = nullptr);

protected:
    bool WantsReportItems() const override;
};

} // namespace SiteLink
