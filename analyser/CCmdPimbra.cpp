/*
 * Drives a needle arm and a syringe pump to mix tray tubes, carry samples into the measuring cell,
 * rinse the needle and wash the cell. Mix, AddSample and the asynchronous Clean look up the sample
 * code on the caller's thread and pass it to a worker, which answers with a window message. Pump
 * moves use absolute targets, so a sequence reads the position, changes one coordinate, moves and
 * waits. Sequences call each other while holding locks that the callee takes again, so these locks
 * must allow re-entry by the same thread. The flag bNeedleRinseDue makes the next mixing start
 * with a rinse.
 */
#include "analyser/CCmdPimbra.h"

#include "analyser/CDeviceException.h"
#include "analyser/CDeviceMotor.h"
#include "analyser/CDevicePump.h"
#include "analyser/CDeviceTest.h"
#include "analyser/CMotorParams.h"
#include "analyser/COverflowException.h"
#include "analyser/CPumpParams.h"
#include "analyser/CStringException.h"
#include "analyser/CUserException.h"
#include "analyser/ICmdDocument.h"
#include "analyser/VolumeSteps.h"
#include "model/CModelInfo.h"
#include "platform/CPrompter.h"
#include "platform/Clock.h"
#include "platform/TraceStatus.h"

#include <mutex>

namespace {

// The pump's axis argument is a bit mask: moves of x pass 1, of y 2 and of z, the syringe, 4.
// Combined values such as 3 or 5 address two axes in one SetSpeeds call.
constexpr int AxisZ = 4;
constexpr int WholeBlood = 0;
// The air the mixing draws above a whole-blood tube beyond the mix volume, and the air of
// the other kinds.
constexpr int CushionExtraUl = 1000;
constexpr int CapillaryCushionUl = 200;
constexpr int PlainCushionUl = 1000;
// Aspirated beyond the sample (and compensation) and after the dispense.
constexpr int SampleExtraUl = 200;
constexpr int AfterSampleAirUl = 800;
constexpr int SearchTries = 4;
constexpr quint32 StrokeWaitMs = 1500;
constexpr quint32 AspirateWaitMs = 3000;
constexpr quint32 WholeBloodSettleMs = 3000;
constexpr quint32 PlasmaSettleMs = 1000;
constexpr quint32 RinseWaitMs = 2000;
constexpr int DiscStopForce = 1000;
constexpr quint32 DemoStepMs = 1000;

void trace(const char *text)
{
    TraceStatus("%s", text);
}

} // namespace

int CCmdPimbra::Steps(double volumeUl, float ulPerStep)
{
    // An unusable factor becomes an exception here. Sequences convert their volumes before their
    // own first move, so a bad parameter ends them with the axes still at rest.
    const std::optional<int> steps = VolumeToSteps(volumeUl, ulPerStep);
    if (!steps)
        throw CStringException(QStringLiteral("泵参数错误: 每步体积 %1 µL 无效.").arg(double(ulPerStep)));
    return *steps;
}

int CCmdPimbra::HoleAngle(const CModelInfo &model, int stepsPerRevolution,
                          const std::array<qint32, 3> &ringOffsets, int position, int *ring)
{
    const int counts[3] = {model.nRing1, model.nRing2, model.nRing3};
    int before = 0;
    int r = 0;
    // Skips whole rings until the position falls inside one. With rings of 10, 20 and 30 holes,
    // position 12 gives before = 10 and r = 1, hence hole 2 of the second ring. A ring with no
    // holes is stepped over.
    while (r < 3 && before + counts[r] <= position) {
        before += counts[r];
        ++r;
    }
    // A negative position leaves the loop at once with r = 0, so its sign has to be tested
    // separately.
    if (ring)
        *ring = r < 3 && position >= 0 ? r : -1;
    if (r >= 3 || position < 0)
        return 0;
    const int k = position - before;
    const qint64 t = stepsPerRevolution;
    // The hole spacing is a whole number of steps, since the division comes before the
    // multiplication: 1000 steps over 3 holes give 333, and hole 2 lies at 666 plus the ring's
    // offset. The 64-bit arithmetic keeps the product from overflowing.
    qint64 angle = qint64(k) * (counts[r] ? t / counts[r] : 0) + ringOffsets[size_t(r)];
    // Guards the remainder against division by zero. With 3600 steps a revolution, an angle of
    // 3240 lies above half a turn and is expressed as -360.
    if (t != 0) {
        angle %= t;   // the remainder takes the sign of the angle
        if (angle > t / 2)
            angle -= t;
    }
    return int(angle);
}

