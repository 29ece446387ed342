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

// Written Null when 0.
const char *const kIndices[][2] = {
    {"HighShearVisc", "全血高切还原粘度"}, {"LowShearVisc", "全血低切还原粘度"},
    {"Rigidity", "红细胞刚性指数"},         {"Assemble", "红细胞聚集指数"},
    {"EquationK", "血沉方程K值"},           {"HighShearOppositeVisc", "全血高切相对指数"},
    {"LowShearOppositeVisc", "全血低切相对指数"}, {"TransformTK", "红细胞变形指数TK"},
};
// Written only when not 0.
const char *const kLabValues[][2] = {
    {"Proteid", "纤维蛋白原"},           {"Cholesterin", "血胆固醇"},     {"Glyceride", "甘油三脂"},
    {"Albumen", "高密脂蛋白"},           {"Bloodsugar", "血糖"},          {"ThrombusLen", "体外血栓长度"},
    {"ThrombusdryWeight", "体外血栓干重"}, {"PlateletAdhere", "血小板粘附率"}, {"Electrophoresis", "红细胞电泳"},
    {"PlateletAssemble", "血小板聚集率"},
};
const char *const kViscColumns[] = {"BloodValueHighHigh", "BloodValueHigh", "BloodValueMiddle", "BloodValueLow"};

DaoValue NullIfZero(float value)
{
    return value == 0 ? DaoValue() : DaoValue(value);
}

} // namespace

float Round2(float value)
{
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

int CNolbeApp::UploadToTarget(int testDataId)
{
    // SQLite would open an empty name as a private temporary database and a missing
    // file as a new one: both fail here as the missing file of another system would.
    if (m_strTarget.isEmpty() || !QFileInfo(m_strTarget).isFile())
        throw DaoException(QStringLiteral("找不到文件 '%1'.").arg(m_strTarget));
    Database target;
    target.Open(m_strTarget, Database::Mode::ReadWrite);
    std::unique_ptr<Database> source = OpenDatabase(Database::Mode::ReadOnly);

    PlugIn::CHemraRecordset record(source.get());
    record.OpenRecord(testDataId);
    PlugIn::CViscSet visc(source.get());
    visc.SetFilter(QStringLiteral("TestDataID = ?"), {testDataId});
    visc.SetSort(QStringLiteral("ShearRate DESC"));
    visc.Open();

    // The day alone, so that the row is found again whatever time the date carries.
    const QDate day = record.GetFieldValue(QStringLiteral("日期")).dateTime().date();
    const QString key = QString::number(record.GetFieldInt(QStringLiteral("序号")));

    CZorvikSet checks(&target);
    checks.SetFilter(QStringLiteral("CheckDate = ? AND CheckNum = ?"), {DaoValue(day), key});
    checks.Open();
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

    for (const char *column : kViscColumns) {
        DaoValue value;
        if (!visc.IsEOF()) {
            if (visc.m_Visc > 0)
                value = DaoValue(Round2(visc.m_Visc));
            visc.MoveNext();
        }
        checks.SetFieldValue(QString::fromLatin1(column), value);
    }

    checks.SetFieldValue(QStringLiteral("PlasmaValue"), NullIfZero(Round2(record.GetFieldFloat(QStringLiteral("血浆粘度")))));
    checks.SetFieldValue(QStringLiteral("ESR"), NullIfZero(record.GetFieldFloat(QStringLiteral("血沉"))));
    checks.SetFieldValue(QStringLiteral("Press"), NullIfZero(record.GetFieldFloat(QStringLiteral("压积"))));

    float para[2] = {0, 0};
    const QByteArray model = record.GetFieldBytes(QStringLiteral("全血粘度数据"));
    if (model.size() == 8)
        std::memcpy(para, model.constData(), 8);
    checks.SetFieldValue(QStringLiteral("Para1"), para[0]);
    checks.SetFieldValue(QStringLiteral("Para2"), para[1]);

    for (const auto &[column, item] : kIndices)
        checks.SetFieldValue(QString::fromLatin1(column), NullIfZero(Round2(record.GetFieldFloat(QString::fromUtf8(item)))));
    for (const auto &[column, item] : kLabValues) {
        const float value = Round2(record.GetFieldFloat(QString::fromUtf8(item)));
        if (value != 0)
            checks.SetFieldValue(QString::fromLatin1(column), value);
    }
    checks.SetFieldValue(QStringLiteral("Result"), record.BuildAnalysisText());
    checks.Update();
    return 1;
}

} // namespace Nolbe
