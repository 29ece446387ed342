/*
 * Cleans the measuring cell or rinses the capillary with pump sequences that run on the calling
 * thread or on a worker reporting back with WM_CMD_CLEANED. Clean chooses the sequence, and each
 * sequence holds its locks for the whole run. Within a sequence the pump gets absolute targets: a
 * position is read, one coordinate is changed, the move is sent and then awaited. A device failure
 * is thrown out of the step and caught by Guarded, whose result the sequence returns.
 */
#include "analyser/CCmdOstrel.h"

#include "analyser/CDeviceCapillary.h"
#include "analyser/CDeviceException.h"
#include "analyser/CDevicePump.h"
#include "analyser/CDeviceTest.h"
#include "analyser/COverflowException.h"
#include "analyser/CUserException.h"
#include "analyser/ICmdDocument.h"
#include "model/ModelTable.h"
#include "platform/TraceStatus.h"

namespace {

// Every busy bit of the pump unit.
constexpr int AllPumps = 0xFF;

} // namespace

void CCmdOstrel::Clean(int position, bool capillary, bool async)
{
    // A capillary request on a model without the unit falls through to the pool cleaning, and the
    // message then still carries the flag as it was passed.
    if (Model().bCapillary && capillary) {
        if (!async) {
            RinseCapillary();
            return;
        }
        StartWorker([this, position](std::stop_token) {
            RinseCapillary();
            PostToWindow(WM_CMD_CLEANED, WPARAM(qint64(position)), 1);
        });
        return;
    }
    // The kind of the position's code; read here, on the caller's (UI) thread.
    const CHole *hole = Document() ? Document()->GetHole(position) : nullptr;
    // Without a document or hole this is false, so the whole-blood round count applies.
    const bool plasma = hole && SampleKind(hole->nCode) == 1;
    if (!async) {
        CleanPool(plasma);
        return;
    }
    StartWorker([this, position, plasma, capillary](std::stop_token) {
        CleanPool(plasma);
        PostToWindow(WM_CMD_CLEANED, WPARAM(qint64(position)), LPARAM(capillary));
    });
}

bool CCmdOstrel::CleanPool(bool plasma)
{
    // RinseCapillary takes lockFill before lockCapillary as well; keeping that order stops the two
    // from blocking each other.
    std::lock_guard test(lockTest);
    std::lock_guard fill(lockFill);
    std::lock_guard wash(lockWash);
    std::lock_guard capillary(lockCapillary);
    CDeviceTest *t = TestUnit();
    CDevicePump *pump = PumpUnit();
    if (!t || !pump)
        return true;
    // A failed cleaning reports false (the cell may not be clean); a silent one true.
    return Guarded([&] {
        const CPumpParams &p = pump->PumpParams();
        int rounds = plasma ? p.plasmaCleanRounds : p.wholeBloodCleanRounds;
        // The first cleaning runs twice the rounds, for example 6 instead of 3. The flag falls
        // before any device command, so a failure further down does not bring the doubling back.
        if (bFirstPoolClean) {
            rounds *= 2;
            bFirstPoolClean = false;
        }
        // Three ticks a round, then one for the disc stop and one for the last drain: 4 rounds
        // give 14, with the loop ending at 12.
        PostProgressRange(3 * rounds + 2);
        int x = 0, y = 0, z = 0;
        RepeatOrThrow([&] { return pump->ReadPosition(&x, &y, &z); });
        RepeatOrThrow([&] { return pump->SetValves(0); });
        RepeatOrThrow([&] { return pump->SetSpeeds(3, p.poolDrainSpeed, p.poolFillSpeed, p.needleWashFillSpeed); });
        TraceStatus("%s", "[清洗池] - 旋转切血盘");
        RepeatOrThrow([&] { return t->SetCuttingDisc(true, p.cuttingDiscForce); });
        for (int m = 0; m < rounds; ++m) {
            TraceStatus("[清洗池] - 排水 %d 步", int(p.poolDrainSteps));
            RepeatOrThrow([&] { return pump->ReadPosition(&x, &y, &z); });
            x += p.poolDrainSteps;
            RepeatOrThrow([&] { return pump->MoveTo(1, x, y, z); });
            WaitPumpIdle(AllPumps, 0);
            PostProgressPos(3 * m + 1);
            TraceStatus("[清洗池] - 清洗 %hd 秒", p.cuttingDiscSeconds);
            // The clamp comes before the unsigned conversion, where -1 second would turn into a
            // pause of about 49 days.
            Pause(quint32(qMax<qint16>(p.cuttingDiscSeconds, 0)) * 1000u);
            PostProgressPos(3 * m + 2);
            TraceStatus("[清洗池] - 进水 %d 步", int(p.poolFillSteps));
            RepeatOrThrow([&] { return pump->ReadPosition(&x, &y, &z); });
            y -= p.poolFillSteps;
            RepeatOrThrow([&] { return pump->MoveTo(2, x, y, z); });
            WaitPumpIdle(AllPumps, 0);
            PostProgressPos(3 * m + 3);
        }
        TraceStatus("%s", "[清洗池] - 停止旋转切血盘");
        RepeatOrThrow([&] { return t->SetCuttingDisc(false, p.cuttingDiscForce); });
        PostProgressPos(3 * rounds + 1);
        TraceStatus("%s", "[清洗池] - 排干");
        RepeatOrThrow([&] { return pump->ReadPosition(&x, &y, &z); });
        x += p.lastDrainSteps;
        RepeatOrThrow([&] { return pump->MoveTo(1, x, y, z); });
        WaitPumpIdle(AllPumps, 0);
        PostProgressPos(3 * rounds + 2);
        TraceStatus("%s", "[清洗池] - 完成");
    });
}

