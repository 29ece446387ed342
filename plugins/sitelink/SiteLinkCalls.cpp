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
    m_values.clear();
    if (!statement.Fetch())
        return false;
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
    connect = Odbc::CConnection::StripOdbcPrefix(connection.ConnectString());
    return true;
}

QString RecordText(const PlugIn::CHemraRecordset &record, const QString &column)
{
    QString text = record.GetFieldText(column);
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
    QDateTime when;
    if (value.type() == DaoType::Date)
        when = value.dateTime();
    else if (value.isText() && !value.text().trimmed().isEmpty())
        when = DaoValue::dateFromText(value.text().trimmed());
    return DateTimeText(when.isValid() ? when : now);
}

} // namespace SiteLink
