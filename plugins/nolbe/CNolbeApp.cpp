/*
 * Copies one test record into a row of a second database, adding the row or updating the one with
 * the same day and number. UploadToTarget opens the target first, then the source record and its
 * viscosity rows, finds or adds the row, lets CopyValues fill the measured columns and adds the
 * model parameters and analysis text before Update. The target path and the refresh option come
 * from the settings store and are changed through the configuration dialog.
 */
#include "plugins/nolbe/CNolbeApp.h"

#include "platform/CSettingsStore.h"
#include "platform/DaoException.h"
#include "plugins/PlugInRecords.h"
#include "plugins/nolbe/CConfigDlg.h"

#include <QFileInfo>
#include <cmath>
#include <cstring>

namespace Nolbe {

namespace {

const QString kSection = QStringLiteral("Settings");
const QString kTargetEntry = QStringLiteral("数据库");
const QString kRefreshEntry = QStringLiteral("Refresh");

// Written Null when 0, in the order of TargetColumns::indices.
const char *const kIndexItems[] = {"全血高切还原粘度", "全血低切还原粘度", "红细胞刚性指数", "红细胞聚集指数",
                                   "血沉方程K值", "全血高切相对指数", "全血低切相对指数", "红细胞变形指数TK"};
// Written only when not 0, in the order of TargetColumns::lab.
const char *const kLabItems[] = {"纤维蛋白原", "血胆固醇", "甘油三脂", "高密脂蛋白", "血糖", "体外血栓长度",
                                 "体外血栓干重", "血小板粘附率", "红细胞电泳", "血小板聚集率"};

// Columns and items are paired by position: indices[i] receives kIndexItems[i] and lab[i] receives
// kLabItems[i]. Inserting or moving an entry in one list needs the same change in the other, or
// values land in the wrong columns.
const TargetColumns kChecks = {
    {"BloodValueHighHigh", "BloodValueHigh", "BloodValueMiddle", "BloodValueLow"},
    "PlasmaValue", "ESR", "Press",
    {"HighShearVisc", "LowShearVisc", "Rigidity", "Assemble", "EquationK", "HighShearOppositeVisc",
     "LowShearOppositeVisc", "TransformTK"},
    {"Proteid", "Cholesterin", "Glyceride", "Albumen", "Bloodsugar", "ThrombusLen", "ThrombusdryWeight",
     "PlateletAdhere", "Electrophoresis", "PlateletAssemble"},
};

// A 0 stands for no result here. Where the value is rounded first, a small one counts as 0 too:
// 0.004 rounds to 0 and is stored as Null.
DaoValue NullIfZero(float value)
{
    return value == 0 ? DaoValue() : DaoValue(value);
}

} // namespace

float Round2(float value)
{
    // Adding 0.5 before cutting rounds a positive value to the nearest hundredth: 3.456 gives
    // 345.6, then 346.1, cut to 346, so 3.46.
    return float(std::trunc(double(value) * 100 + 0.5) / 100);
}

void CNolbeApp::InitInstance()
{
    LoadSettings();
}

void CNolbeApp::LoadSettings()
{
    const CSettingsStore settings(ModuleName());
    m_strTarget = settings.GetProfileString(kSection, kTargetEntry);
    // The automatic update is on until a saved setting turns it off.
    m_bRefresh = settings.GetProfileInt(kSection, kRefreshEntry, 1);
}

void CNolbeApp::SaveSettings() const
{
    CSettingsStore settings(ModuleName());
    settings.WriteProfileString(kSection, kTargetEntry, m_strTarget);
    settings.WriteProfileInt(kSection, kRefreshEntry, m_bRefresh);
}

void CNolbeApp::DoConfig(HWND parent)
{
    CConfigDlg dialog(m_strTarget, m_bRefresh != 0, WidgetOf(parent));
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_strTarget = dialog.Target();
    m_bRefresh = dialog.Refresh() ? 1 : 0;
    SaveSettings();
}

void CNolbeApp::OpenTarget(Database &target) const
{
    // SQLite would open an empty name as a private temporary database and a missing
    // file as a new one: both fail here as the missing file of another system would.
    if (m_strTarget.isEmpty() || !QFileInfo(m_strTarget).isFile())
        throw DaoException(QStringLiteral("找不到文件 '%1'.").arg(m_strTarget));
    target.Open(m_strTarget, Database::Mode::ReadWrite);
}

void OpenSource(int testDataId, PlugIn::CHemraRecordset &record, PlugIn::CViscSet &visc)
{
    record.OpenRecord(testDataId);
    visc.SetFilter(QStringLiteral("TestDataID = ?"), {testDataId});
    // Highest shear rate first, the order in which kChecks lists its viscosity columns from
    // BloodValueHighHigh down to BloodValueLow. CopyValues pairs them by position alone.
    visc.SetSort(QStringLiteral("ShearRate DESC"));
    visc.Open();
}

void CopyValues(Recordset &target, const PlugIn::CHemraRecordset &record, PlugIn::CViscSet &visc,
                const TargetColumns &columns)
{
    // Each column takes the next row. A viscosity of 0 or less still uses up its column but is
    // stored as Null, so later values do not shift. With three rows and the four columns of
    // kChecks, the last gets Null, which also clears a value from an earlier upload; rows beyond
    // the columns are not used.
    for (const char *column : columns.visc) {
        DaoValue value;
        if (!visc.IsEOF()) {
            if (visc.m_Visc > 0)
                value = DaoValue(Round2(visc.m_Visc));
            visc.MoveNext();
        }
        target.SetFieldValue(QString::fromLatin1(column), value);
    }
    target.SetFieldValue(QString::fromLatin1(columns.plasma),
                         NullIfZero(Round2(record.GetFieldFloat(QStringLiteral("血浆粘度")))));
    // Sedimentation and haematocrit are copied without the rounding applied to the other values.
    target.SetFieldValue(QString::fromLatin1(columns.esr), NullIfZero(record.GetFieldFloat(QStringLiteral("血沉"))));
    target.SetFieldValue(QString::fromLatin1(columns.press), NullIfZero(record.GetFieldFloat(QStringLiteral("压积"))));
    for (int i = 0; i < 8; ++i)
        target.SetFieldValue(QString::fromLatin1(columns.indices[i]),
                             NullIfZero(Round2(record.GetFieldFloat(QString::fromUtf8(kIndexItems[i])))));
    for (int i = 0; i < 10; ++i) {
        const float value = Round2(record.GetFieldFloat(QString::fromUtf8(kLabItems[i])));
        // A column without a name is skipped, and a 0 writes nothing, so a value already in the
        // target row stays. The indices above differ: there a 0 overwrites with Null.
        if (columns.lab[i] && value != 0)
            target.SetFieldValue(QString::fromLatin1(columns.lab[i]), value);
    }
}

std::optional<std::array<float, 2>> ModelParameters(const PlugIn::CHemraRecordset &record)
{
    const QByteArray model = record.GetFieldBytes(QStringLiteral("全血粘度数据"));
    // Two 4-byte floats make 8 bytes. Any other size, an empty field included, means no usable
    // model and must be turned away before the copy, which always reads 8. memcpy is used because
    // the bytes need not be aligned for a float.
    if (model.size() != 8)
        return std::nullopt;
    std::array<float, 2> para{};
    std::memcpy(para.data(), model.constData(), 8);
    return para;
}

int CNolbeApp::UploadToTarget(int testDataId)
{
    Database target;
    // Comes before the source is opened, so a wrong target path fails before any record is read.
    OpenTarget(target);
    std::unique_ptr<Database> source = OpenDatabase(Database::Mode::ReadOnly);
    PlugIn::CHemraRecordset record(source.get());
    PlugIn::CViscSet visc(source.get());
    OpenSource(testDataId, record, visc);

    // The day alone, so that the row is found again whatever time the date carries.
    const QDate day = record.GetFieldValue(QStringLiteral("日期")).dateTime().date();
    // The number is turned into text because CheckNum is both searched and stored as text.
    const QString key = QString::number(record.GetFieldInt(QStringLiteral("序号")));

    CZorvikSet checks(&target);
    checks.SetFilter(QStringLiteral("CheckDate = ? AND CheckNum = ?"), {DaoValue(day), key});
    checks.Open();
    // No match means a new row, which needs its two key columns set. Otherwise the row found is
    // edited, so uploading a record again updates it instead of adding a second one.
    if (checks.IsBOF() && checks.IsEOF()) {
        checks.AddNew();
        checks.SetFieldValue(QStringLiteral("CheckDate"), DaoValue(day));
        checks.SetFieldValue(QStringLiteral("CheckNum"), key);
    } else {
        checks.Edit();
    }

    try {
        checks.SetFieldValue(QStringLiteral("RecordNum"), record.GetFieldText(QStringLiteral("条码")));
    } catch (...) {
        // A workstation without the column keeps the number as it was.
    }

    CopyValues(checks, record, visc, kChecks);
    // Without a usable model both parameters are stored as 0, not as Null.
    const auto para = ModelParameters(record).value_or(std::array<float, 2>{0, 0});
    checks.SetFieldValue(QStringLiteral("Para1"), para[0]);
    checks.SetFieldValue(QStringLiteral("Para2"), para[1]);
    checks.SetFieldValue(QStringLiteral("Result"), record.BuildAnalysisText());
    // DAO holds the changes since AddNew or Edit in a buffer until Update, so an exception before
    // this point leaves the target row unwritten.
    checks.Update();
    return 1;
}

} // namespace Nolbe
