// The motor page's two long tools: the liquid-level sensor performance test and the
// filling tool.
#include "pages/C485MotorPage.h"

#include "analyser/CCmdPimbra.h"
#include "analyser/CDeviceException.h"
#include "analyser/CDeviceMotor.h"
#include "analyser/CDevicePump.h"
#include "analyser/VolumeSteps.h"
#include "model/CModelInfo.h"
#include "platform/CPrompter.h"
#include "platform/CSettingsStore.h"
#include "platform/Sound.h"
#include "widgets/CWaitDlg.h"

#include <QApplication>
#include <QComboBox>
#include <mutex>

namespace {

// The unit error of a search that found no liquid, without its unit letter.
constexpr int NoLiquidLevel = 0x8107;

// Closes the progress dialog on every way out.
class WaitDialog
{
public:
    // The dialog opens with the object and closes with it, so an exception thrown by a command in
    // the middle of a sequence also takes it off the screen.
    explicit WaitDialog(QWidget *parent) { dlg.Create(parent); }
    ~WaitDialog() { dlg.DestroyWindow(); }
    WaitDialog(const WaitDialog &) = delete;
    WaitDialog &operator=(const WaitDialog &) = delete;
    CWaitDlg dlg;
};

} // namespace

// Learns the tube's bottom from a needle placed by hand, then repeats raise, search and classify
// until the user cancels. Counts, average and maximum are local, so each run starts from zero.
void C485MotorPage::OnLevelSensorTest()
{
    int reference = 0, plus = 0, minus = 0;
    if (!ReadInt(IDC_REFERENCE, reference) || !ReadInt(IDC_PLUS, plus) || !ReadInt(IDC_MINUS, minus))
        return;
    // The tolerances are offsets from the reference: 1000 with plus 50 and minus 30 gives a band
    // of 970 to 1050.
    const int upper = reference + plus;
    const int lower = reference - minus;
    const bool homing =
        AfxMessageBox(QStringLiteral("每次检测时加样针回零吗?"), MB_YESNO | MB_ICONQUESTION) == IDYES;
    CDeviceMotor *unit = Unit();
    RunHandler([&] {
        // With the motors released the needle can be moved by hand. The message box then holds the
        // sequence until it is in place.
        Send([&] { return unit->ReleaseMotors(true); });
        if (AfxMessageBox(QStringLiteral("请将加样针手动移动到要测试液面的试管底部位置."),
                          MB_OKCANCEL | MB_ICONINFORMATION)
            != IDOK)
            return;
        // 6 moves arm and needle, 4 the needle alone. Without homing the arm simply stays over the
        // tube where the user put it.
        const int mask = homing ? 6 : 4;
        Send([&] { return unit->MoveTo(mask, 0, 0, 0); });
        WaitReady(unit);
        int sx = 0, sy = 0, sz = 0;
        // The position is derived from the way back to 0: if returning took -3200 needle steps,
        // the needle had stood at 3200. This must be read before another move replaces the last
        // steps.
        Send([&] { return unit->ReadLastSteps(&sx, &sy, &sz); });
        const int tube = -sy;     // the arm at the tube, used when homing every cycle
        const int bottom = -sz;   // the tube's bottom: the search's depth limit

        WaitDialog wait(QApplication::activeWindow());
        wait.dlg.move(wait.dlg.x(), mapToGlobal(QPoint(0, 0)).y());
        wait.dlg.SetStatus(QStringLiteral("正在测试液位传感器, 按取消停止."));
        double sum = 0;
        int success = 0, failure = 0, above = 0, below = 0, found = 0, sensor = 0, sensorMax = 0;
        // Clears the figures left by an earlier run, including those that are shown only when
        // their case occurs.
        for (int id : {IDC_SUCCESS, IDC_ABOVE, IDC_ABOVE_Z, IDC_FAILURE, IDC_BELOW, IDC_BELOW_Z,
                       IDC_LEVEL_Z, IDC_AVERAGE_Z, IDC_SENSOR, IDC_SENSOR_MAX})
            SetDlgItemInt(id, 0);

        while (!wait.dlg.CheckCancelButton()) {
            // With mask 4 the arm target is ignored and only the needle goes up. With mask 6 the
            // arm also returns to the tube, which it left at the end of the previous cycle.
            Send([&] { return unit->MoveTo(mask, 0, tube, 0); });
            WaitReady(unit);
            Send([&] { return unit->SearchLevel(0, bottom); });
            // Waits on the unit directly to get the result back, because a search without liquid
            // is an outcome to count here and must not end the test.
            const CCommandResult searched = unit->WaitReady(100);
            // The mask clears bits 16 to 23, where the unit letter sits: 0x00418107 becomes 0x8107
            // and matches. Errors with another code go to ThrowIfFailed and end the test.
            if (searched.Failed() && (searched.nCode & ~0x00FF0000) == NoLiquidLevel) {
                ++failure;
                Beep(1000, 200);
                SetDlgItemInt(IDC_FAILURE, failure);
            } else {
                ThrowIfFailed(searched);
                int x = 0, y = 0, z = 0;
                Send([&] { return unit->ReadPosition(&x, &y, &z); });
                int first = 0;
                Send([&] { return unit->ReadSensor(&first, &sensor); });
                sensorMax = qMax(sensorMax, sensor);
                SetDlgItemInt(IDC_LEVEL_Z, z);
                ++found;
                sum += z;
                // found was raised just above, so the division is never by zero. The average
                // covers found levels only and drops its fraction: 1001 and 1002 show 1001.
                SetDlgItemInt(IDC_AVERAGE_Z, int(sum / found));
                switch (LevelSensorResult(z, lower, upper)) {
                case LevelClass::Below:
                    SetDlgItemInt(IDC_BELOW, ++below);
                    SetDlgItemInt(IDC_BELOW_Z, z);
                    break;
                case LevelClass::Above:
                    SetDlgItemInt(IDC_ABOVE, ++above);
                    SetDlgItemInt(IDC_ABOVE_Z, z);
                    break;
                case LevelClass::Inside:
                    SetDlgItemInt(IDC_SUCCESS, ++success);
                    break;
                }
                SetDlgItemInt(IDC_SENSOR, sensor);
                SetDlgItemInt(IDC_SENSOR_MAX, sensorMax);
            }
            // A cancel noticed here ends the test without the homing move.
            if (wait.dlg.CheckCancelButton())
                break;
            if (homing) {
                Send([&] { return unit->MoveTo(6, 0, 0, 0); });
                WaitReady(unit);
            }
        }
    });
}