void CCmdPimbra::MoveToHole(int position, int z)
{
    std::lock_guard arm(lockArm);
    CDeviceMotor *motor = MotorUnit();
    const CMotorParams &p = motor->MotorParams();
    int ring = -1;
    const int angle = HoleAngle(Model(), p.stepsPerRevolution, p.ringX, position, &ring);
    // Checked before the motor command, because HoleAngle also returns 0 for a position on no
    // ring, and 0 is a valid angle. The message counts holes from 1.
    if (ring < 0)
        throw CStringException(QStringLiteral("孔位 %1 不存在.").arg(position + 1));
    RepeatOrThrow([&] { return motor->MoveTo(7, angle, p.ringY[size_t(ring)], z); });
    Raise(motor->WaitReady(100));
}

void CCmdPimbra::Mix(int position)
{
    // The code is copied out of the hole here, so the worker never touches the document. Without a
    // hole it is 0.
    const CHole *hole = Document() ? Document()->GetHole(position) : nullptr;
    const SampleCode code = hole ? hole->nCode : 0;
    TraceStatus("[混匀] - 孔%d", position + 1);
    StartWorker([this, position, code](std::stop_token) { MixSequence(position, code); });
}

void CCmdPimbra::MixSequence(int position, SampleCode code)
{
    {
        // The enclosing block releases both locks before WM_CMD_MIXED is posted, so a sequence
        // started in response does not have to wait for this one.
        std::lock_guard arm(lockArm);
        std::lock_guard syringe(lockSyringe);
        Guarded([&] {
            CDevicePump *pump = PumpUnit();
            const CPumpParams &p = pump->PumpParams();
            const bool wholeBlood = SampleKind(code) == WholeBlood;
            // A mix volume of 700 µL gives whole blood a cushion of 1700 µL. The small cushion
            // needs both a capillary model and a code on the capillary channel; everything else
            // gets the plain one.
            int cushion = PlainCushionUl;
            if (wholeBlood)
                cushion = p.mixVolume + CushionExtraUl;
            else if (Model().bCapillary && SampleChannel(code) == kCapillaryChannel)
                cushion = CapillaryCushionUl;
            // Every step count before any axis moves.
            const int cushionSteps = Steps(cushion, p.aspirateUlPerStep);
            // The same volume needs two counts, as drawing and expelling have separate factors:
            // 500 µL is 1000 steps at 0.5 µL per step but 2000 at 0.25.
            const int mixIn = Steps(p.mixVolume, p.aspirateUlPerStep);
            const int mixOut = Steps(p.mixVolume, p.dispenseUlPerStep);

            // The rinse parks the arm and moves the syringe, so it must come before the arm goes
            // to the hole and before the pump position is read.
            if (bNeedleRinseDue) {
                trace("[混匀] - 清洗针");
                bNeedleRinseDue = false;
                CleanNeedle(SampleKind(code));
            }
            TraceStatus("[混匀] - 移到孔%d", position + 1);
            MoveToHole(position, 0);
            RepeatOrThrow([&] { return pump->SetSpeeds(AxisZ, p.poolDrainSpeed, p.poolFillSpeed, p.mixSpeed); });
            int x = 0, y = 0, z = 0;
            RepeatOrThrow([&] { return pump->ReadPosition(&x, &y, &z); });
            // A cushion that is already held is not drawn again, which would push the syringe a
            // further cushionSteps along. The needle is still at height 0 here, so it takes in
            // air; only afterwards is it lowered into the blood.
            if (!bAirCushionHeld) {
                if (wholeBlood)
                    TraceStatus("[混匀] - 吸入 %hd ul 空气", qint16(cushion));
                z += cushionSteps;
                RepeatOrThrow([&] { return pump->MoveTo(AxisZ, x, y, z); });
                WaitPumpIdle(AxisZ, 0);
            }
            // Other kinds get no strokes; for them the sequence ends with the needle above the
            // tube and the cushion drawn.
            if (wholeBlood) {
                MoveNeedleZ(MotorUnit()->MotorParams().mixZ);
                for (int i = 0; i < p.mixCount; ++i) {
                    TraceStatus("[混匀] - 吸入 %hd ul", p.mixVolume);
                    RepeatOrThrow([&] { return pump->ReadPosition(&x, &y, &z); });
                    z += mixIn;
                    RepeatOrThrow([&] { return pump->MoveTo(AxisZ, x, y, z); });
                    WaitPumpIdle(AxisZ, 0);
                    Pause(StrokeWaitMs);
                    TraceStatus("[混匀] - 吐出 %hd ul", p.mixVolume);
                    RepeatOrThrow([&] { return pump->ReadPosition(&x, &y, &z); });
                    z -= mixOut;
                    RepeatOrThrow([&] { return pump->MoveTo(AxisZ, x, y, z); });
                    WaitPumpIdle(AxisZ, 0);
                    Pause(StrokeWaitMs);
                }
                trace("[混匀] - 完成");
            }
        });
    }
    PostToWindow(WM_CMD_MIXED, WPARAM(qint64(position)), 0);
}

