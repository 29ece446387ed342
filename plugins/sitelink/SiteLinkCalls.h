#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

class CClassRegistry;

namespace Odbc {
class CConnection;
class CStatement;
}

namespace PlugIn {
class CHemraRecordset;
}

// What the site links' downloads and uploads share around their statements.
namespace SiteLink {

// The archive classes of the site links' settings files.
const CClassRegistry &Registry();

// Oracle's date forms, which the hospitals' databases understand; the text is bound.
inline constexpr const char *kDateTimeSql = "TO_DATE(?, 'YYYY-MM-DD HH24:MI:SS')";
inline constexpr const char *kDaySql = "TO_DATE(?, 'YYYY-MM-DD')";
QString DateTimeText(const QDateTime &when);

// One row of a result by column name (upper case); absent columns read as null.
class CRow
{
public:
    // Reads the statement's next row; false after the last one.
    bool Fetch(Odbc::CStatement &statement);
    QVariant Value(const QString &column) const { return m_values.value(column.toUpper()); }
    QString Text(const QString &column) const { return Value(column).toString(); }

private:
    QHash<QString, QVariant> m_values;
};

// Connects with the stored connect string; with none, the operator chooses a source and
// its connect string is kept in connect (memory only). False when the operator cancelled.
bool Connect(Odbc::CConnection &connection, QString &connect);

// A text column of the record without the trailing blanks of a fixed-width column.
QString RecordText(const PlugIn::CHemraRecordset &record, const QString &column);
// The record's "核对日期" as "yyyy-MM-dd HH:mm:ss", the time now when it is empty or the
// column is missing.
QString ReportTime(const PlugIn::CHemraRecordset &record, const QDateTime &now);

class CBindItems;
struct Published;

// Answers a HIS request in LAB_RESULT with a set's bindings, refreshed first: one row a
// binding keyed by TEST_NO, ITEM_NO and PRINT_ORDER, inserted or else updated, with the
// instrument as INSTRUMENT_ID. Ferrow writes the reference range as PRINT_CONTEXT too.
// False when the lookup of a row cannot be run.
bool WriteLabResults(Odbc::CConnection &his, CBindItems &set, const Published &published,
                     const QString &testNo, const QString &itemNo, const QString &instrument,
                     bool withPrintContext);

} // namespace SiteLink
