// The intensive maintenance and its soak time, on the UI thread behind the wait dialog.

#include "document/CHemraDoc.h"

#include "analyser/CCmdPimbra.h"
#include "analyser/CDeviceException.h"
#include "analyser/CDeviceMotor.h"
#include "analyser/CDevicePump.h"
#include "analyser/COverflowException.h"
#include "analyser/CUserException.h"
#include "analyser/VolumeSteps.h"
#include "document/CommandLocks.h"
#include "document/DocumentSettings.h"
#include "document/IDocumentDialogs.h"
#include "model/AppSettings.h"
#include "platform/CPrompter.h"
#include "platform/CSettingsStore.h"
#include "platform/Clock.h"

#include <thread>

namespace {

// Soaks the cell in cleaning solution drawn from the tray, and keeps the soak time setting.
// OnMaintainIntensive checks the connection, prompts the operator and opens the wait dialog, then
// IntensiveMaintenanceBody takes the command locks, draws, dispenses, soaks and cleans the needle.
// As this occupies the UI thread, the waits are short polls that keep looking at the Cancel button
// and the shut-down. Early ends travel as exceptions: Stopped ends quietly, and
// OnMaintainIntensive turns a drain fault or a device error into a message.
constexpr int kAxisZ = 4;
constexpr int kAxesYZ = 6;
constexpr double kDrawUl = 5000;     // the cleaning solution drawn from tray position 1
constexpr double kDispenseUl = 2000; // the part of it put into the cell
constexpr int kMaxSoakMinutes = 60;
constexpr quint32 kPollMs = 100;

// The procedure ends: Cancel, or a limit that was reported.
struct Stopped
{
};

} // namespace

int CHemraDoc::SoakMinutes(int setting)
{
    // Values out of range become the longest soak, not the nearest limit: -1 and 61 both give 60.
    // Zero is valid and means no soak.
    return setting < 0 || setting > kMaxSoakMinutes ? kMaxSoakMinutes : setting;
}

QString CHemraDoc::SoakText(int remainingSeconds)
{
    const int minutes = remainingSeconds / 60;
    const int seconds = remainingSeconds % 60;
    // Whole minutes are tested first, so 120 shows 2 minutes and 0 shows 0 minutes; 45 shows
    // seconds only and 125 shows 2 minutes 5 seconds.
    if (seconds == 0)
        return QStringLiteral("浸泡中(剩余%1分)...").arg(minutes);
    if (minutes == 0)
        return QStringLiteral("浸泡中(剩余%1秒)...").arg(seconds);
    return QStringLiteral("浸泡中(剩余%1分%2秒)...").arg(minutes).arg(seconds);
}

void CHemraDoc::OnSoakTime()
{
    using namespace DocumentSettings;
    if (!pDialogs)
        return;
    CSettingsStore store(CSettingsStore::kWorkstation);
    const int current = store.GetProfileInt(AppSettings::kSettings, kSoakTime, kSoakTimeDefault);
    const std::optional<int> value =
        pDialogs->AskNumber(QStringLiteral("请输入强力维护时的浸泡时间(分钟):"), current);
    // The number is stored as entered; SoakMinutes applies the range when the procedure reads it.
    if (value && *value != current)
        store.WriteProfileInt(AppSettings::kSettings, kSoakTime, *value);
}

void CHemraDoc::OnMaintainIntensive()
{
    // The cast gives null for a missing connection and for another command type alike, so one test
    // covers both.
    auto *cmd = dynamic_cast<CCmdPimbra *>(pCmd.get());
    if (!cmd) {
        AfxMessageBox(QStringLiteral("请先联机!"), MB_ICONSTOP);
        return;
    }
    // The shut-down may run while the box or the wait dialog pumps events: the object stays
    // until this returns, and the procedure ends once it has begun.
    const CCmd::Ref hold(cmd);
    if (AfxMessageBox(QStringLiteral("请在 1 号孔位放入5ml特殊清洗液.\n准备好后按确定.\n按取消终止."),
                      MB_OKCANCEL | MB_ICONINFORMATION)
        != IDOK)
        return;
    std::unique_ptr<IWaitDialog> wait = pDialogs ? pDialogs->NewWaitDialog(QStringLiteral("维护")) : nullptr;
    if (!wait) {
        AfxMessageBox(QStringLiteral("由于系统资源出现问题, 维护将终止!"), MB_ICONSTOP);
        return;
    }
    try {
        IntensiveMaintenanceBody(*cmd, *wait);
    } catch (const Stopped &) {
    } catch (const COverflowException &) {
        // The wait dialog goes before the alarm and the message box, so the two are not on screen
        // together.
        wait.reset();
        OnDrainFault();
    } catch (const CUserException &) {
    } catch (const CException &e) {
        wait.reset();
        e.ReportError();
    }
}

