// Gallin's download and upload: the barcode is the HIS request number itself.
#include "plugins/gallin/CGallinApp.h"

#include "model/CViscSet.h"
#include "plugins/PlugInRecords.h"
#include "plugins/odbc/OdbcConnection.h"
#include "plugins/sitelink/SiteLinkCalls.h"

namespace Gallin {

namespace {

const QString kInstrument = QStringLiteral("Pimbra");

// The request of a barcode; false when there is none.
bool ReadRequest(Odbc::CConnection &his, const QString &barcode, SiteLink::CRow &request)
{
    // Shared by both directions, which judge a missing request differently: the download returns
    // 0, the upload 1.
    Odbc::CStatement select(his, QStringLiteral("SELECT * FROM LAB_TEST_MASTER WHERE TEST_NO = ?"));
    select.Execute({barcode});
    return request.Fetch(select);
}

} // namespace

// Everything is read from the HIS before Edit is called, so a failed connection or query leaves
// the local record unchanged. An empty barcode counts as nothing to do and gives 1, a missing
// record gives 0.
int CGallinApp::Download(int testDataId, int showErrors)
{
    return PlugIn::Guarded(showErrors, 0, [&] {
        std::unique_ptr<Database> db = OpenDatabase(Database::Mode::ReadWrite);
        PlugIn::CHemraRecordset record(db.get());
        record.OpenRecord(testDataId);
        if (record.IsEOF())
            return 0;
        const QString barcode = SiteLink::RecordText(record, QStringLiteral("条码"));
        if (barcode.isEmpty())
            return 1;
        Odbc::CConnection his;
        if (!SiteLink::Connect(his, m_strHisConnect))
            return 0;
        SiteLink::CRow request;
        if (!ReadRequest(his, barcode, request))
            return 0;
        QString dept;
        // Tells a request without a matching department from one whose department name is empty.
        // In the first case the record's own department is left alone, in the second it is
        // overwritten with the empty name.
        bool withDept = false;
        {
            // Asked separately from the request, so an ordering department that DEPT_DICT does not
            // know costs only the department name and not the whole download.
            Odbc::CStatement select(his, QStringLiteral("SELECT DEPT_DICT.DEPT_NAME FROM LAB_TEST_MASTER, DEPT_DICT"
                                                        " WHERE LAB_TEST_MASTER.ORDERING_DEPT = DEPT_DICT.DEPT_CODE"
                                                        " AND LAB_TEST_MASTER.TEST_NO = ?"));
            select.Execute({barcode});
            SiteLink::CRow row;
            if ((withDept = row.Fetch(select)))
                dept = row.Text(QStringLiteral("DEPT_NAME"));
        }

        const auto set = [&record](const char *column, const QString &value) {
            record.SetOutsideText(QString::fromUtf8(column), value);
        };
        record.Edit();
        set("姓名", request.Text(QStringLiteral("NAME")));
        // The field is a yes/no value: "男" is stored as true, and any other text, an empty one
        // included, as false.
        record.SetFieldValue(QStringLiteral("性别"), DaoValue(request.Text(QStringLiteral("SEX")) == QStringLiteral("男")));
        const QString age = request.Text(QStringLiteral("AGE")).trimmed();
        // An empty age keeps what the record has. The name, purpose, diagnosis and physician are
        // set even when the HIS has them empty.
        if (!age.isEmpty())
            set("年龄", age);
        set("送检目的", request.Text(QStringLiteral("TEST_CAUSE")));
        set("临床诊断", request.Text(QStringLiteral("RELEVANT_CLINIC_DIAG")));
        if (withDept)
            set("科别", dept);
        set("送检医生", request.Text(QStringLiteral("ORDERING_PROVIDER")));
        record.Update();
        // Called after Update, and without effect on the result, which is 1 either way.
        record.TellNotStored(showErrors);
        return 1;
    });
}

int CGallinApp::Upload(int testDataId, int showErrors)
{
    // Outlives the guarded body, whose local recordsets m_pRecord and m_pVisc are made to point
    // at.
    const Publication publication{*this};
    return PlugIn::Guarded(showErrors, 0, [&] {
        std::unique_ptr<Database> db = OpenDatabase(Database::Mode::ReadOnly);
        PlugIn::CHemraRecordset record(db.get());
        record.OpenRecord(testDataId);
        if (record.IsEOF())
            return 1;
        const QString barcode = SiteLink::RecordText(record, QStringLiteral("条码"));
        if (barcode.isEmpty())
            return 1;
        CViscSet visc(db.get());
        visc.OpenForTest(testDataId);
        m_pRecord = &record;
        m_pVisc = &visc;
        const SiteLink::Published published{&record, &visc};

        Odbc::CConnection his;
        // Comes before the test of m_bUploadHis, so a HIS that cannot be reached gives 0 even with
        // the upload switched off.
        if (!SiteLink::Connect(his, m_strHisConnect))
            return 0;
        if (!m_bUploadHis)
            return 1;
        SiteLink::CRow request;
        if (!ReadRequest(his, barcode, request))
            return 1;
        // Item number "1" is used when the request has no item line; otherwise the number of the
        // fetched line goes into every result.
        QString itemNo = QStringLiteral("1");
        {
            Odbc::CStatement select(his, QStringLiteral("SELECT ITEM_NO FROM LAB_TEST_ITEMS WHERE TEST_NO = ?"));
            select.Execute({barcode});
            SiteLink::CRow item;
            if (item.Fetch(select))
                itemNo = item.Text(QStringLiteral("ITEM_NO"));
        }
        const QString reportTime = SiteLink::ReportTime(record, m_now());
        const QString at = QString::fromLatin1(SiteLink::kDateTimeSql);
        // One arg call replaces both %1 marks, and each replacement takes its own bound value.
        // That is why reportTime stands twice at the head of the list, before the five values for
        // the plain question marks.
        his.Execute(QStringLiteral("UPDATE LAB_TEST_MASTER SET RESULTS_RPT_DATE_TIME = %1, EXECUTE_DATE = %1,"
                                   " RESULT_STATUS = ?, TRANSCRIPTIONIST = ?, VERIFIED_BY = ?, PERFORMED_BY = ?"
                                   " WHERE TEST_NO = ?")
                        .arg(at),
                    {reportTime, reportTime, QStringLiteral("4"), record.GetFieldText(QStringLiteral("检验医生")),
                     record.GetFieldText(QStringLiteral("核对医生")), m_strDeptCode, barcode});

        // The rows name the analyser's model as their instrument, and so does the LIS page
        // from now on.
        m_strInstrumentCode = kInstrument;
        // The sets are not filtered by test kind, so all of them go to the one request. The first
        // that fails ends the upload with 0, and those after it are not tried.
        for (const auto &set : m_hisSets) {
            if (!SiteLink::WriteLabResults(his, *set, published, barcode, itemNo, kInstrument, false))
                return 0;
        }
        return 1;
    });
}

} // namespace Gallin
