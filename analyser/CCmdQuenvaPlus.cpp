/*
 * Adds a capillary path beside the cone-plate one and picks between them by the channel bit in a
 * position's sample code. Sampling and the asynchronous rinse run on workers that take the arm and
 * syringe locks first, drive pump, motor and capillary unit under Guarded, and report by posting
 * to the window. A worker that fails before its completion message posts a stop instead, so a
 * waiting sequence is not left without an answer. Positions without the channel bit go to the base
 * class.
 */
#include "analyser/CCmdQuenvaPlus.h"

#include "analyser/CDeviceCapillary.h"
#include "analyser/CDeviceMotor.h"
#include "analyser/CDevicePump.h"
#include "analyser/CMotorParams.h"
#include "analyser/CPumpParams.h"
#include "analyser/ICmdDocument.h"
#include "platform/TraceStatus.h"

#include <mutex>

namespace {

// The capillary sampling draws a fifth more than it dispenses; the excess stays in the
// needle until the rinse.
constexpr int AspiratePercent = 120;

// Both bits must be set: a capillary code with bit 0 clear does not hold back the queue.
bool isCapillaryPlasma(SampleCode code)
{
    return (code & kCapillaryChannel) && (code & 1);
}

} // namespace

void CCmdQuenvaPlus::Enqueue(int position)
{
    // The back of runDeque is the newest position. With an empty queue, no document or no hole
    // there is nothing to hold back, and the base class decides.
    if (!runDeque.empty() && Document()) {
        const CHole *newest = Document()->GetHole(runDeque.back());
        if (newest && isCapillaryPlasma(newest->nCode))
            return;
    }
    CCmdPimbra::Enqueue(position);
}

void CCmdQuenvaPlus::AddSample(int position)
{
    const CHole *hole = Document() ? Document()->GetHole(position) : nullptr;
    // A missing hole gives code 0, which has no channel bit, so it takes the cone-plate path.
    const SampleCode code = hole ? hole->nCode : 0;
    if (!(code & kCapillaryChannel)) {
        CCmdPimbra::AddSample(position);
        return;
    }
    // The code is captured by value: the worker samples by what was read here, even if the hole
    // changes meanwhile.
    StartWorker([this, position, code](std::stop_token) { CapillarySampleSequence(position, code); });
}

void CCmdQuenvaPlus::CapillarySampleSequence(int position, SampleCode code)
{
    // Declared outside Guarded, so arm and syringe stay locked until the stop message, if one is
    // needed, has been posted.
    std::lock_guard arm(lockArm);
    std::lock_guard syringe(lockSyringe);
    bool added = false;
    Guarded([&] {
        CDevicePump *pump = PumpUnit();
        const CPumpParams &p = pump->PumpParams();
        const bool wholeBlood = SampleKind(code) == kSampleWholeBlood;
        const int compensation = wholeBlood ? p.wholeBloodCompensation : 0;
        // Volume 50 with compensation 10 draws 50 * 120 / 100 + 10 = 70 and dispenses 60. The
        // compensation is added after the percentage, so the excess depends on the sample volume
        // alone. Both counts are worked out before the needle moves.
        const int aspirateSteps =
            Steps(p.capillarySampleVolume * AspiratePercent / 100 + compensation, p.aspirateUlPerStep);
        const int dispenseSteps = Steps(p.capillarySampleVolume + compensation, p.samplingUlPerStep);

        int x = 0, y = 0, z = 0;
        RepeatOrThrow([&] { return pump->ReadPosition(&x, &y, &z); });
        RepeatOrThrow([&] { return pump->SetValves(0); });
        NeedleIntoTube(position, wholeBlood);
        // The status texts name the cone-plate sample volume, as the analyser's log always did.
        AspirateSample(x, y, z, aspirateSteps);
        TraceStatus("%s", "[加样] - 到测试位");
        ArmToStation(CapillaryStation);
        // The capillary test waits until the sample is in.
        std::lock_guard capillary(lockCapillary);
        DispenseSample(x, y, z, dispenseSteps);
        TraceStatus("%s", "[加样] - 完成");
        PostToWindow(WM_CMD_SAMPLE_ADDED, WPARAM(qint64(position)), 0);
        // Reached once the message is posted; a throw from an earlier step leaves it false and
        // leads to PostStopped.
        added = true;
    });
    if (!added)
        PostStopped(position);
}

