// The main frame's module hosts: loading the driver modules and the plug-ins, storing
// the side instruments' results, and the upload and download roads of the plug-ins.
#include "app/CMainFrame.h"

#include "app/CExtDevProp.h"
#include "app/CExtDevice.h"
#include "app/CHemraApp.h"
#include "app/CNetDevice.h"
#include "app/CNetDeviceProp.h"
#include "app/CSettingsSheet.h"
#include "app/IFrameDocument.h"
#include "app/ModuleCrashMarker.h"
#include "model/AppSettings.h"
#include "model/CHemraRecordset.h"
#include "model/TestRecords.h"
#include "platform/CMailbox.h"
#include "platform/CPrompter.h"
#include "platform/DaoException.h"
#include "platform/Database.h"
#include "platform/DriverModule.h"
#include "platform/ModuleFolder.h"

#include <QLocale>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// A module's date text: "yyyy-MM-dd" (a time after it ignored) or the system's short
// date; anything else is today.
QDate ReadDeviceDate(const char *text)
{
    if (!text)
        return QDate::currentDate();
    // The text belongs to the module: read at most a date and a time of it.
    const QString value = QString::fromUtf8(text, qstrnlen(text, 64)).trimmed();
    QDate date = QDate::fromString(value.left(10), QStringLiteral("yyyy-MM-dd"));
    if (date.isValid() && (value.size() == 10 || value.at(10).isSpace() || value.at(10) == QLatin1Char('T')))
        return date;
    const QLocale locale = QLocale::system();
    date = locale.toDate(value, QLocale::ShortFormat);
    if (!date.isValid())
        date = locale.toDateTime(value, QLocale::ShortFormat).date();
    if (!date.isValid())
        return QDate::currentDate();
    // Qt reads a two-digit year as 19yy; the instruments mean this century.
    if (!locale.dateFormat(QLocale::ShortFormat).contains(QLatin1String("yyyy")) && date.year() < 2000)
        date = date.addYears(100);
    return date;
}

// Half up to two decimals, as the instruments' own displays round.
float RoundRate(float rate)
{
    return float(std::trunc(double(rate) * 100.0 + 0.5) / 100.0);
}

} // namespace

// ---- loading -----------------------------------------------------------------------

void CMainFrame::LoadModules()
{
    ModuleCrashMarker marker(m_app.strProgramFolder);
    for (const QString &crashed : marker.TakeLeftovers())
        AfxMessageBox(crashed + QStringLiteral(" 上次加载时使程序异常退出, 已跳过"), MB_ICONWARNING);
    QStringList refused;
    LoadExtDevices(marker, refused);
    LoadNetDevices(marker, refused);
    if (!refused.isEmpty())
        AfxMessageBox(QStringLiteral("以下模块或文件夹可被其他用户更改, 未加载:\n") + refused.join(u'\n'), MB_ICONWARNING);
}

void CMainFrame::LoadExtDevices(ModuleCrashMarker &marker, QStringList &refused)
{
    const HWND window = CMailbox::handleOf(this);
    for (const QString &path : ModuleFolder::scan(m_app.strExtDevicePath, &refused)) {
        if (marker.IsSkipped(path))
            continue;
        auto device = std::make_unique<CExtDevice>();
        // From the constructor to the last call of the start: a crash in between names it.
        marker.Enter(path);
        if (!device->Load(path)) {
            marker.Leave();
            qCInfo(lcModules) << "not a driver module:" << device->errorString();
            continue;
        }
        CExtDevice &loaded = *devices.emplace_back(std::move(device));
        loaded.SetCallbackMsg(window, loaded.GetType() == 1 ? WM_DEVICE_VALUE : WM_DEVICE_RESULT);
        const QString startFlag = AppSettings::kDeviceStartPrefix + loaded.Description();
        if (m_app.Settings().GetProfileInt(AppSettings::kSettings, startFlag, 0) != 0)
            loaded.OpenDevice();
        marker.Leave();
    }
}

void CMainFrame::LoadNetDevices(ModuleCrashMarker &marker, QStringList &refused)
{
    for (const QString &path : ModuleFolder::scan(m_app.strNetDevicePath, &refused)) {
        if (marker.IsSkipped(path))
            continue;
        auto plugIn = std::make_unique<CNetDevice>();
        marker.Enter(path);
        if (!plugIn->Load(path)) {
            marker.Leave();
            qCInfo(lcModules) << "not a plug-in:" << plugIn->errorString();
            continue;
        }
        CNetDevice &loaded = *netDevices.emplace_back(std::move(plugIn));
        loaded.SetDBName(m_app.strDatabase);
        const QString check = AppSettings::kNetDeviceCheckPrefix + loaded.Description();
        marker.Leave();
        loaded.bEnabled = m_app.Settings().GetProfileInt(AppSettings::kNetDevice, check, 0) != 0;
    }
}

void CMainFrame::UnloadModules()
{
    // One by one, so that a module closing still finds the others loaded.
    while (!devices.empty())
        devices.pop_back();
    while (!netDevices.empty())
        netDevices.pop_back();
}

// ---- side instruments' results -----------------------------------------------------

