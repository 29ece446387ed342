/*
 * Gives the site link tests two outside databases, a HIS and a LIS, next to the local one of the
 * base fixture. SetUp prepares the local database, lets openSources fill in the two connect
 * strings, opens both connections and creates the tables. Tests then change the sources through
 * these connections and check them with scalar and count, while field reads the local side. A
 * derived fixture moves the sources by overriding openSources alone.
 */
#pragma once

#include "PlugInFixture.h"

#include "plugins/PlugInRecords.h"
#include "plugins/odbc/OdbcConnection.h"

#include <QTemporaryDir>

// A hospital's HIS and LIS as DSN-less SQLite sources through unixODBC, with Oracle's
// TO_DATE from the tests' extension. The tables hold the columns the site links use.
namespace SiteLinkSql {

// Each array element is one statement, run by its own Execute. Adjacent literals join into one, so
// the comma after a closing parenthesis is what separates two tables. SQLite doesn't enforce the
// VARCHAR lengths, so an overlong value passes there.
inline const char *const kHis[] = {
    "CREATE TABLE LAB_TEST_MASTER (TEST_NO VARCHAR(20), PATIENT_ID VARCHAR(20), VISIT_ID INTEGER,"
    " RESULT_STATUS VARCHAR(1), ORDERING_DEPT VARCHAR(10), REQUESTED_DATE_TIME TIMESTAMP,"
    " NAME VARCHAR(20), SEX VARCHAR(4), AGE VARCHAR(10), TEST_CAUSE VARCHAR(40),"
    " RELEVANT_CLINIC_DIAG VARCHAR(80), ORDERING_PROVIDER VARCHAR(20), SPECIMEN VARCHAR(20),"
    " BILLING_INDICATOR VARCHAR(1), RESULTS_RPT_DATE_TIME TIMESTAMP, EXECUTE_DATE TIMESTAMP,"
    " TRANSCRIPTIONIST VARCHAR(20), VERIFIED_BY VARCHAR(20), PERFORMED_BY VARCHAR(10))",
    "CREATE TABLE LAB_TEST_ITEMS (TEST_NO VARCHAR(20), ITEM_NO VARCHAR(4), ITEM_CODE VARCHAR(10))",
    "CREATE TABLE DEPT_DICT (DEPT_CODE VARCHAR(10), DEPT_NAME VARCHAR(20))",
    "CREATE TABLE LAB_RESULT (TEST_NO VARCHAR(20), ITEM_NO VARCHAR(4), PRINT_ORDER VARCHAR(4),"
    " REPORT_ITEM_NAME VARCHAR(40), REPORT_ITEM_CODE VARCHAR(10), RESULT VARCHAR(20), UNITS VARCHAR(10),"
    " ABNORMAL_INDICATOR VARCHAR(1), INSTRUMENT_ID VARCHAR(10), RESULT_DATE_TIME TIMESTAMP,"
    " PRINT_CONTEXT VARCHAR(40))",
    "CREATE TABLE CLINIC_VS_CHARGE (CLINIC_ITEM_CODE VARCHAR(10), CHARGE_ITEM_CODE VARCHAR(10), AMOUNT NUMERIC)",
    "CREATE TABLE CURRENT_PRICE_LIST (ITEM_CODE VARCHAR(10), ITEM_CLASS VARCHAR(2), ITEM_NAME VARCHAR(40),"
    " ITEM_SPEC VARCHAR(20), UNITS VARCHAR(10), PRICE NUMERIC, PREFER_PRICE NUMERIC,"
    " PERFORMED_BY VARCHAR(10), SUBJ_CODE VARCHAR(10))",
    "CREATE TABLE INP_BILL_DETAIL (PATIENT_ID VARCHAR(20), VISIT_ID INTEGER, ITEM_NO INTEGER,"
    " ITEM_CLASS VARCHAR(2), ITEM_NAME VARCHAR(40), ITEM_CODE VARCHAR(10), ITEM_SPEC VARCHAR(20),"
    " AMOUNT NUMERIC, UNITS VARCHAR(10), ORDERED_BY VARCHAR(10), PERFORMED_BY VARCHAR(10),"
    " COSTS NUMERIC, CHARGES NUMERIC, BILLING_DATE_TIME TIMESTAMP, OPERATOR_NO VARCHAR(10),"
    " SUBJ_CODE VARCHAR(10))",
    "CREATE TABLE USERS (USER_DEPT VARCHAR(10), USER_NAME VARCHAR(20), USER_ID VARCHAR(10))",
    "CREATE TABLE LAB_ITEM_DICT (ITEM_NAME VARCHAR(40), ITEM_CODE VARCHAR(10))",
};

// Created over the LIS connection, apart from the HIS tables.
inline const char *const kLis[] = {
    "CREATE TABLE PATIENTS (PAT_ID VARCHAR(40), PAT_MID VARCHAR(10), PAT_SID INTEGER, PAT_NAME VARCHAR(20),"
    " PAT_SEX VARCHAR(4), PAT_AGE VARCHAR(10), PAT_D_NAME VARCHAR(20), PAT_IN_NO VARCHAR(20),"
    " PAT_DATE TIMESTAMP, PAT_DIAG VARCHAR(80), PAT_DOCT VARCHAR(20), PAT_I_NAME VARCHAR(20),"
    " PAT_S_NAME VARCHAR(20), PAT_CHK VARCHAR(20), PAT_COM_CODE VARCHAR(10), PAT_BAR_CODE VARCHAR(20))",
    "CREATE TABLE RESULTO (RES_MID VARCHAR(10), RES_SID INTEGER, RES_IT_ECD VARCHAR(10), RES_CHR VARCHAR(20),"
    " RES_DATE TIMESTAMP, RES_ID VARCHAR(40), RES_FLAG VARCHAR(2), RES_CHK_FLAG VARCHAR(2),"
    " RES_CHR1 VARCHAR(20))",
    "CREATE TABLE COMBINE (COM_NAME VARCHAR(40), COM_CODE VARCHAR(10))",
    "CREATE TABLE INSTRMT (ITR_NAME VARCHAR(40), ITR_MID VARCHAR(10))",
};

} // namespace SiteLinkSql