// SamplingTransfer ends with this call, so without a cone-plate cell that last step does nothing.
void CCmdQuenvaPlus::CleanNeedle(int kind)
{
    if (HasConePlate())
        CCmdPimbra::CleanNeedle(kind);
}

void CCmdQuenvaPlus::Clean(int position, bool capillary, bool async)
{
    if (!capillary) {
        CCmdPimbra::Clean(position, capillary, async);
        return;
    }
    if (!async) {
        // With post false neither -1 is read.
        CleanCapillary(false, -1, -1);
        return;
    }
    StartWorker([this, position](std::stop_token) {
        // A rinse that fails before its completion message ends the position's sequence
        // without one; whoever waits for it must learn so.
        bool posted = false;
        if (!CleanCapillary(true, position, 1, &posted) && !posted)
            PostStopped(position);
    });
}

bool CCmdQuenvaPlus::CleanCapillary(bool post, int position, LPARAM lParam, bool *posted)
{
    if (posted)
        *posted = false;
    // Locks that can be released early, unlike those of the sampling; after a throw their
    // destructors release whatever is still held.
    std::unique_lock arm(lockArm);
    std::unique_lock syringe(lockSyringe);
    std::unique_lock wash(lockWash);
    std::unique_lock capillaryLock(lockCapillary);
    return Guarded([&] {
        CDevicePump *pump = PumpUnit();
        CDeviceMotor *motor = MotorUnit();
        CDeviceCapillary *capillary = CapillaryUnit();
        const CPumpParams &p = pump->PumpParams();
        const CMotorParams &m = motor->MotorParams();
        TraceStatus("[清洗] - 进水步数 %d", int(p.needleWashFillSteps));
        ArmToStation(CapillaryStation);
        RepeatOrThrow([&] { return pump->SetSpeeds(kAxisZ, p.needleWashDrainSpeed, p.poolFillSpeed, p.needleWashFillSpeed); });
        int x = 0, y = 0, z = 0;
        RepeatOrThrow([&] { return pump->ReadPosition(&x, &y, &z); });
        // n portions of s steps, the capillary unit taking each but the last (one portion
        // when n is 0 or 1).
        const int n = p.capillaryRinseFillings;
        const int s = p.capillaryRinseSteps;
        // With n = 3, s = 100 and z = 1000 the loop moves to 900 and 800, each followed by
        // CommandL, then lowers z to 700 and leaves; the move below the loop pushes that last
        // portion. Lowering z outside the repeated command keeps a retry at the same target.
        for (int i = 0;; ++i) {
            z -= s;
            if (i >= n - 1)
                break;
            RepeatOrThrow([&] { return pump->SetSpeeds(kAxisZ, p.poolDrainSpeed, p.needleWashFillSpeed, p.samplingSpeed); });
            RepeatOrThrow([&] { return pump->MoveTo(kAxisZ, x, y, z); });
            WaitPumpIdle(kAxisZ, 0);
            RepeatOrThrow([&] { return capillary->CommandL(); });
            Raise(capillary->WaitReady(100));
        }
        RepeatOrThrow([&] { return pump->SetSpeeds(kAxisZ, p.poolDrainSpeed, p.needleWashFillSpeed, p.samplingSpeed); });
        RepeatOrThrow([&] { return pump->MoveTo(kAxisZ, x, y, z); });
        WaitPumpIdle(kAxisZ, 0);
        RepeatOrThrow([&] { return capillary->CommandH(); });
        // The arm leaves while the capillary unit still works on CommandH; its wait comes at the
        // end.
        RepeatOrThrow([&] { return motor->MoveTo(6, m.washX, m.washY, 0); });
        Raise(motor->WaitReady(100));
        // The next position's arm and syringe work goes on while the capillary finishes.
        wash.unlock();
        syringe.unlock();
        arm.unlock();
        if (post) {
            PostToWindow(WM_CMD_CLEANED, WPARAM(qint64(position)), lParam);
            if (posted)
                *posted = true;
        }
        // A failure here returns false with posted already true, so Clean sends no stop after the
        // completion message. lockCapillary is held until the function returns.
        Raise(capillary->WaitReady(100));
    });
}
