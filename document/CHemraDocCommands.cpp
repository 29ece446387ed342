// The document's menu and tool-bar commands: tests, maintenance, the calibration, the
// control runs, the unit parameter file, and their enabling rules.

#include "document/CHemraDoc.h"

#include "analyser/MakeTempFileName.h"
#include "document/DocumentCommands.h"
#include "document/DocumentSettings.h"
#include "document/IDocumentDialogs.h"
#include "document/IGroupInputDlg.h"
#include "document/IPageDialogs.h"
#include "document/IPaneView.h"
#include "document/IScreenServices.h"
#include "model/AppSettings.h"
#include "model/ModelTable.h"
#include "platform/CPrompter.h"
#include "platform/CSettingsStore.h"
#include "platform/TraceStatus.h"

#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

// Routes the document's command ids to whatever serves each one, and decides when those commands
// are enabled. OnCommand hands an id to the pane, a dialog, pCmd or a handler further down, while
// OnUpdateCommand asks UpdateMaintenanceCommand first and settles the remaining ids itself. The
// calibration sheet, the control runs and the parameter import share one pattern: a Backup is
// written, the live values are changed, and then they are either kept or reloaded from that
// backup. Parameter writes to the instrument go through WriteWithRetry, so the operator decides
// when to give up.
constexpr int kServiceLevel = 1000;       // the service sheet and the parameter import
constexpr int kSteadyStateLevel = 2000;

bool AskYes(const QString &question)
{
    return AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Repeats the write while it fails and the operator chooses Retry; true once it worked.
bool WriteWithRetry(const std::function<bool()> &write)
{
    // There is no limit on the attempts, so the callback must be one that can be run again from
    // its beginning after a failure.
    for (;;) {
        if (write())
            return true;
        if (AfxMessageBox(QStringLiteral("保存参数失败!"), MB_RETRYCANCEL | MB_ICONSTOP) != IDRETRY)
            return false;
    }
}

// A backup of something in a new temporary file, removed when the scope ends. Usable
// only once the whole backup is written; else the operator has been told.
class Backup
{
public:
    // The save runs inside the constructor. An empty path skips it and counts as a failure too.
    // The message is shown here, so a caller only has to return when written() is false.
    explicit Backup(const std::function<bool(const QString &)> &save) : m_path(MakeTempFileName())
    {
        if (!m_path.isEmpty() && save(m_path)) {
            m_written = true;
            return;
        }
        AfxMessageBox(QStringLiteral("不能保存参数的备份, 操作没有开始."), MB_ICONSTOP);
    }
    // Removal depends on the path and not on m_written, so a half-written file goes as well.
    // Whoever reloads the backup must do so while this object is in scope.
    ~Backup()
    {
        if (!m_path.isEmpty())
            QFile::remove(m_path);   // a failure is of no consequence
    }
    // A copy would remove the same file a second time, possibly while the other object still needs
    // it.
    Backup(const Backup &) = delete;
    Backup &operator=(const Backup &) = delete;
    bool written() const { return m_written; }
    const QString &path() const { return m_path; }

private:
    QString m_path;
    bool m_written = false;
};

} // namespace

IPaneView *CHemraDoc::UsablePane() const
{
    // A disabled pane is reported like an absent one, so callers need a single null test.
    return pPane && pPane->IsPaneEnabled() ? pPane : nullptr;
}

bool CHemraDoc::UnitsBusy() const
{
    // Single-position models keep position 0 queued for the whole run, idle or not: there
    // the queue says nothing, the position's state and the pane's operation do.
    const bool autoSampler = GetCurrentModel()->bAutoSampler;
    // With one position queued, an auto-sampler model is busy already; a single-position model
    // goes on to the check of the position states below. There 1 to 5 count as busy, while 0 and 6
    // do not.
    if (bMaintRunning || bInitRunning || (pCmd && pCmd->GetRunCount() > 0) || nMode != 0
        || (autoSampler && !queue.IsEmpty()))
        return true;
    // A position the lost line stopped waits only for 取消测试 or a retest.
    return std::any_of(holes.begin(), holes.end(),
                       [](const CHole &h) { return h.nState >= 1 && h.nState <= 5 && !IsStopped(h); });
}