void CCmdPimbra::AddSample(int position)
{
    const CHole *hole = Document() ? Document()->GetHole(position) : nullptr;
    const SampleCode code = hole ? hole->nCode : 0;
    StartWorker([this, position, code](std::stop_token) { SampleSequence(position, code); });
}

void CCmdPimbra::SampleSequence(int position, SampleCode code)
{
    std::lock_guard arm(lockArm);
    // A unique_lock, because this lock is given back part way through while the arm and syringe
    // locks stay held to the end.
    std::unique_lock test(lockTest);
    std::lock_guard syringe(lockSyringe);
    CDeviceTest *t = TestUnit();
    // Nothing has moved yet; the stop message makes sure that the request still gets an answer.
    if (!t) {
        PostStopped(position);
        return;
    }
    // Set directly after the success message, so that a run does not post the stop message as
    // well.
    bool added = false;
    Guarded([&] {
        CDevicePump *pump = PumpUnit();
        const CPumpParams &p = pump->PumpParams();
        const bool wholeBlood = SampleKind(code) == WholeBlood;
        const int compensation = wholeBlood ? p.wholeBloodCompensation : 0;
        // More is drawn than is given out: with a sample of 800 µL and a compensation of 50 µL,
        // 1050 µL are aspirated and 850 µL dispensed, which leaves 200 µL in the needle. The
        // dispense count uses its own factor.
        const int aspirateSteps = Steps(p.sampleVolume + compensation + SampleExtraUl, p.aspirateUlPerStep);
        const int dispenseSteps = Steps(p.sampleVolume + compensation, p.samplingUlPerStep);
        const int airSteps = Steps(AfterSampleAirUl, p.aspirateUlPerStep);

        int x = 0, y = 0, z = 0;
        // AspirateSample builds its target from this reading without taking a new one, so the
        // syringe must not move in between.
        RepeatOrThrow([&] { return pump->ReadPosition(&x, &y, &z); });
        RepeatOrThrow([&] { return t->SetCuttingDisc(true, p.cuttingDiscForce); });
        RepeatOrThrow([&] { return pump->SetValves(0); });
        NeedleIntoTube(position, wholeBlood);
        AspirateSample(x, y, z, aspirateSteps);
        trace("[加样] - 到测试位");
        ArmToStation(ConePlateStation);
        DispenseSample(x, y, z, dispenseSteps);
        RepeatOrThrow([&] { return t->SetCuttingDisc(false, short(DiscStopForce)); });
        Pause(wholeBlood ? WholeBloodSettleMs : PlasmaSettleMs);
        // The test may start while the needle is rinsed.
        test.unlock();
        trace("[加样] - 完成");
        // The needle has to leave the cell before the syringe draws again, otherwise it would take
        // sample back in instead of air.
        MoveNeedleZ(0);
        RepeatOrThrow([&] { return pump->ReadPosition(&x, &y, &z); });
        z += airSteps;
        RepeatOrThrow([&] { return pump->SetSpeeds(AxisZ, p.poolDrainSpeed, p.needleWashFillSpeed, p.mixSpeed); });
        RepeatOrThrow([&] { return pump->MoveTo(AxisZ, x, y, z); });
        WaitPumpIdle(AxisZ, 0);
        // Posted before the rinse, so the window can go on with the test. A mixing started now
        // waits at lockArm until the rinse is over.
        PostToWindow(WM_CMD_SAMPLE_ADDED, WPARAM(qint64(position)), 0);
        added = true;
        trace("[加样] - 清洗针");
        CleanNeedle(SampleKind(code));
    });
    if (!added)
        PostStopped(position);
}

