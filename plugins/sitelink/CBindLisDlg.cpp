/*
 * Builds the shared binding dialog in its LIS flavour, passing the set on to the base that owns
 * it.
 */
#include "plugins/sitelink/CBindLisDlg.h"

namespace SiteLink {

CBindLisDlg::CBindLisDlg(std::unique_ptr<CBindItems> set, const QString &connect,
                         const QString &itemGroupCode, const QString &dbPath, QWidget *parent)
    : CBindDlg(Flavour::Lis, std::move(set), connect, itemGroupCode, dbPath, parent)
{
    setObjectName(QStringLiteral("CBindLisDlg"));
}

} // namespace SiteLink