// The result tells whether the id is known here, not whether something was done: a command that
// finds no pane, dialog or connection still returns true.
bool CHemraDoc::OnCommand(int id)
{
    const bool autoSampler = GetCurrentModel()->bAutoSampler;
    switch (id) {
    case ID_WHOLE_BLOOD_TEST:
    case ID_PLASMA_TEST:
    case ID_ASSISTED_SAMPLING:
    case ID_CAPILLARY_PLASMA_TEST:
        OnTestStart(id);
        return true;
    case ID_PAUSE:
        // Resuming does more than clear the flag: SetPaused(false) also offers the first two queue
        // entries to pCmd again.
        SetPaused(!bPaused);
        return true;
    case ID_ALARM_ACK:
        SetAlarmSound(false);
        return true;
    case ID_CLEAN_NEEDLE:
        StartMaintenance(0);
        return true;
    case ID_CLEAN_CELL:
    case ID_CLEAN_CAPILLARY:
        // With an auto-sampler both cleanings run as maintenance jobs, 1 for the cell and 4 for
        // the capillary. Otherwise the pane carries them out, and without a usable pane nothing
        // happens.
        if (autoSampler) {
            StartMaintenance(id == ID_CLEAN_CELL ? 1 : 4);
        } else if (IPaneView *pane = UsablePane()) {
            id == ID_CLEAN_CELL ? pane->OnClean() : pane->OnCleanCapillary();
        }
        return true;
    case ID_DRAIN:
        StartMaintenance(2);
        return true;
    case ID_MAINTAIN:
        StartMaintenance(3);
        return true;
    case ID_MAINTAIN_INTENSIVE:
        OnMaintainIntensive();
        return true;
    case ID_SOAK_TIME:
        OnSoakTime();
        return true;
    case ID_RESET:
        OnInitInstrument();
        return true;
    case ID_OPTIONS:
        // Checked here as well: a shortcut may come before the enabling is updated.
        if (pCmd && !UnitsBusy())
            pCmd->ServiceSettings();
        return true;
    case ID_CALIBRATE:
        OnCalibrate();
        return true;
    case ID_MANUAL_TEST:
        if (pPages)
            pPages->RunManualTest();
        return true;
    case ID_SYSTEM_CHECK:
        if (pPages)
            pPages->RunSystemCheck();
        return true;
    case ID_STEADY_STATE:
        if (pPages)
            pPages->RunSteadyState();
        return true;
    case ID_DEMO:
        if (!pCmd)
            AfxMessageBox(QStringLiteral("没有联机, 请重新进入程序!"));
        else
            pCmd->Demo();
        return true;
    case ID_VERIFY:
    case ID_PLASMA_VERIFY:
        OnControlRun(id);
        return true;
    case ID_CALIBRATE_CAPILLARY:
        OnCalibrateCapillary();
        return true;
    case ID_ADJUST_VOLUME:
        if (pCmd && !UnitsBusy())
            pCmd->AdjustSamplingWizard();
        return true;
    case ID_EXPORT_OPTIONS:
        OnExportOptions();
        return true;
    case ID_IMPORT_OPTIONS:
        OnImportOptions();
        return true;
    case ID_AUTO_CLEAN:
        OnAutoClean();
        return true;
    case ID_FILE_PRINT:
        if (pCurrent && pDialogs)
            pDialogs->PrintRecord(*pCurrent);
        return true;
    default:
        return false;
    }
}