void CCmdPimbra::AspirateSample(int x, int y, int &z, int steps)
{
    CDevicePump *pump = PumpUnit();
    const CPumpParams &p = pump->PumpParams();
    TraceStatus("[加样] - 吸样 %hd ul", p.sampleVolume);
    z += steps;
    RepeatOrThrow([&] { return pump->SetSpeeds(AxisZ, p.poolDrainSpeed, p.needleWashFillSpeed, p.mixSpeed); });
    RepeatOrThrow([&] { return pump->MoveTo(AxisZ, x, y, z); });
    WaitPumpIdle(AxisZ, 0);
    Pause(AspirateWaitMs);
}

// Takes no lock itself: the caller must hold lockArm, as the sampling and the demonstration do.
// One station index selects the entry in all three coordinate tables.
void CCmdPimbra::ArmToStation(size_t station)
{
    CDeviceMotor *motor = MotorUnit();
    const CMotorParams &m = motor->MotorParams();
    RepeatOrThrow([&] { return motor->MoveTo(6, m.addX[station], m.addY[station], m.addZ[station]); });
    Raise(motor->WaitReady(100));
}

void CCmdPimbra::DispenseSample(int &x, int &y, int &z, int steps)
{
    CDevicePump *pump = PumpUnit();
    const CPumpParams &p = pump->PumpParams();
    TraceStatus("[加样] - 加样 %hd ul", p.sampleVolume);
    // A fresh reading replaces the caller's values, so the dispense starts from where the syringe
    // really stopped after aspirating.
    RepeatOrThrow([&] { return pump->ReadPosition(&x, &y, &z); });
    z -= steps;
    // Must follow the aspiration, which left mixSpeed set; without this the sample would be
    // dispensed at that speed.
    RepeatOrThrow([&] { return pump->SetSpeeds(AxisZ, p.poolDrainSpeed, p.needleWashFillSpeed, p.samplingSpeed); });
    RepeatOrThrow([&] { return pump->MoveTo(AxisZ, x, y, z); });
    WaitPumpIdle(AxisZ, 0);
}

void CCmdPimbra::NeedleIntoTube(int position, bool wholeBlood)
{
    const CMotorParams &m = MotorUnit()->MotorParams();
    TraceStatus("[加样] - 移动到孔位%d", position + 1);
    // Whole blood goes down to the mixing height in the same command. Other kinds stop at 0 first,
    // because their depth is still to be found.
    MoveToHole(position, wholeBlood ? m.mixZ : 0);
    if (wholeBlood)
        return;
    if (!m.plasmaUseSensor) {
        trace("[加样] - 不使用液位传感器.");
        MoveNeedleZ(m.straightSteps);
        return;
    }
    trace("[加样] - 检测液面");
    // Each miss lifts the needle back to 0, so every try searches from the top. After the fourth
    // miss it goes down to straightSteps, the depth also used without the sensor.
    for (int i = 0; i < SearchTries; ++i) {
        if (SearchLiquidLevel(m.furtherSteps, m.mixZ))
            return;
        MoveNeedleZ(0);
    }
    trace("[加样] - 液面检测超过重试次数, 不使用液面检测.");
    MoveNeedleZ(m.straightSteps);
}

void CCmdPimbra::CleanNeedle(int kind)
{
    // A failure stops at this Guarded and does not reach the one of a calling sequence, so a
    // mixing carries on after a failed rinse.
    Guarded([&] { CleanNeedleBody(kind); });
}

