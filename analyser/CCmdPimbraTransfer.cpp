#include "analyser/CCmdPimbra.h"

#include "analyser/CCmdWnd.h"
#include "analyser/CDeviceMotor.h"
#include "analyser/CDevicePump.h"
#include "analyser/CMotorParams.h"
#include "analyser/CPumpParams.h"
#include "analyser/ICmdDocument.h"

#include <QEventLoop>
#include <QTimer>

namespace {

// Aspirated beyond the sample (and compensation), and the air drawn back after the
// dispense.
constexpr int TransferExtraUl = 200;
constexpr int TransferAirUl = 800;
constexpr quint32 TransferAspirateWaitMs = 3000;
constexpr quint32 TransferDispenseWaitMs = 1000;
// How often the wait looks whether the command object is shutting down.
constexpr int ShutdownPollMs = 100;

} // namespace

bool CCmdPimbra::SamplingTransfer(int kind, const CPumpParams &pumpCopy, const CMotorParams &motorCopy)
{
    const bool plasma = kind == kSamplePlasma;
    const int volume = pumpCopy.sampleVolume;
    const int compensation = plasma ? 0 : pumpCopy.wholeBloodCompensation;
    int aspirateSteps = 0;
    int dispenseSteps = 0;
    int airSteps = 0;
    // Every step count before any axis moves, the mixing's included.
    const bool usable = Guarded([&] {
        aspirateSteps = Steps(volume + compensation + TransferExtraUl, pumpCopy.aspirateUlPerStep);
        dispenseSteps = Steps(volume + compensation, pumpCopy.samplingUlPerStep);
        airSteps = Steps(TransferAirUl, pumpCopy.samplingUlPerStep);
    });
    if (!usable)
        return false;

    if (CHole *hole = Document() ? Document()->GetHole(0) : nullptr)
        hole->nCode = SampleCode(kind);
    MixAndWait(0);
    if (ShuttingDown())
        return false;

    return Guarded([&] {
        CDevicePump *pump = PumpUnit();
        MoveToHole(0, motorCopy.mixZ);
        RepeatOrThrow([&] {
            return pump->SetSpeeds(kAxisZ, pumpCopy.poolDrainSpeed, pumpCopy.poolFillSpeed, pumpCopy.mixSpeed);
        });
        int x = 0, y = 0, z = 0;
        RepeatOrThrow([&] { return pump->ReadPosition(&x, &y, &z); });
        z += aspirateSteps;
        RepeatOrThrow([&] { return pump->MoveTo(kAxisZ, x, y, z); });
        Pause(TransferAspirateWaitMs);
        MoveToHole(1, motorCopy.addZ[0]);
        RepeatOrThrow([&] {
            return pump->SetSpeeds(kAxisZ, pumpCopy.poolDrainSpeed, pumpCopy.poolFillSpeed, pumpCopy.samplingSpeed);
        });
        z -= dispenseSteps;
        RepeatOrThrow([&] { return pump->MoveTo(kAxisZ, x, y, z); });
        Pause(TransferDispenseWaitMs);
        z += airSteps;
        RepeatOrThrow([&] { return pump->MoveTo(kAxisZ, x, y, z); });
        CleanNeedle(kind);
    });
}

void CCmdPimbra::MixAndWait(int position)
{
    QEventLoop loop;
    bool mixed = false;
    // Only this position's end of mixing ends the wait; the window holds every other
    // message and re-posts it, in order, once the interceptor is gone.
    pWnd->PushInterceptor([&](UINT message, WPARAM wParam, LPARAM) {
        if (message != WM_CMD_MIXED || int(qint64(wParam)) != position)
            return false;
        mixed = true;
        loop.quit();
        return true;
    });
    Mix(position);
    // A shut-down drops the message: do not wait for it then.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (ShuttingDown())
            loop.quit();
    });
    poll.start(ShutdownPollMs);
    while (!mixed && !ShuttingDown())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    pWnd->PopInterceptor();
}