// Returns true when the id was dealt with, even if the command ends up disabled; false passes it
// on to the rest of OnUpdateCommand.
bool CHemraDoc::UpdateMaintenanceCommand(int id, CommandState &state) const
{
    const CModelInfo &model = *GetCurrentModel();
    const bool cmd = pCmd != nullptr;
    const bool maintenance = bMaintRunning;
    const bool queueEmpty = queue.IsEmpty();
    switch (id) {
    case ID_CLEAN_NEEDLE:
        // The queue counts only with an auto-sampler, because a single-position model keeps
        // position 0 queued throughout its run and would otherwise never offer this then.
        state.enabled = !maintenance && cmd && !(model.bAutoSampler && !queueEmpty);
        return true;
    case ID_CLEAN_CELL:
    case ID_CLEAN_CAPILLARY:
        state.enabled = model.bAutoSampler ? cmd && !maintenance && queueEmpty : UsablePane() && cmd;
        return true;
    case ID_DRAIN:
        state.enabled = !maintenance && cmd && queueEmpty;
        return true;
    case ID_MAINTAIN:
    case ID_MAINTAIN_INTENSIVE:
        state.enabled = model.bAutoSampler && cmd && !maintenance;
        return true;
    // The state stays as the caller set it. Changing the soak time touches only the settings
    // store, so it needs no connection.
    case ID_SOAK_TIME:
        return true;
    case ID_RESET:
        state.enabled = cmd && model.bAutoSampler;
        return true;
    case ID_PAUSE:
        state.enabled = cmd;
        state.checked = bPaused;
        return true;
    case ID_ALARM_ACK:
        state.enabled = bAlarmRunning;
        return true;
    default:
        return false;
    }
}

bool CHemraDoc::OnUpdateCommand(int id, CommandState &state)
{
    if (UpdateMaintenanceCommand(id, state))
        return true;
    const CModelInfo &model = *GetCurrentModel();
    const bool cmd = pCmd != nullptr;
    // Includes the connection test, so rules built on idle need not repeat it.
    const bool idle = cmd && pCmd->GetRunCount() == 0;
    const bool queueEmpty = queue.IsEmpty();
    const bool calibration = pCalibration != nullptr;
    // Without the dialogs the level is 0, which is below both thresholds and leaves the
    // level-bound commands disabled.
    const int level = pDialogs ? pDialogs->CurrentLevel() : 0;
    switch (id) {
    case ID_WHOLE_BLOOD_TEST:
    case ID_PLASMA_TEST:
    case ID_ASSISTED_SAMPLING:
    case ID_CAPILLARY_PLASMA_TEST:
        state.enabled = cmd && (model.bAutoSampler || UsablePane());
        return true;
    case ID_OPTIONS:
        // Level 999 is refused and 1000 accepted, provided no unit is busy. OnCommand repeats the
        // busy test but not the level.
        state.enabled = cmd && level >= kServiceLevel && !UnitsBusy();
        return true;
    case ID_IMPORT_OPTIONS:
        state.enabled = cmd && level >= kServiceLevel;
        return true;
    case ID_CALIBRATE:
        state.enabled = cmd && calibration;
        return true;
    case ID_MANUAL_TEST:
    case ID_DEMO:
        state.enabled = cmd && queueEmpty;
        return true;
    case ID_STEADY_STATE:
        // A level of 1000 opens the options but not this command, which needs 2000.
        state.enabled = cmd && queueEmpty && level >= kSteadyStateLevel;
        return true;
    case ID_SYSTEM_CHECK:
        state.enabled = cmd && model.bConePlate;
        return true;
    case ID_VERIFY:
        state.enabled = idle && model.bConePlate && calibration;
        return true;
    case ID_PLASMA_VERIFY:
        state.enabled = idle && calibration;
        return true;
    case ID_ADJUST_VOLUME:
        state.enabled = cmd && model.bAutoSampler && !UnitsBusy();
        return true;
    case ID_EXPORT_OPTIONS:
        state.enabled = cmd;
        return true;
    case ID_CALIBRATE_CAPILLARY:
        state.enabled = model.bCapillary && model.bAutoSampler && idle && calibration;
        return true;
    case ID_AUTO_CLEAN:
    case ID_FILE_PRINT:
        return true;
    default:
        return false;
    }
}

// ---- tests ---------------------------------------------------------------------------