void CCmdPimbra::CleanNeedleBody(int kind)
{
    std::lock_guard arm(lockArm);
    std::lock_guard syringe(lockSyringe);
    std::lock_guard wash(lockWash);
    CDevicePump *pump = PumpUnit();
    const CPumpParams &p = pump->PumpParams();
    // Expels what a whole-blood mixing drew as its cushion, 1700 µL for a mix volume of 700,
    // converted with the dispense factor because the syringe now moves the other way. Other kinds
    // add nothing.
    const int cushionSteps = kind == WholeBlood ? Steps(p.mixVolume + CushionExtraUl, p.dispenseUlPerStep) : 0;
    TraceStatus("[清洗针] - 进水步数 %d", int(p.needleWashFillSteps));
    ParkArm();
    RepeatOrThrow([&] { return pump->SetValves(1); });
    RepeatOrThrow([&] { return pump->SetSpeeds(5, p.needleWashDrainSpeed, p.poolFillSpeed, p.needleWashFillSpeed); });
    int x = 0, y = 0, z = 0;
    RepeatOrThrow([&] { return pump->ReadPosition(&x, &y, &z); });
    z -= p.needleWashFillSteps;
    z -= cushionSteps;
    // The second pump valve is switched on just for the stroke and the pause after it. Both valve
    // groups are then set back in the reverse order of their setting, before the needle is raised.
    RepeatOrThrow([&] { return pump->SetPumpValves(1, 1, 0, 0); });
    RepeatOrThrow([&] { return pump->MoveTo(AxisZ, x, y, z); });
    WaitPumpIdle(AxisZ, 0);
    Pause(RinseWaitMs);
    RepeatOrThrow([&] { return pump->SetPumpValves(1, 0, 0, 0); });
    RepeatOrThrow([&] { return pump->SetValves(0); });
    MoveNeedleZ(0);
    // Reached only after every step has worked. A failed rinse throws past it, so a flag that the
    // caller has not already cleared stays set for the next mixing.
    bNeedleRinseDue = false;
}

void CCmdPimbra::Clean(int position, bool capillary, bool async)
{
    // The kind of the position's code; read here, on the caller's (UI) thread.
    const CHole *hole = Document() ? Document()->GetHole(position) : nullptr;
    const int kind = hole ? SampleKind(hole->nCode) : WholeBlood;
    if (!async) {
        CleanPool(kind);
        return;
    }
    StartWorker([this, position, kind, capillary](std::stop_token) {
        CleanPool(kind);
        PostToWindow(WM_CMD_CLEANED, WPARAM(qint64(position)), LPARAM(capillary));
    });
}

bool CCmdPimbra::CleanPool(int kind)
{
    // Sampling also takes lockTest before it asks for lockWash; keeping this order stops a wash
    // and a sampling from blocking each other.
    std::lock_guard test(lockTest);
    std::lock_guard fill(lockFill);
    std::lock_guard wash(lockWash);
    CDeviceTest *t = TestUnit();
    if (!t)
        return true;
    return Guarded([&] {
        CDevicePump *pump = PumpUnit();
        const CPumpParams &p = pump->PumpParams();
        RepeatOrThrow([&] { return pump->SetSpeeds(3, p.poolDrainSpeed, p.poolFillSpeed, p.needleWashFillSpeed); });
        RepeatOrThrow([&] { return t->SetCuttingDisc(true, p.cuttingDiscForce); });
        // Whole blood (kind 0) with the whole-blood count, as the pump block names the bytes.
        const int cycles = kind == WholeBlood ? p.wholeBloodCleanRounds : p.plasmaCleanRounds;
        int x = 0, y = 0, z = 0;
        for (int i = 0; i < cycles; ++i) {
            TraceStatus("[清洗池] - 排水 %d 步", int(p.poolDrainSteps));
            // The valves must be switched before each move: 2 for the drain, 0 for the fill. A
            // cycle ends with a full cell under the turning disc, which is why a drain has to
            // follow the loop.
            RepeatOrThrow([&] { return pump->SetValves(2); });
            RepeatOrThrow([&] { return pump->ReadPosition(&x, &y, &z); });
            x += p.poolDrainSteps;
            RepeatOrThrow([&] { return pump->MoveTo(1, x, y, z); });
            WaitPumpIdle(1, 0);
            TraceStatus("[清洗池] - 进水 %d 步", int(p.poolFillSteps));
            RepeatOrThrow([&] { return pump->SetValves(0); });
            RepeatOrThrow([&] { return pump->ReadPosition(&x, &y, &z); });
            y -= p.poolFillSteps;
            RepeatOrThrow([&] { return pump->MoveTo(2, x, y, z); });
            WaitPumpIdle(2, 0);
            // Negative seconds count as zero, as the conversion to unsigned would make them a very
            // long pause.
            Pause(quint32(qMax<qint16>(p.cuttingDiscSeconds, 0)) * 1000u);
        }
        trace("[清洗池] - 排干");
        // This call also stops the disc, which the wash itself only starts. What it raises is
        // caught by the surrounding Guarded.
        Drain(0);
        trace("[清洗池] - 完成");
    });
}