bool CMainFrame::StoreDeviceValues(qint64 sample, QDate date, const std::function<void(CHemraRecordset &)> &write,
                                   const std::function<void(CHemraRecordset &)> &writeOptional)
{
    const qint64 serial = nEsrDelta + sample;
    if (serial < std::numeric_limits<int>::min() || serial > std::numeric_limits<int>::max()) {
        qCWarning(lcModules) << "result for sample" << sample << "dropped: sample number out of range";
        return false;
    }
    // A negative number would pick the day's first record (or the next number's).
    if (serial < 0) {
        qCWarning(lcModules) << "result for sample" << sample << "dropped: with the ESR offset" << nEsrDelta
                             << "its number" << serial << "is negative";
        return false;
    }
    Database *db = m_app.pDataDb.get();
    if (!db) {
        qCWarning(lcModules) << "result for sample" << serial << "of" << date << "dropped: no database";
        return false;
    }
    int testDataId = 0;
    std::vector<DaoException> notStored;
    try {
        // The record and every value of the result are stored together or not at all.
        DaoTransaction transaction(*db);
        std::unique_ptr<CHemraRecordset> record = m_app.GetTestRecord(int(serial), date, true);
        if (!record) {
            qCWarning(lcModules) << "result for sample" << serial << "of" << date << "dropped: no record";
            return false;
        }
        notStored = record->TakeNotStored();
        record->Edit();
        write(*record);
        record->Update();
        if (writeOptional) {
            DaoSavepoint savepoint(*db);
            try {
                record->Edit();
                writeOptional(*record);
                record->Update();
            } catch (const DaoException &e) {
                if (record->GetEditMode() != Recordset::dbEditNone)
                    record->CancelUpdate();
                qCWarning(lcModules) << "sample" << serial << "maximum rate not stored:" << e.message();
            }
            // Fails when the error ended the transaction: then nothing of the result stays.
            savepoint.Release();
        }
        record->ComputeDerivedIndices();
        testDataId = record->GetFieldInt(QStringLiteral("TestDataID"));
        transaction.Commit();
    } catch (const DaoException &e) {
        qCWarning(lcModules) << "result for sample" << serial << "of" << date << "dropped:" << e.message();
        return false;
    }
    // Told after the commit, so that no message box holds the database's write lock.
    for (const DaoException &e : notStored)
        AfxMessageBox(TestRecords::NotStoredText(int(serial), e), MB_ICONEXCLAMATION);
    if (m_document)
        m_document->RefreshRecord(testDataId);
    return true;
}

LRESULT CMainFrame::OnDeviceResult(WPARAM, LPARAM lParam)
{
    const auto *result = reinterpret_cast<const DeviceResult *>(lParam);
    if (!result || result->sampleIndex < 0)
        return 0;
    // Copied now: the record is the module's and valid only during this call.
    const DeviceResult values = *result;
    const QDate date = ReadDeviceDate(values.dateText);
    const auto write = [&values](CHemraRecordset &record) {
        if (values.esr > 0)
            record.SetFieldValue(QStringLiteral("血沉"), DaoValue(values.esr));
        if (values.hct > 0)
            record.SetFieldValue(QStringLiteral("压积"), DaoValue(values.hct));
    };
    std::function<void(CHemraRecordset &)> writeMaximum;
    if (values.size > 20) {
        writeMaximum = [&values](CHemraRecordset &record) {
            record.SetFieldValue(QStringLiteral("血沉最大沉降率"), DaoValue(RoundRate(values.maxRate)));
            record.SetFieldValue(QStringLiteral("血沉最大沉降率时间"), DaoValue(values.maxRateTime));
        };
    }
    StoreDeviceValues(values.sampleIndex, date, write, writeMaximum);
    return 0;
}

LRESULT CMainFrame::OnDeviceValue(WPARAM wParam, LPARAM lParam)
{
    // The module passes an int: a negative sample number arrives sign-extended.
    const qint64 sample = qint64(wParam);
    if (sample < 0)
        return 0;
    const float value = float(lParam) / 100.0f;
    StoreDeviceValues(sample, QDate::currentDate(), [value](CHemraRecordset &record) {
        record.SetFieldValue(QStringLiteral("血小板聚集率"), DaoValue(value));
    });
    return 0;
}

// ---- plug-ins ----------------------------------------------------------------------

LRESULT CMainFrame::OnRecordSaved(WPARAM wParam, LPARAM)
{
    const int testDataId = int(wParam);
    for (const auto &plugIn : netDevices) {
        if (plugIn->bEnabled && plugIn->AutoUpdate())
            plugIn->Upload(testDataId, 0);
    }
    return 0;
}

int CMainFrame::UploadRecords(const QList<int> &testDataIds)
{
    int used = 0;
    for (const auto &plugIn : netDevices) {
        if (!plugIn->bEnabled || !plugIn->CanUpload() || !plugIn->BeginUpload(1))
            continue;
        ++used;
        for (int id : testDataIds) {
            if (!plugIn->Upload(id, 1))
                break;
        }
        plugIn->EndUpload();
    }
    return used;
}

bool CMainFrame::DownloadRecord(int testDataId, int flag)
{
    for (const auto &plugIn : netDevices) {
        if (!plugIn->bEnabled || !plugIn->CanDownload() || !plugIn->BeginDownload(flag))
            continue;
        const bool changed = plugIn->Download(testDataId, flag);
        plugIn->EndDownload();
        return changed;
    }
    return false;
}

// ---- the settings pages ------------------------------------------------------------

void CMainFrame::OnExtDevices()
{
    CSettingsSheet sheet(this);
    sheet.addPage(new CExtDevProp(devices, m_app.Settings(), nEsrDelta), QStringLiteral("血沉仪"));
    m_app.RunModal(sheet);
}

void CMainFrame::OnNetDevices()
{
    CSettingsSheet sheet(this);
    sheet.addPage(new CNetDeviceProp(netDevices, m_app.Settings()), QStringLiteral("网络传输"));
    m_app.RunModal(sheet);
}