// Puts the same amount into each tube of a range with the needle pump. Input is checked and
// converted to pump steps before anything moves.
void C485MotorPage::OnFill()
{
    int first = 0, last = 0, volume = 0;
    if (!ReadInt(IDC_FIRST_TUBE, first) || !ReadInt(IDC_LAST_TUBE, last) || !ReadInt(IDC_VOLUME, volume))
        return;
    const int unitIndex = m_unit->currentIndex();
    const int positions = Model().nPositions;
    if (first < 1 || first > positions || last < 1 || last > positions) {
        AfxMessageBox(QStringLiteral("请输入有效的孔位范围."), MB_ICONEXCLAMATION);
        return;
    }
    CSettingsStore settings(CSettingsStore::kWorkstation);
    // Saved once the range is accepted, so the inputs are remembered even if the fill is refused
    // further down.
    settings.WriteProfileInt(kFillSection, kFillVolume, volume);
    settings.WriteProfileInt(kFillSection, kFillUnit, unitIndex);

    CDevicePump *pump = Bus().PumpUnit();
    auto *set = dynamic_cast<CCmdPimbra *>(&Bus());
    if (!pump || !set)
        return;
    int steps = volume;
    if (unitIndex != 1) {
        // A µL per step of 0 would give no step count at all: refused before anything moves.
        const std::optional<int> s = VolumeToSteps(volume, pump->PumpParams().samplingUlPerStep);
        if (!s) {
            AfxMessageBox(QStringLiteral("加样时每步uL数无效, 请先在\"加样和混匀\"页设置一个大于 0 的值."),
                          MB_ICONEXCLAMATION);
            return;
        }
        steps = *s;
    }
    // A range entered backwards is accepted: 8 to 3 becomes 3 to 8. This has to precede SetRange,
    // whose upper end would otherwise be negative; here it is 8 - 3 + 1 = 6 tubes.
    if (last < first)
        std::swap(first, last);
    CDeviceMotor *motor = Unit();
    const int mixZ = motor->MotorParams().mixZ;

    WaitDialog wait(this);
    wait.dlg.SetRange(0, last - first + 1);
    wait.dlg.SetStep(1);
    RunHandler(
        [&] {
            // The two locks the mixing takes, so that no sequence moves the arm or the
            // needle pump meanwhile; an error releases both.
            std::lock_guard arm(Bus().lockArm);
            // Arm first, then syringe: code that takes both one after the other in the opposite
            // order could deadlock with this.
            std::lock_guard syringe(Bus().lockSyringe);
            const CPumpParams &p = pump->PumpParams();
            int x = 0, y = 0, z = 0;
            // The pump is moved to absolute positions, so its starting point is needed. Each tube
            // lowers z by steps: from 60000 with 5000 steps, the targets are 55000, 50000 and so
            // on.
            Send([&] { return pump->ReadPosition(&x, &y, &z); });
            Send([&] { return pump->SetValves(0); });
            Send([&] { return pump->SetSpeeds(4, p.poolDrainSpeed, p.needleWashFillSpeed, p.samplingSpeed); });
            for (int tube = first; tube <= last; ++tube) {
                // Cancel is looked at only between tubes, so a tube that has been started gets its
                // full amount.
                if (wait.dlg.CheckCancelButton())
                    break;
                set->MoveToHole(tube - 1, mixZ);
                z -= steps;
                Send([&] { return pump->MoveTo(4, x, y, z); });
                // The pump must finish before the next MoveToHole, or water would still be running
                // while the needle leaves the tube.
                Bus().WaitPumpIdle(4, 0);
                wait.dlg.StepIt();
            }
            // Reached after a cancel as well, since that only leaves the loop: the needle goes up
            // to 0 and the arm to the wash position.
            Send([&] { return motor->MoveTo(6, 0, motor->MotorParams().washY, 0); });
            WaitReady(motor);
        },
        true);
}
