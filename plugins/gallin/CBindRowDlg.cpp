/*
 * Supplies the binding dialog with its choices by querying the HIS over the connection it is
 * given, once for the list of items and once for the order of a single item.
 */
#include "plugins/gallin/CBindRowDlg.h"

#include "plugins/odbc/OdbcConnection.h"

namespace Gallin {

void CBindRowDlg::ReadReportItems(Odbc::CConnection &connection)
{
    Odbc::CStatement items(connection,
                           QStringLiteral("SELECT LAB_REPORT_ITEM_DICT.ITEM_NAME, LAB_REPORT_ITEM_DICT.ITEM_CODE"
                                          " FROM LAB_REPORT_ITEM_DICT, LAB_ORDER_VS_REPORT"
                                          " WHERE LAB_ORDER_VS_REPORT.REPORT_ITEM_CODE = LAB_REPORT_ITEM_DICT.ITEM_CODE"
                                          " AND LAB_ORDER_VS_REPORT.ORDER_ITEM_CODE = ?"));
    items.Execute({m_strItemGroup});
    // An order item without rows in LAB_ORDER_VS_REPORT adds nothing. The query sets no order, so
    // the items come as the database returns them.
    while (items.Fetch())
        AddReportItem(items.Text(QStringLiteral("ITEM_NAME")), items.Text(QStringLiteral("ITEM_CODE")));
}

QString CBindRowDlg::ReadPrintOrder(Odbc::CConnection &connection, const QString &code)
{
    Odbc::CStatement order(connection, QStringLiteral("SELECT SERIAL_NO FROM LAB_REPORT_ITEM_DICT WHERE ITEM_CODE = ?"));
    order.Execute({code});
    // An unknown code gives an empty text, not an error.
    return order.Fetch() ? order.Text(QStringLiteral("SERIAL_NO")) : QString();
}

} // namespace Gallin
