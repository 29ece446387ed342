/*
 * Sets up the shared binding dialog in its HIS flavour and decides from the base's connect string
 * and item group whether report items are read.
 */
#include "plugins/sitelink/CBindRowDlg.h"

namespace SiteLink {

CBindRowDlg::CBindRowDlg(std::unique_ptr<CBindItems> set, const QString &connect,
                         const QString &itemGroupCode, const QString &dbPath, QWidget *parent)
    : CBindDlg(Flavour::His, std::move(set), connect, itemGroupCode, dbPath, parent)
{
    setObjectName(QStringLiteral("CBindRowDlg"));
}

bool CBindRowDlg::WantsReportItems() const
{
    return !m_strConnect.isEmpty() && !m_strItemGroup.isEmpty();
}

} // namespace SiteLink