void CHemraDoc::OnTestStart(int id)
{
    // Without an auto-sampler the pane runs the test. OnCommand passes four ids, so the final else
    // can only be assisted sampling.
    if (!GetCurrentModel()->bAutoSampler) {
        IPaneView *pane = UsablePane();
        if (!pane)
            return;
        if (id == ID_WHOLE_BLOOD_TEST)
            pane->OnWholeBloodTest();
        else if (id == ID_PLASMA_TEST)
            pane->OnPlasmaTest();
        else if (id == ID_CAPILLARY_PLASMA_TEST)
            pane->OnCapillaryPlasmaTest();
        else
            pane->SetAssistedSampling(true);
        return;
    }
    if (id == ID_WHOLE_BLOOD_TEST || id == ID_PLASMA_TEST)
        BatchEntry(id == ID_WHOLE_BLOOD_TEST ? 0 : 1);
}

void CHemraDoc::BatchEntry(int kind)
{
    if (!pScreens)
        return;
    std::unique_ptr<IGroupInputDlg> dlg = pScreens->NewGroupInputDlg();
    if (!dlg)
        return;
    dlg->nFirstHole = 1;
    dlg->nLastHole = GetPositionCount();
    dlg->nKind = kind;
    // Passing false reads the next number without using it up, so a cancelled dialog leaves the
    // numbering as it was.
    dlg->nFirstSerial = GetNextSerial(kind, false);
    // The last number follows from the span in either direction: positions 1 to 10 starting at
    // serial 21 give 21 + 9 = 30.
    dlg->nLastSerial = dlg->nFirstSerial + std::abs(dlg->nLastHole - dlg->nFirstHole);
    if (dlg->DoModal() != IDOK)
        return;
    // From the first to the last as entered, counting down when the last is lower.
    const int step = dlg->nLastHole >= dlg->nFirstHole ? 1 : -1;
    int serial = dlg->nFirstSerial;
    // The end test sits inside the loop so that both ends are included and a single position runs
    // once. Entering 5 to 3 with serial 21 queues positions 5, 4 and 3 as 21, 22 and 23.
    for (int position = dlg->nFirstHole;; position += step, ++serial) {
        // The dialog counts positions from 1, QueueTest from 0. Only the first entry opens its
        // record, and each accepted one moves the next serial past its own. A refusal ends the
        // batch, but entries queued before it stay.
        if (!QueueTest(position - 1, SampleCode(dlg->nKind), serial, position == dlg->nFirstHole, true))
            break;
        if (position == dlg->nLastHole)
            break;
    }
}

// ---- the calibration -----------------------------------------------------------------

void CHemraDoc::OnCalibrate()
{
    if (!pPages || !pCalibration)
        return;
    // Must come before the sheet opens, since the sheet works on the live calibration and this
    // file is the only way back.
    Backup backup([this](const QString &path) { return pCalibration->Save(path); });
    if (!backup.written())
        return;
    const bool ok = pPages->RunCalibrationSheet();
    // OK saves without a question. After a cancel the operator is asked only if something changed;
    // a no, or no change, brings the backup back.
    if (ok || (pCalibration->IsModified() && AskYes(QStringLiteral("标定参数已经改变, 是否保存?"))))
        SaveCalibration();
    else
        RestoreCalibration(backup.path());
    // Cleared on both paths, so that the next IsModified test speaks only of changes made after
    // this run.
    pCalibration->SetModified(false);
}

void CHemraDoc::OnControlRun(int id)
{
    if (!pPages || !pCalibration || !pCmd)
        return;
    Backup backup([this](const QString &path) { return pCalibration->Save(path); });
    if (!backup.written())
        return;
    if (id == ID_VERIFY)
        pPages->RunWholeBloodControl();
    else
        pPages->RunPlasmaControl();
    // pCmd is tested again because the connection may have gone while the control dialog was open.
    // At storage level 1 or below no question is asked and the changes are dropped in favour of
    // the backup.
    if (pCalibration->IsModified() && pCmd && pCmd->GetStorageLevel() > 1
        && AskYes(QStringLiteral("参数已经改变, 是否保存?"))) {
        // The local save comes first, so giving up on the instrument write keeps the new
        // calibration here and does not bring the backup back.
        pCalibration->Save();
        WriteWithRetry([this] {
            // The cursor lives inside the callback, so it is gone again before the retry box
            // appears.
            WaitCursor cursor(pDialogs);
            return LoadDeviceParams(true);
        });
    } else {
        RestoreCalibration(backup.path());
    }
    pCalibration->SetModified(false);
}