void CCmdPimbra::Drain(int)
{
    std::lock_guard test(lockTest);
    std::lock_guard wash(lockWash);
    CDeviceTest *t = TestUnit();
    if (!t)
        return;
    CDevicePump *pump = PumpUnit();
    const CPumpParams &p = pump->PumpParams();
    int x = 0, y = 0, z = 0;
    RepeatOrThrow([&] { return pump->ReadPosition(&x, &y, &z); });
    RepeatOrThrow([&] { return pump->SetSpeeds(1, p.poolDrainSpeed, p.poolFillSpeed, p.needleWashFillSpeed); });
    // Needed when Drain is called on its own; after a wash the disc is already turning.
    RepeatOrThrow([&] { return t->SetCuttingDisc(true, p.cuttingDiscForce); });
    RepeatOrThrow([&] { return pump->SetValves(2); });
    x += p.lastDrainSteps;
    RepeatOrThrow([&] { return pump->MoveTo(1, x, y, z); });
    WaitPumpIdle(1, 0);
    RepeatOrThrow([&] { return pump->SetValves(0); });
    RepeatOrThrow([&] { return t->SetCuttingDisc(false, p.cuttingDiscForce); });
}

void CCmdPimbra::Demo()
{
    if (!HasConePlate())
        return;
    // The shut-down may run inside the box's event loop: the object stays until this returns.
    const Ref self(this);
    // Set before the worker starts, otherwise its loop could see false and end at once.
    bDemoRunning = true;
    // Shared with the worker, so the flag is still alive while notify_all runs, even if Demo has
    // already seen true and returned.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    const bool started = StartWorker([this, finished](std::stop_token) {
        DemoSequence();
        finished->store(true);
        finished->notify_all();
    });
    AfxMessageBox(QStringLiteral("正在演示, 按确定停止!"), MB_OK);
    // The loop tests this flag once per round, so the wait below can last until the current round
    // with its three pauses has ended. If no worker started, nobody would set finished, hence the
    // condition.
    bDemoRunning = false;
    // In place of taking and releasing lockArm: wait until the run has ended.
    if (started)
        finished->wait(false);
}

void CCmdPimbra::DemoSequence()
{
    // Held for the whole run, so mixing, sampling and rinsing wait until the demonstration ends.
    std::lock_guard arm(lockArm);
    try {
        const CMotorParams &m = MotorUnit()->MotorParams();
        // At least 1, because the count is the divisor that wraps the position: with 60 positions,
        // 59 is followed by 0.
        const int positions = qMax(Model().nPositions, 1);
        int position = 0;
        size_t station = ConePlateStation;
        while (bDemoRunning) {
            const int p = position;
            position = (position + 1) % positions;
            MoveToHole(p, m.mixZ);
            Pause(DemoStepMs);
            ArmToStation(station);
            Pause(DemoStepMs);
            ParkArm();
            Pause(DemoStepMs);
            // Capillary models alternate between the two stations from round to round; the others
            // stay with the cone-plate station.
            if (Model().bCapillary)
                station = station == ConePlateStation ? CapillaryStation : ConePlateStation;
        }
    } catch (const CException &e) {
        // A device failure ends the run with a report. Returning normally afterwards lets the
        // worker signal the end that Demo waits for.
        PostErrorReport(e);
    }
}