void CHemraDoc::IntensiveMaintenanceBody(CCmdPimbra &cmd, IWaitDialog &wait)
{
    CDevicePump &pump = *cmd.PumpUnit();
    CDeviceMotor &motor = *cmd.MotorUnit();
    const CPumpParams &p = pump.PumpParams();
    const CMotorParams &m = motor.MotorParams();

    // Throws instead of returning a flag, so it can end the procedure from inside movePump too.
    auto cancelled = [&] {
        if (wait.CheckCancelButton() || cmd.ShuttingDown())
            throw Stopped();
    };
    // Both step counts before anything moves.
    const std::optional<int> drawSteps = VolumeToSteps(kDrawUl, p.aspirateUlPerStep);
    // Drawing and dispensing have their own volume per step, so this count cannot be taken as a
    // share of the draw count.
    const std::optional<int> dispenseSteps = VolumeToSteps(kDispenseUl, p.dispenseUlPerStep);
    if (!drawSteps || !dispenseSteps) {
        AfxMessageBox(QStringLiteral("泵组件参数中的每步体积无效, 维护将终止!"), MB_ICONSTOP);
        throw Stopped();
    }

    // Nothing else may move the arm meanwhile: every lock, tried while the dialog lives.
    wait.SetStatus(QStringLiteral("等待其它工作完成..."));
    // Returning false from the callback gives up the wait for the locks, and complete() then tells
    // that not all were obtained.
    CommandLocks locks(cmd, [&] {
        if (wait.CheckCancelButton() || cmd.ShuttingDown())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kLockStepMs));
        return true;
    });
    if (!locks.complete())
        throw Stopped();

    auto setSpeeds = [&] {
        CDeviceDesc::RepeatOrThrow([&] { return pump.SetSpeeds(kAxisZ, p.poolDrainSpeed, p.poolFillSpeed, p.mixSpeed); });
    };
    // The needle pump by steps, then its idle wait, with the dialog alive.
    auto movePump = [&](int steps) {
        int x = 0, y = 0, z = 0;
        // MoveTo takes absolute targets, so x and y go back as read and only z shifts. From z =
        // 1000, steps of -400 lead to 600.
        CDeviceDesc::RepeatOrThrow([&] { return pump.ReadPosition(&x, &y, &z); });
        setSpeeds();
        CDeviceDesc::RepeatOrThrow([&] { return pump.MoveTo(kAxisZ, x, y, z + steps); });
        const quint64 started = tickMs();
        while (!cmd.IsPumpIdle(kAxisZ)) {
            cancelled();
            // The limit counts from the start of this wait, so a pump that never reports idle
            // cannot hold the locks for good.
            if (tickMs() - started >= kPumpIdleLimitMs) {
                AfxMessageBox(QStringLiteral("注射泵长时间没有停止, 维护将终止!"), MB_ICONSTOP);
                throw Stopped();
            }
            sleepMs(kPollMs);
        }
    };

    wait.SetStatus(QStringLiteral("吸入清洗液..."));
    cancelled();
    cmd.MoveToHole(0, 0);
    // Cancel is looked at between the moves, so one already under way is finished first.
    cancelled();
    cmd.MoveNeedleZ(m.mixZ);
    cancelled();
    movePump(*drawSteps);

    wait.SetStatus(QStringLiteral("将2ml清洗液加入清洗池..."));
    cancelled();
    CDeviceDesc::RepeatOrThrow([&] { return motor.MoveTo(kAxesYZ, m.washX, m.washY, m.washZ); });
    ThrowIfFailed(motor.WaitReady(int(kPollMs)));
    cancelled();
    // The minus sign reverses the draw. Of the 5000 µl drawn, 2000 go into the cell and 3000 are
    // not dispensed here.
    movePump(-*dispenseSteps);

    const CSettingsStore store(CSettingsStore::kWorkstation);
    const int minutes = SoakMinutes(store.GetProfileInt(AppSettings::kSettings, DocumentSettings::kSoakTime,
                                                        DocumentSettings::kSoakTimeDefault));
    const quint64 soakMs = quint64(minutes) * 60 * 1000;
    const quint64 started = tickMs();
    // No remaining time equals -1, so the first pass is sure to set the text.
    int shown = -1;
    for (;;) {
        const quint64 elapsed = tickMs() - started;
        if (elapsed >= soakMs)
            break;
        // The break above keeps this unsigned difference positive. The division drops fractions,
        // so 59.9 s shows as 59, and the text is set only when the second changes, not at every
        // poll.
        const int remaining = int((soakMs - elapsed) / 1000);
        if (remaining != shown) {
            wait.SetStatus(SoakText(remaining));
            shown = remaining;
        }
        // Cancel ends only the soak: the needle is cleaned all the same.
        if (wait.CheckCancelButton())
            break;
        // Unlike Cancel, a shut-down leaves at once and skips the needle cleaning.
        if (cmd.ShuttingDown())
            throw Stopped();
        sleepMs(kPollMs);
    }

    wait.SetStatus(QStringLiteral("正在清洗..."));
    // Reached after a full soak as well as a cancelled one; no Cancel check stands between the two
    // passes.
    cmd.CleanNeedle(0);
    cmd.CleanNeedle(0);
}
