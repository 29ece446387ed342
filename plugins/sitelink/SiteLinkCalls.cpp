/*
 * Shared steps of an upload: opening a connection, turning record fields and times into text, and
 * writing a set's results to LAB_RESULT. WriteLabResults refreshes the set from the published
 * record, then updates or inserts a row per binding. A database error in its row lookup comes back
 * as false, while one raised by the refresh or the write passes to the caller.
 */
#include "plugins/sitelink/SiteLinkCalls.h"

#include "platform/CClassRegistry.h"
#include "platform/DaoException.h"
#include "plugins/CPlugInApp.h"
#include "plugins/PlugInRecords.h"
#include "plugins/odbc/OdbcConnection.h"
#include "plugins/sitelink/CBindItem.h"

namespace SiteLink {

const CClassRegistry &Registry()
{
    // Built on the first call and never deleted, so the returned reference stays valid until the
    // process ends.
    static const CClassRegistry *registry = [] {
        auto *r = new CClassRegistry;
        RegisterClasses(*r);
        return r;
    }();
    return *registry;
}

QString DateTimeText(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool CRow::Fetch(Odbc::CStatement &statement)
{
    // Cleared before fetching, so after the last row no values of the previous one remain.
    m_values.clear();
    if (!statement.Fetch())
        return false;
    // Upper-case keys make the stored names independent of the case in which a driver reports its
    // columns.
    for (const QString &column : statement.Columns())
        m_values.insert(column.toUpper(), statement.Value(column));
    return true;
}

bool Connect(Odbc::CConnection &connection, QString &connect)
{
    if (!connect.isEmpty()) {
        connection.Open(connect);
        return true;
    }
    if (!connection.OpenChosen(PlugIn::CPlugInApp::ActiveWindow()))
        return false;
    // Handed back through the parameter, so a later call with the same string opens directly
    // without the chooser. After a cancel it stays empty.
    connect = Odbc::CConnection::StripOdbcPrefix(connection.ConnectString());
    return true;
}

QString RecordText(const PlugIn::CHemraRecordset &record, const QString &column)
{
    QString text = record.GetFieldText(column);
    // Trims the end only: " A1  " becomes " A1".
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

QString ReportTime(const PlugIn::CHemraRecordset &record, const QDateTime &now)
{
    DaoValue value;
    try {
        value = record.GetFieldValue(QStringLiteral("核对日期"));
    } catch (const DaoException &) {
        // A Data.mdb without the column reports now.
    }
    // Starts out invalid and stays so when the column is missing, blank or of another type; the
    // last line then falls back to now.
    QDateTime when;
    if (value.type() == DaoType::Date)
        when = value.dateTime();
    else if (value.isText() && !value.text().trimmed().isEmpty())
        when = DaoValue::dateFromText(value.text().trimmed());
    return DateTimeText(when.isValid() ? when : now);
}

bool WriteLabResults(Odbc::CConnection &his, CBindItems &set, const Published &published,
                     const QString &testNo, const QString &itemNo, const QString &instrument,
                     bool withPrintContext)
{
    const QString at = QString::fromLatin1(kDateTimeSql);
    // Has to precede the loop: it fills result, flag and time, and also the range, which is not
    // stored and is empty in a freshly loaded set.
    set.RefreshAll(published);
    for (const auto &item : set.m_items) {
        item->m_strTestNo = testNo;
        item->m_strItemNo = itemNo;
        // Two bindings with the same print order address one row, and the later one updates what
        // the earlier wrote.
        const QVariantList key = {testNo, itemNo, item->m_strPrintOrder};
        bool exists = false;
        try {
            Odbc::CStatement select(his, QStringLiteral("SELECT TEST_NO FROM LAB_RESULT"
                                                        " WHERE TEST_NO = ? AND ITEM_NO = ? AND PRINT_ORDER = ?"));
            select.Execute(key);
            exists = select.Fetch();
        } catch (const DaoException &) {
            // Rows of earlier bindings have been written by now; no transaction is opened or
            // rolled back here.
            return false;
        }
        QVariantList values = {item->m_strItemName, item->m_strItemCode, item->m_strResult, item->m_strUnits,
                               item->m_strFlag,     instrument,          item->m_strResultTime};
        const QString context = withPrintContext ? QStringLiteral(", PRINT_CONTEXT") : QString();
        if (withPrintContext)
            values << item->m_strRange;
        if (exists) {
            // Values are bound by position: the SET list comes first here, so the key goes last,
            // while the INSERT names the key columns first.
            his.Execute(QStringLiteral("UPDATE LAB_RESULT SET REPORT_ITEM_NAME = ?, REPORT_ITEM_CODE = ?,"
                                       " RESULT = ?, UNITS = ?, ABNORMAL_INDICATOR = ?, INSTRUMENT_ID = ?,"
                                       " RESULT_DATE_TIME = %1%2"
                                       " WHERE TEST_NO = ? AND ITEM_NO = ? AND PRINT_ORDER = ?")
                            .arg(at, withPrintContext ? QStringLiteral(", PRINT_CONTEXT = ?") : QString()),
                        values + key);
        } else {
            // Ten columns take three key parts and seven values, the time going through %2. The
            // print context adds an eleventh, which is why the range is appended last.
            his.Execute(QStringLiteral("INSERT INTO LAB_RESULT (TEST_NO, ITEM_NO, PRINT_ORDER,"
                                       " REPORT_ITEM_NAME, REPORT_ITEM_CODE, RESULT, UNITS,"
                                       " ABNORMAL_INDICATOR, INSTRUMENT_ID, RESULT_DATE_TIME%1)"
                                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, %2%3)")
                            .arg(context, at, withPrintContext ? QStringLiteral(", ?") : QString()),
                        key + values);
        }
    }
    return true;
}

} // namespace SiteLink