// No backup is taken because nothing is put back afterwards; a cancel merely skips the save.
void CHemraDoc::OnCalibrateCapillary()
{
    if (!pPages || !pCalibration)
        return;
    // This dialog keeps what it changed even when it is cancelled.
    if (pPages->RunCapillaryCalibration() && pCalibration->IsModified())
        SaveCalibration();
    pCalibration->SetModified(false);
}

// Expects the path of a Backup that is still in scope, and a calibration that is not null.
void CHemraDoc::RestoreCalibration(const QString &backup)
{
    if (!pCalibration->Load(backup))
        AfxMessageBox(QStringLiteral("不能恢复原来的标定参数, 请检查标定!"), MB_ICONSTOP);
}

void CHemraDoc::SaveCalibration()
{
    pCalibration->Save();
    // The tests run from left to right, so the question appears only when there is a connection
    // with a storage level above 1. In the other cases the local save is all that happens.
    if (!pCmd || pCmd->GetStorageLevel() <= 1 || !AskYes(QStringLiteral("将标定参数保存到仪器?")))
        return;
    const bool written = WriteWithRetry([this] {
        WaitCursor cursor(pDialogs);
        return LoadDeviceParams(true);
    });
    if (written)
        TraceStatus("保存标定参数成功!");
}

// ---- the unit parameter file ---------------------------------------------------------

void CHemraDoc::OnExportOptions()
{
    if (!pCmd)
        return;
    const QString path = CPrompter::instance().saveFileName(nullptr, QStringLiteral("导出选项"), QString(), QString());
    if (path.isEmpty())
        return;
    bool saved = false;
    {
        WaitCursor cursor(pDialogs);
        saved = pCmd->SaveSettings(path);
    }
    if (!saved)
        AfxMessageBox(QStringLiteral("导出参数失败"));
}

void CHemraDoc::OnImportOptions()
{
    if (!pCmd)
        return;
    const QString path = CPrompter::instance().openFileName(nullptr, QStringLiteral("导入选项"), QString(), QString());
    if (path.isEmpty())
        return;
    // Taken from the present settings before the chosen file is read, so a failed import can be
    // undone.
    Backup backup([this](const QString &file) { return pCmd->SaveSettings(file); });
    if (!backup.written())
        return;
    bool loaded = false;
    {
        WaitCursor cursor(pDialogs);
        loaded = pCmd->LoadSettings(path);
    }
    if (!loaded) {
        // A load that fails may already have changed some values, hence the reload. If that fails
        // as well, the operator sees both messages.
        if (!pCmd->LoadSettings(backup.path()))
            AfxMessageBox(QStringLiteral("不能恢复原来的参数!"), MB_ICONSTOP);
        AfxMessageBox(QStringLiteral("读取参数失败!"));
        return;
    }
    pCmd->SaveSettings(QString());
    if (!AskYes(QStringLiteral("导入成功, 是否保存到仪器?")))
        return;
    if (WriteWithRetry([this] { return pCmd->WriteParamsToInstrument(); }))
        TraceStatus("保存参数成功!");
}

void CHemraDoc::OnAutoClean()
{
    using namespace DocumentSettings;
    if (!pDialogs)
        return;
    // The dialog gets copies, so a cancel leaves the members untouched.
    int after = nAutoCleanAfter;
    int times = nAutoCleanTimes;
    if (!pDialogs->RunAutoClean(after, times))
        return;
    nAutoCleanAfter = after;
    nAutoCleanTimes = times;
    // Members and store are updated together, so the running values and the stored ones agree.
    CSettingsStore store(CSettingsStore::kWorkstation);
    store.WriteProfileInt(AppSettings::kSettings, kAutoCleanAfter, after);
    store.WriteProfileInt(AppSettings::kSettings, kAutoCleanTimes, times);
}
