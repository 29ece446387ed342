// Ferrow's upload: one pass for the hemorheology request and one for the sedimentation
// request, each answering the LIS (patient and result rows) and the HIS (status, result
// rows, bill lines).
#include "plugins/ferrow/CFerrowApp.h"

#include "model/CViscSet.h"
#include "plugins/PlugInRecords.h"
#include "plugins/odbc/OdbcConnection.h"
#include "plugins/sitelink/SiteLinkCalls.h"

namespace Ferrow {

namespace {

using SiteLink::CRow;

// Fills the placeholders in a statement before it is prepared. Each %DT or %DAY becomes an SQL
// date expression that takes one bound value, so it counts as one ? when the value list is lined
// up: the eighth value of an INSERT with %DAY in eighth place is the day.
QString Sql(const char *text)
{
    return QString::fromUtf8(text)
        .replace(QStringLiteral("%DT"), QString::fromLatin1(SiteLink::kDateTimeSql))
        .replace(QStringLiteral("%DAY"), QString::fromLatin1(SiteLink::kDaySql));
}

// A value the hospital keeps as a number; an empty one goes in as NULL.
QVariant Number(const QVariant &value)
{
    // Tries a whole number first, then a real one, and otherwise passes the trimmed text on. " 12
    // " gives the integer 12, "12.50" fails as an integer and gives 12.5, and "A1" stays the text
    // "A1".
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return QVariant();
    bool ok = false;
    const qlonglong whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    const double real = text.toDouble(&ok);
    return ok ? QVariant(real) : QVariant(text);
}

// The request of a number with its item line and the ordering department's name.
bool ReadRequest(Odbc::CConnection &his, const QString &requestNo, CRow &request)
{
    // The joins are inner ones, so a request without an item line, or whose ordering department is
    // not in DEPT_DICT, counts as not found. With several item lines just one fetched row is used,
    // and its ITEM_NO goes into the results.
    Odbc::CStatement select(
        his, QStringLiteral("SELECT LAB_TEST_MASTER.*, DEPT_DICT.DEPT_NAME, LAB_TEST_ITEMS.ITEM_NO"
                            " FROM LAB_TEST_MASTER, LAB_TEST_ITEMS, DEPT_DICT"
                            " WHERE LAB_TEST_MASTER.TEST_NO = LAB_TEST_ITEMS.TEST_NO"
                            " AND LAB_TEST_MASTER.ORDERING_DEPT = DEPT_DICT.DEPT_CODE"
                            " AND LAB_TEST_ITEMS.TEST_NO = ?"));
    select.Execute({requestNo});
    return request.Fetch(select);
}

// Looks for a first row only. The LIS part uses it to choose between UPDATE and INSERT, so that
// sending a record again rewrites its rows instead of adding a second set.
bool Exists(Odbc::CConnection &connection, const QString &sql, const QVariantList &values)
{
    Odbc::CStatement select(connection, sql);
    select.Execute(values);
    return select.Fetch();
}

// One trip through the upload loop. The kind selects the binding sets with the same m_nTestKind,
// the number finds the request in the HIS, and the item code goes into the patient row and finds
// the price lines.
struct Pass
{
    int kind = kHemorheology;
    QString requestNo;
    QString itemCode;
};

// What one upload reads of the record.
struct Sample
{
    QString barcode;
    QDate date;
    int number = 0;
    // Identifies the sample in both LIS tables, as PAT_ID and as RES_ID, so the two must be
    // written with the same text.
    QString lisKey;
};

} // namespace

// The publication is created outside the guarded call and so is destroyed only after UploadRecord
// has returned or thrown. That order matters because UploadRecord points m_pRecord and m_pVisc at
// its own local objects.
int CFerrowApp::Upload(int testDataId, int showErrors)
{
    const Publication publication{*this};
    return PlugIn::Guarded(showErrors, 0, [&] { return UploadRecord(testDataId); });
}

// Returns 1 when everything was sent or there was nothing to send, and 0 when a connection or a
// result set fails. A 0 ends the whole upload, so a failure in the first pass means the second is
// not tried. No transaction spans the passes.
int CFerrowApp::UploadRecord(int testDataId)
{
    // The upload does not change the local record, hence read-only. The database is declared
    // before the recordsets that hold its pointer, so it is destroyed after them.
    std::unique_ptr<Database> db = OpenDatabase(Database::Mode::ReadOnly);
    PlugIn::CHemraRecordset record(db.get());
    record.OpenRecord(testDataId);
    if (record.IsEOF())
        return 1;
    Sample sample;
    sample.barcode = SiteLink::RecordText(record, QStringLiteral("条码"));
    if (sample.barcode.isEmpty())
        return 1;
    const Pass passes[2] = {
        {kHemorheology, SiteLink::RecordText(record, QStringLiteral("血流变号")), m_strHemoItemCode},
        {kSedimentation, SiteLink::RecordText(record, QStringLiteral("血沉号")), m_strSedItemCode}};
    // One request number is enough to go on; the pass without a number is dealt with inside the
    // loop.
    if (passes[0].requestNo.isEmpty() && passes[1].requestNo.isEmpty())
        return 1;
    // The column may hold a real date or text, and both end as a QDate. Any other type leaves an
    // invalid date, which formats to empty text in the LIS key and in the day.
    const DaoValue date = record.GetFieldValue(QStringLiteral("日期"));
    sample.date = date.type() == DaoType::Date ? date.dateTime().date()
                  : date.isText()                ? DaoValue::dateFromText(date.text()).date()
                                                 : QDate();
    sample.number = record.GetFieldInt(QStringLiteral("序号"));
    // Instrument code, eight date digits and the number without padding, joined without
    // separators: number 7 ends the key in "7", not "007". Changing the format would keep later
    // uploads from finding rows already in the LIS.
    sample.lisKey = m_strInstrumentCode + sample.date.toString(QStringLiteral("yyyyMMdd"))
                    + QString::number(sample.number);
    const QString day = sample.date.toString(QStringLiteral("yyyy-MM-dd"));

    CViscSet visc(db.get());
    visc.OpenForTest(testDataId);
    m_pRecord = &record;
    m_pVisc = &visc;
    const SiteLink::Published published{&record, &visc};

    for (const Pass &pass : passes) {
        // Opened in each pass even when the HIS upload is off, because the LIS patient row takes
        // its name, sex, age and department from the HIS request.
        Odbc::CConnection his;
        if (!SiteLink::Connect(his, m_strHisConnect))
            return 0;

        if (m_bUploadLis && !pass.requestNo.isEmpty()) {
            Odbc::CConnection lis;
            // The LIS connection lives only in this block and is gone before the HIS part of the
            // pass begins.
            if (!SiteLink::Connect(lis, m_strLisConnect))
                return 0;
            CRow request;
            if (ReadRequest(his, pass.requestNo, request)) {
                // The order is that of the columns in both statements below. UPDATE adds the key
                // at the end for its WHERE, INSERT puts it in front as PAT_ID, so a new column has
                // to be added at the same place in the list and in both texts.
                const QVariantList patient = {
                    m_strInstrumentCode,
                    sample.number,
                    request.Value(QStringLiteral("NAME")),
                    request.Value(QStringLiteral("SEX")),
                    request.Value(QStringLiteral("AGE")),
                    request.Value(QStringLiteral("DEPT_NAME")),
                    request.Value(QStringLiteral("PATIENT_ID")),
                    day,
                    request.Value(QStringLiteral("RELEVANT_CLINIC_DIAG")),
                    request.Value(QStringLiteral("ORDERING_PROVIDER")),
                    record.GetFieldText(QStringLiteral("检验医生")),
                    request.Value(QStringLiteral("SPECIMEN")),
                    record.GetFieldText(QStringLiteral("核对医生")),
                    pass.itemCode,
                    request.Value(QStringLiteral("TEST_NO")),
                };
                // Both passes use the same key. When both have a request, the second finds the
                // patient row left by the first and updates it.
                if (Exists(lis, QStringLiteral("SELECT PAT_ID FROM PATIENTS WHERE PAT_ID = ?"), {sample.lisKey})) {
                    lis.Execute(Sql("UPDATE PATIENTS SET PAT_MID = ?, PAT_SID = ?, PAT_NAME = ?,"
                                    " PAT_SEX = ?, PAT_AGE = ?, PAT_D_NAME = ?, PAT_IN_NO = ?,"
                                    " PAT_DATE = %DAY, PAT_DIAG = ?, PAT_DOCT = ?, PAT_I_NAME = ?,"
                                    " PAT_S_NAME = ?, PAT_CHK = ?, PAT_COM_CODE = ?, PAT_BAR_CODE = ?"
                                    " WHERE PAT_ID = ?"),
                                QVariantList(patient) << sample.lisKey);
                } else {
                    lis.Execute(Sql("INSERT INTO PATIENTS (PAT_ID, PAT_MID, PAT_SID, PAT_NAME, PAT_SEX,"
                                    " PAT_AGE, PAT_D_NAME, PAT_IN_NO, PAT_DATE, PAT_DIAG, PAT_DOCT,"
                                    " PAT_I_NAME, PAT_S_NAME, PAT_CHK, PAT_COM_CODE, PAT_BAR_CODE)"
                                    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, %DAY, ?, ?, ?, ?, ?, ?, ?)"),
                                QVariantList {sample.lisKey} + patient);
                }
                for (const auto &set : m_lisSets) {
                    if (set->m_nTestKind != pass.kind)
                        continue;
                    // Has to come before the loop, which reads each item's m_strResult and
                    // m_strResultTime.
                    set->RefreshAll(published);
                    for (const auto &item : set->m_items) {
                        // Kept in the order of the WHERE clause, as the same list serves the
                        // search and the tail of the UPDATE.
                        const QVariantList key = {item->m_strItemCode, sample.lisKey, sample.number};
                        if (Exists(lis, QStringLiteral("SELECT RES_ID FROM RESULTO"
                                                       " WHERE RES_IT_ECD = ? AND RES_ID = ? AND RES_SID = ?"),
                                   key)) {
                            // A row already there is dated with the item's result time through
                            // %DT, a new one with the sample's day through %DAY. Placeholder and
                            // value belong together and must be changed as a pair.
                            lis.Execute(Sql("UPDATE RESULTO SET RES_MID = ?, RES_CHR = ?, RES_DATE = %DT"
                                            " WHERE RES_IT_ECD = ? AND RES_ID = ? AND RES_SID = ?"),
                                        QVariantList {m_strInstrumentCode, item->m_strResult,
                                                      item->m_strResultTime} + key);
                        } else {
                            lis.Execute(Sql("INSERT INTO RESULTO (RES_MID, RES_SID, RES_IT_ECD, RES_CHR,"
                                            " RES_DATE, RES_ID, RES_FLAG, RES_CHK_FLAG, RES_CHR1)"
                                            " VALUES (?, ?, ?, ?, %DAY, ?, ?, ?, ?)"),
                                        {m_strInstrumentCode, sample.number, item->m_strItemCode,
                                         item->m_strResult, day, sample.lisKey, QString(), QString(),
                                         QString()});
                        }
                    }
                }
            }
        }

        if (!m_bUploadHis)
            continue;
        CRow request;
        // This part does not test for an empty request number; a number that matches no request
        // ends the pass here without making the upload fail. The request is read again because the
        // one above belongs to the LIS block and exists only when that upload is on.
        if (!ReadRequest(his, pass.requestNo, request))
            continue;
        const QString itemNo = request.Text(QStringLiteral("ITEM_NO"));
        const QString billing = request.Text(QStringLiteral("BILLING_INDICATOR")).trimmed();
        const QString examiner = record.GetFieldText(QStringLiteral("检验医生"));
        const QString verifier = record.GetFieldText(QStringLiteral("核对医生"));
        const QString reportTime = SiteLink::ReportTime(record, m_now());
        his.Execute(Sql("UPDATE LAB_TEST_MASTER SET RESULTS_RPT_DATE_TIME = %DT, RESULT_STATUS = ?,"
                        " TRANSCRIPTIONIST = ?, VERIFIED_BY = ?, PERFORMED_BY = ? WHERE TEST_NO = ?"),
                    {reportTime, QStringLiteral("4"), examiner, verifier, m_strDeptCode, pass.requestNo});

        // A set that cannot be written ends the upload before the billing step, so a request is
        // billed only after its result sets have gone through.
        for (const auto &set : m_hisSets) {
            if (set->m_nTestKind == pass.kind
                && !SiteLink::WriteLabResults(his, *set, published, pass.requestNo, itemNo,
                                              m_strInstrumentCode, true))
                return 0;
        }

        // Only an empty or "0" indicator leads to billing, and Bill sets it to 1. A first upload
        // that reads "0" therefore bills, and a repeated one reads "1" and sends the results
        // alone.
        if (billing.isEmpty() || billing == QStringLiteral("0"))
            Bill(his, sample.barcode, pass.requestNo, pass.itemCode, request, examiner);
    }
    return 1;
}

// Gathers the price lines and the operator first and opens the transaction only for the writing.
// The caller has already checked the billing indicator; it is not tested again here.
void CFerrowApp::Bill(Odbc::CConnection &his, const QString &barcode, const QString &requestNo,
                      const QString &itemCode, const SiteLink::CRow &request, const QString &examiner)
{
    // The rows are copied out and the statement is closed by its block before the connection is
    // used again, since some ODBC drivers allow just one open result per connection.
    std::vector<CRow> charges;
    {
        Odbc::CStatement select(his, QStringLiteral("SELECT CURRENT_PRICE_LIST.*, CLINIC_VS_CHARGE.AMOUNT"
                                                    " FROM CURRENT_PRICE_LIST, CLINIC_VS_CHARGE"
                                                    " WHERE CLINIC_VS_CHARGE.CHARGE_ITEM_CODE = CURRENT_PRICE_LIST.ITEM_CODE"
                                                    " AND CLINIC_VS_CHARGE.CLINIC_ITEM_CODE = ?"));
        select.Execute({itemCode});
        for (CRow row; row.Fetch(select);)
            charges.push_back(row);
    }
    // With no price lines the indicator stays as it was, so a later upload tries again.
    if (charges.empty())
        return;
    const QVariant visit = Number(request.Value(QStringLiteral("VISIT_ID")));
    const QVariant orderedBy = request.Value(QStringLiteral("ORDERING_DEPT"));
    // Stays a null value when no user of the department has the examiner's name; the lines are
    // written all the same.
    QVariant operatorNo;
    {
        Odbc::CStatement select(his, QStringLiteral("SELECT USER_ID FROM USERS WHERE USER_DEPT = ? AND USER_NAME = ?"));
        select.Execute({m_strDeptCode, examiner});
        CRow user;
        if (user.Fetch(select))
            operatorNo = user.Value(QStringLiteral("USER_ID"));
    }

    // The bill lines and the indicator go together: a failure between them must not
    // leave lines that the next upload would bill again.
    Odbc::CTransaction transaction(his);
    for (const CRow &charge : charges) {
        // The highest number is read anew for every charge, so each line counts on from the one
        // just inserted: after 7 come 8 and 9. A visit without lines, or a number that does not
        // parse, starts at 1.
        int line = 1;
        {
            Odbc::CStatement select(his, QStringLiteral("SELECT ITEM_NO FROM INP_BILL_DETAIL"
                                                        " WHERE PATIENT_ID = ? AND VISIT_ID = ?"
                                                        " ORDER BY ITEM_NO DESC"));
            select.Execute({barcode, visit});
            CRow last;
            if (last.Fetch(select))
                line = last.Text(QStringLiteral("ITEM_NO")).trimmed().toInt() + 1;
        }
        // Only a missing amount is replaced by 1; an amount of 0 is kept as 0.
        const QVariant amount = Number(charge.Value(QStringLiteral("AMOUNT")));
        his.Execute(Sql("INSERT INTO INP_BILL_DETAIL (PATIENT_ID, VISIT_ID, ITEM_NO, ITEM_CLASS,"
                        " ITEM_NAME, ITEM_CODE, ITEM_SPEC, AMOUNT, UNITS, ORDERED_BY, PERFORMED_BY,"
                        " COSTS, CHARGES, BILLING_DATE_TIME, OPERATOR_NO, SUBJ_CODE)"
                        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %DT, ?, ?)"),
                    {barcode, visit, line, charge.Value(QStringLiteral("ITEM_CLASS")),
                     charge.Value(QStringLiteral("ITEM_NAME")), charge.Value(QStringLiteral("ITEM_CODE")),
                     charge.Value(QStringLiteral("ITEM_SPEC")), amount.isNull() ? QVariant(1) : amount,
                     charge.Value(QStringLiteral("UNITS")), orderedBy,
                     charge.Value(QStringLiteral("PERFORMED_BY")), Number(charge.Value(QStringLiteral("PRICE"))),
                     Number(charge.Value(QStringLiteral("PREFER_PRICE"))), SiteLink::DateTimeText(m_now()),
                     operatorNo, charge.Value(QStringLiteral("SUBJ_CODE"))});
    }
    his.Execute(QStringLiteral("UPDATE LAB_TEST_MASTER SET BILLING_INDICATOR = 1 WHERE TEST_NO = ?"), {requestNo});
    transaction.Commit();
}

} // namespace Ferrow
