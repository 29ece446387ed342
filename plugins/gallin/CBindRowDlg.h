#pragma once

#include "plugins/sitelink/CBindRowDlg.h"

namespace Gallin {

// Gallin's HIS binding dialog: the report items of the order item come from the HIS's
// own dictionaries, and a chosen item's print order is its SERIAL_NO there.
class CBindRowDlg : public SiteLink::CBindRowDlg
{
public:
    using SiteLink::CBindRowDlg::CBindRowDlg;

protected:
    void ReadReportItems(Odbc::CConnection &connection) override;
    QString ReadPrintOrder(Odbc::CConnection &connection, const QString &code) override;
};

} // namespace Gallin