bool CCmdOstrel::RinseCapillary()
{
    std::lock_guard fill(lockFill);
    std::lock_guard capillary(lockCapillary);
    CDevicePump *pump = PumpUnit();
    CDeviceCapillary *unit = CapillaryUnit();
    if (!pump || !unit)
        return false;
    return Guarded([&] {
        const CPumpParams &p = pump->PumpParams();
        const int n = p.capillaryRinseFillings;
        // Two ticks a filling: for n = 3 the loop ends at 4 and the last filling posts 5 and 6.
        PostProgressRange(2 * n);
        int x = 0, y = 0, z = 0;
        // Read only once; each later target is counted down from this y.
        RepeatOrThrow([&] { return pump->ReadPosition(&x, &y, &z); });
        RepeatOrThrow([&] { return pump->SetValves(0xFF); });
        RepeatOrThrow([&] { return pump->SetSpeeds(2, p.poolDrainSpeed, p.poolFillSpeed, p.needleWashFillSpeed); });
        // The last filling stands apart because it ends with CommandH and resets the valves before
        // waiting.
        for (int l = 0; l < n - 1; ++l) {
            y -= p.capillaryRinseSteps;
            RepeatOrThrow([&] { return pump->MoveTo(2, x, y, z); });
            WaitPumpIdle(2, 0);
            PostProgressPos(2 * l + 1);
            RepeatOrThrow([&] { return unit->CommandL(); });
            Raise(unit->WaitReady(100));
            PostProgressPos(2 * l + 2);
        }
        y -= p.capillaryRinseSteps;
        RepeatOrThrow([&] { return pump->MoveTo(2, x, y, z); });
        WaitPumpIdle(2, 0);
        PostProgressPos(2 * n - 1);
        RepeatOrThrow([&] { return unit->CommandH(); });
        RepeatOrThrow([&] { return pump->SetValves(0); });
        Raise(unit->WaitReady(100));
        PostProgressPos(2 * n);
    });
}

void CCmdOstrel::OnCleaned(int position, LPARAM)
{
    // The position leaves the queue first, so the document no longer finds it there when told.
    RemoveFromQueue(position);
    if (Document())
        Document()->OnCleanFinished();
}

bool CCmdOstrel::CompleteTest(int position)
{
    CCmd::CompleteTest(position);
    return false;
}