class SiteLinkFixture : public PlugInFixture
{
protected:
    void SetUp() override
    {
        PlugInFixture::SetUp();
        // A source has to be free of these tables, as a plain CREATE TABLE fails on an existing
        // one.
        openSources();
        // A skip or a fatal failure inside openSources returns only from that function. Without
        // this check SetUp would go on and open connect strings that may be empty.
        if (IsSkipped() || HasFatalFailure())
            return;
        his.Open(hisConnect);
        lis.Open(lisConnect);
        for (const char *sql : SiteLinkSql::kHis)
            his.Execute(QString::fromUtf8(sql));
        for (const char *sql : SiteLinkSql::kLis)
            lis.Execute(QString::fromUtf8(sql));
    }

    // A field of a stored record, as the plug-ins read it.
    QString field(int id, const QString &name)
    {
        // Opens the record anew on each call, so a test sees what was stored since the last one.
        PlugIn::CHemraRecordset record(&db);
        record.OpenRecord(id);
        return record.GetFieldText(name);
    }

    // The HIS and LIS: SQLite files unless a fixture puts them elsewhere.
    virtual void openSources()
    {
        // Two files keep the sources apart, so a statement sent to the wrong connection doesn't
        // find its table.
        hisConnect = sqliteSource(QStringLiteral("his.db"));
        lisConnect = sqliteSource(QStringLiteral("lis.db"));
    }

    QString sqliteSource(const QString &file) const
    {
        // LoadExt names the extension the driver loads with the connection, which brings TO_DATE.
        // Both arguments go in with one arg call, so a "%2" within the path would not be replaced.
        return QStringLiteral("Driver=SQLite3;Database=%1;LoadExt=%2")
            .arg(site.filePath(file), QStringLiteral(HEMRA_SQLITE_TODATE));
    }

    // The first column of the first row, as text; empty without a row.
    static QString scalar(Odbc::CConnection &connection, const QString &sql, const QVariantList &values = {})
    {
        Odbc::CStatement select(connection, sql);
        select.Execute(values);
        // Value looks columns up by name, so the first column's name is fetched first. A NULL
        // gives an empty string as well and can't be told from a missing row.
        return select.Fetch() ? select.Value(select.Columns().value(0)).toString() : QString();
    }

    // Table and condition are put into the SQL as they stand; only the values are bound, in the
    // order of the "?" markers. With "USERS" and "USER_ID = ?" the text ends in FROM USERS WHERE
    // USER_ID = ?. The default condition keeps the WHERE valid and counts all rows.
    static int count(Odbc::CConnection &connection, const QString &table, const QString &where = QStringLiteral("1 = 1"),
                     const QVariantList &values = {})
    {
        return scalar(connection, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where), values)
            .toInt();
    }

    // Declared before the connections, so it is destroyed after them and the folder is removed
    // once they are gone.
    QTemporaryDir site;
    // Both strings are set by openSources; tests can hand them to the code that opens its own
    // connection.
    QString hisConnect;
    QString lisConnect;
    Odbc::CConnection his;
    Odbc::CConnection lis;
};
