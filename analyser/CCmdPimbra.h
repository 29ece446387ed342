#pragma once

#include "analyser/CCmd485.h"

#include <array>
#include <atomic>
#include <functional>

// The command set of the autosampler models: reaches a tray position, mixes
// a whole-blood tube by aspirating and dispensing, transfers a sample into the cone-plate
// cell (with the liquid-level search for plasma) and rinses the needle. Mixing and
// sampling run on workers of the command layer's list and report to the command window
// (WM_CMD_MIXED, WM_CMD_SAMPLE_ADDED); the needle rinse and MoveToHole run on the caller's
// thread.
//
// Locks: every sequence takes lockArm first; mixing then lockSyringe; sampling lockTest
// and lockSyringe, giving back lockTest before the needle is rinsed; the rinse lockSyringe
// and lockWash.
class CMotorParams;
class CPumpParams;

class CCmdPimbra : public CCmd485
{
public:
    using CCmd485::CCmd485;

    // Starts the mixing sequence of the position on a worker; it posts WM_CMD_MIXED, also
    // after a failure.
    void Mix(int position) override;
    // Starts the sampling sequence of the position on a worker; it posts
    // WM_CMD_SAMPLE_ADDED, or WM_CMD_STOPPED when it ends before the sample is in the cell.
    void AddSample(int position) override;
    // The needle rinse on the calling thread (kind 0: whole blood, which also returns the
    // mixing's air cushion). Failures are handled here; it then simply returns.
    void CleanNeedle(int kind) override;
    // Washes the position's cell with the kind of its code (whole blood when there is no
    // position, as for -1). async: on a worker that posts WM_CMD_CLEANED (position,
    // capillary) afterwards, whatever the wash gave. The capillary flag plays no part.
    void Clean(int position, bool capillary, bool async) override;
    // Drains the cell completely on the calling thread; raises what the units raise.
    void Drain(int unused = 0) override;
    // The cell wash: kind 0 (whole blood) with the whole-blood wash count,
    // any other kind with the plasma count, then the drain. False after a caught failure.
    bool CleanPool(int kind);
    // The demonstration run (models with a cone-plate cell; others: nothing): the arm goes
    // from tube to tube and to the dispense stations on a worker until the operator closes
    // the box "正在演示, 按确定停止!"; then bDemoRunning is cleared and the worker is
    // awaited. UI thread.
    void Demo() override;
    // Turntable, arm and needle to a tray position, on the calling thread; raises what the
    // units raise.
    virtual void MoveToHole(int position, int z);
    // The sampling-volume wizard that the pages installed (ServiceDialogs).
    void AdjustSamplingWizard() override;

    // The sampling-volume wizard's test transfer of one kind (1 plasma, 0 whole blood):
    // position 0's code becomes the kind and it is mixed (waiting on the UI thread, input
    // excluded, for its WM_CMD_MIXED; other messages of the command window are held and
    // reach their handlers afterwards); then sample volume + 200 µL (+ compensation for
    // whole blood) go from tray position 1 to tray position 2, 800 µL of air are drawn
    // back and the needle is rinsed. The volumes, µL-per-step factors, speeds and the two
    // needle heights come from the wizard's working copies; what Mix, MoveToHole and
    // CleanNeedle use besides, from the units' own blocks. A failure is handled like the
    // sequences' (overflow: pause and drain fault; unit failure: one report) and ends the
    // transfer without the rinse. False after a failure. UI thread.
    bool SamplingTransfer(int kind, const CPumpParams &pumpCopy, const CMotorParams &motorCopy);

    // The turntable angle of a tray position (the first two steps of MoveToHole), and
    // the ring (0..2) it lies on; -1 when the position lies on no ring.
    static int HoleAngle(const CModelInfo &model, int stepsPerRevolution,
                         const std::array<qint32, 3> &ringOffsets, int position, int *ring);

    // The sequences' bodies on the calling thread (the workers run them); exposed for tests.
    void MixSequence(int position, SampleCode code);
    void SampleSequence(int position, SampleCode code);

    std::atomic<bool> bDemoRunning{false};

protected:
    // A volume as pump steps; raises CStringException for an unusable µL-per-step value.
    static int Steps(double volumeUl, float ulPerStep);
    // The needle into a plasma tube it stands over: the liquid-level search (four tries,
    // then the absolute depth without the sensor) or straight down. Raises what the units
    // raise.
    void DescendIntoPlasma();

private:
    void DemoSequence();
    // Mixes the position and waits on the UI thread until its WM_CMD_MIXED arrives (or
    // the command object shuts down).
    void MixAndWait(int position);
    // The needle rinse without the failure handling.
    void CleanNeedleBody(int kind);
};
