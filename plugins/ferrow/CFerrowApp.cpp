#include "plugins/ferrow/CFerrowApp.h"

#include "model/CViscSet.h"
#include "platform/CArchive.h"
#include "platform/CArchiveException.h"
#include "platform/DaoException.h"
#include "platform/ProtectedText.h"
#include "plugins/PlugInRecords.h"
#include "plugins/odbc/OdbcConnection.h"
#include "plugins/sitelink/SiteLinkCalls.h"

#include <QFile>

#include <stdexcept>

namespace Ferrow {

namespace {

const QString kSignature = QStringLiteral("ferrow.config");
constexpr qint32 kVersion = 3;

void ReadSets(CArchive &ar, BindSets &sets)
{
    qint32 count = 0;
    ar >> count;
    if (count < 0)
        throw std::range_error("bad count");
    for (qint32 i = 0; i < count; ++i) {
        auto set = ar.ReadNewObject<SiteLink::CBindItems>();
        if (set)
            sets.push_back(std::move(set));
    }
}

void WriteSets(CArchive &ar, const BindSets &sets)
{
    ar << qint32(sets.size());
    for (const auto &set : sets)
        ar.WriteObject(set.get());
}

} // namespace

const CClassRegistry &SettingsRegistry()
{
    return SiteLink::Registry();
}

CFerrowApp::CFerrowApp() = default;
CFerrowApp::~CFerrowApp() = default;

const QString &CFerrowApp::ItemCode(int testKind) const
{
    return testKind == kSedimentation ? m_strSedItemCode : m_strHemoItemCode;
}

void CFerrowApp::InitInstance()
{
    m_strSettingsPath = SystemFolder() + QStringLiteral("Ferrow.config");
    QFile file(m_strSettingsPath);
    if (file.open(QIODevice::ReadOnly))
        ReadSettings(file.readAll());
    m_pRecord = nullptr;
    m_pVisc = nullptr;
}

void CFerrowApp::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        QString his, lis, error;
        if (!ProtectConnectString(m_strHisConnect, his, error)
            || !ProtectConnectString(m_strLisConnect, lis, error))
            throw PlugIn::PlugInError(error);
        ar << kSignature << kVersion << his << m_strHemoItemName << m_strHemoItemCode
           << m_bUploadHis;
        WriteSets(ar, m_hisSets);
        ar << lis << m_strInstrumentName << m_strInstrumentCode << m_bUploadLis;
        WriteSets(ar, m_lisSets);
        ar << m_strDeptName << m_strDeptCode << m_strSedItemName << m_strSedItemCode;
        return;
    }
    QString signature;
    qint32 version = 0;
    ar >> signature;
    if (signature != kSignature)
        return;
    ar >> version >> m_strHisConnect >> m_strHemoItemName >> m_strHemoItemCode >> m_bUploadHis;
    BindSets his;
    ReadSets(ar, his);
    m_hisSets = std::move(his);
    ar >> m_strLisConnect >> m_strInstrumentName >> m_strInstrumentCode >> m_bUploadLis;
    m_lisSets.clear();
    ReadSets(ar, m_lisSets);
    if (version > 1)
        ar >> m_strDeptName >> m_strDeptCode;
    if (version > 2)
        ar >> m_strSedItemName >> m_strSedItemCode;
}

bool CFerrowApp::ReadSettings(const QByteArray &bytes)
{
    try {
        CArchive ar(bytes, &SettingsRegistry());
        Serialize(ar);
        return true;
    } catch (...) {
        // A file cut short: the HIS sets go, the LIS sets read whole stay.
        m_hisSets.clear();
        return false;
    }
}

QByteArray CFerrowApp::SettingsBytes() const
{
    QByteArray bytes;
    CArchive ar(&bytes, &SettingsRegistry());
    const_cast<CFerrowApp *>(this)->Serialize(ar);
    ar.Flush();
    return bytes;
}

void CFerrowApp::SaveSettings() const
{
    PlugIn::SaveSettingsFile(m_strSettingsPath, [this] { return SettingsBytes(); });
}

int CFerrowApp::Download(int testDataId, int showErrors)
{
    return PlugIn::Guarded(showErrors, 0, [&] { return DownloadRecord(testDataId); });
}

int CFerrowApp::DownloadRecord(int testDataId)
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
    SiteLink::CRow requests[2];
    bool found[2] = {false, false};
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

    const SiteLink::CRow &patient = requests[found[kHemorheology] ? kHemorheology : kSedimentation];
    const auto set = [&record](const char *column, const QString &value) {
        record.SetFieldValue(QString::fromUtf8(column), DaoValue(value));
    };
    record.Edit();
    set("姓名", patient.Text(QStringLiteral("NAME")));
    record.SetFieldValue(QStringLiteral("性别"),
                         DaoValue(patient.Text(QStringLiteral("SEX")) == QStringLiteral("男")));
    // 年龄 is a number column: an empty AGE clears it.
    const QString age = patient.Text(QStringLiteral("AGE")).trimmed();
    record.SetFieldValue(QStringLiteral("年龄"), age.isEmpty() ? DaoValue() : DaoValue(age));
    set("送检目的", patient.Text(QStringLiteral("TEST_CAUSE")));
    set("临床诊断", patient.Text(QStringLiteral("RELEVANT_CLINIC_DIAG")));
    set("科别", patient.Text(QStringLiteral("DEPT_NAME")));
    set("送检医生", patient.Text(QStringLiteral("ORDERING_PROVIDER")));
    if (found[kHemorheology])
        set("血流变号", requests[kHemorheology].Text(QStringLiteral("TEST_NO")));
    if (found[kSedimentation])
        set("血沉号", requests[kSedimentation].Text(QStringLiteral("TEST_NO")));
    record.Update();
    return 1;
}

} // namespace Ferrow
