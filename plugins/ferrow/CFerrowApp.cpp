/*
 * Keeps the link's settings in one archive format and fills a local record from the hospital's
 * request tables. Serialize writes and reads the same run of fields, so the two halves have to
 * change together. DownloadRecord takes the barcode out of the local record, asks the HIS once per
 * test kind for the newest open request, and copies the patient and the request numbers back. The
 * item codes loaded by Serialize decide, through ItemCode, which requests those queries find.
 */
#include "plugins/ferrow/CFerrowApp.h"

#include "model/CViscSet.h"
#include "platform/CArchive.h"
#include "platform/CArchiveException.h"
#include "platform/DaoException.h"
#include "plugins/PlugInRecords.h"
#include "plugins/odbc/OdbcConnection.h"
#include "plugins/sitelink/SiteLinkCalls.h"

namespace Ferrow {

namespace {

const QString kSignature = QStringLiteral("ferrow.config");
// The version written with each save. Fields added to the format go at the end with a higher
// number, and the reader asks for them only when the file's version says they are there.
constexpr qint32 kVersion = 3;

} // namespace

const CClassRegistry &SettingsRegistry()
{
    return SiteLink::Registry();
}

const CClassRegistry &CFerrowApp::Registry() const
{
    return SettingsRegistry();
}

CFerrowApp::CFerrowApp() = default;
CFerrowApp::~CFerrowApp() = default;

// Any kind other than kSedimentation gets the hemorheology code, so a caller has to pass one of
// the two TestKind values.
const QString &CFerrowApp::ItemCode(int testKind) const
{
    return testKind == kSedimentation ? m_strSedItemCode : m_strHemoItemCode;
}

void CFerrowApp::InitInstance()
{
    LoadSettings(QStringLiteral("Ferrow.config"));
}

void CFerrowApp::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        QString his, lis;
        // The connect strings that go into the file are the two filled in here, not the members
        // themselves.
        ProtectedConnects(his, lis);
        ar << kSignature << kVersion << his << m_strHemoItemName << m_strHemoItemCode
           << m_bUploadHis;
        SiteLink::WriteBindSets(ar, m_hisSets);
        ar << lis << m_strInstrumentName << m_strInstrumentCode << m_bUploadLis;
        SiteLink::WriteBindSets(ar, m_lisSets);
        ar << m_strDeptName << m_strDeptCode << m_strSedItemName << m_strSedItemCode;
        return;
    }
    QString signature;
    qint32 version = 0;
    ar >> signature;
    // A file with another signature is left unread beyond this point, and the members keep the
    // values they had.
    if (signature != kSignature)
        return;
    ar >> version >> m_strHisConnect >> m_strHemoItemName >> m_strHemoItemCode >> m_bUploadHis;
    BindSets his;
    SiteLink::ReadBindSets(ar, his);
    m_hisSets = std::move(his);
    ar >> m_strLisConnect >> m_strInstrumentName >> m_strInstrumentCode >> m_bUploadLis;
    // Emptied before reading, so sets from an earlier load cannot stay in the list beside the new
    // ones.
    m_lisSets.clear();
    SiteLink::ReadBindSets(ar, m_lisSets);
    // Older files simply end sooner: version 1 stops after the LIS sets, version 2 after the
    // department. Reading on without these checks would run past the end of such a file; the
    // fields it lacks keep their present values.
    if (version > 1)
        ar >> m_strDeptName >> m_strDeptCode;
    if (version > 2)
        ar >> m_strSedItemName >> m_strSedItemCode;
}

int CFerrowApp::Download(int testDataId, int showErrors)
{
    return PlugIn::Guarded(showErrors, 0, [&] { return DownloadRecord(testDataId, showErrors); });
}

// Returns 0 when the record is not there, the HIS cannot be reached or neither kind has a request.
// Returns 1 when the record was updated, and also when it has no barcode, since then there is
// nothing to look up.
int CFerrowApp::DownloadRecord(int testDataId, int showErrors)
{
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
    // Both arrays are indexed by TestKind, whose values 0 and 1 are their two places. A further
    // kind would need a larger array here.
    SiteLink::CRow requests[2];
    bool found[2] = {false, false};
    // One query per kind, of which just the first row is used: the order by request time,
    // descending, makes that the newest. The department is an inner join, so a request whose
    // ORDERING_DEPT has no row in DEPT_DICT is not found.
    for (int kind : {kHemorheology, kSedimentation}) {
        Odbc::CStatement select(
            his, QStringLiteral(
                     "SELECT LAB_TEST_MASTER.*, DEPT_DICT.DEPT_NAME"
                     " FROM LAB_TEST_MASTER, LAB_TEST_ITEMS, DEPT_DICT"
                     " WHERE LAB_TEST_MASTER.TEST_NO = LAB_TEST_ITEMS.TEST_NO"
                     " AND LAB_TEST_MASTER.ORDERING_DEPT = DEPT_DICT.DEPT_CODE"
                     " AND LAB_TEST_MASTER.PATIENT_ID = ? AND LAB_TEST_ITEMS.ITEM_CODE = ?"
                     " AND (LAB_TEST_MASTER.RESULT_STATUS < '4' OR LAB_TEST_MASTER.RESULT_STATUS IS NULL)"
                     " ORDER BY LAB_TEST_MASTER.REQUESTED_DATE_TIME DESC"));
        select.Execute({barcode, ItemCode(kind)});
        found[kind] = requests[kind].Fetch(select);
    }
    if (!found[kHemorheology] && !found[kSedimentation])
        return 0;

    // With both requests found, the hemorheology one supplies the patient. With found = {false,
    // true} the index is 1 and the sedimentation request does.
    const SiteLink::CRow &patient = requests[found[kHemorheology] ? kHemorheology : kSedimentation];
    const auto set = [&record](const char *column, const QString &value) {
        record.SetOutsideText(QString::fromUtf8(column), value);
    };
    record.Edit();
    set("姓名", patient.Text(QStringLiteral("NAME")));
    // The column holds a yes/no value: 男 gives true, and other text, an empty SEX included, gives
    // false.
    record.SetFieldValue(QStringLiteral("性别"),
                         DaoValue(patient.Text(QStringLiteral("SEX")) == QStringLiteral("男")));
    // 年龄 is a number column: an empty AGE clears it.
    const QString age = patient.Text(QStringLiteral("AGE")).trimmed();
    record.SetFieldValue(QStringLiteral("年龄"), age.isEmpty() ? DaoValue() : DaoValue(age));
    set("送检目的", patient.Text(QStringLiteral("TEST_CAUSE")));
    set("临床诊断", patient.Text(QStringLiteral("RELEVANT_CLINIC_DIAG")));
    set("科别", patient.Text(QStringLiteral("DEPT_NAME")));
    set("送检医生", patient.Text(QStringLiteral("ORDERING_PROVIDER")));
    // Each number is written only when its request was found, so a number stored by an earlier
    // download stays when this one finds just the other kind.
    if (found[kHemorheology])
        set("血流变号", requests[kHemorheology].Text(QStringLiteral("TEST_NO")));
    if (found[kSedimentation])
        set("血沉号", requests[kSedimentation].Text(QStringLiteral("TEST_NO")));
    record.Update();
    record.TellNotStored(showErrors);
    return 1;
}

} // namespace Ferrow
