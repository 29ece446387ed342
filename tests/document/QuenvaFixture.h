#pragma once

#include "CmdFixture.h"

#include "analyser/CCmdQuenvaPlus.h"
#include "analyser/CDeviceMotor.h"
#include "analyser/CDevicePump.h"
#include "analyser/CMotorParams.h"
#include "analyser/CPumpParams.h"

// The capillary command set (or a class derived from it) connected to the simulated
// analyser, with known stations and volumes; what it posts to the command window is kept
// in `posted` ("message position lParam", hexadecimal message) and reaches no handler.
class QuenvaFixture : public CmdFixture
{
protected:
    template<class Cmd = CCmdQuenvaPlus>
    Cmd &start(const char *model = "BexanPlus")
    {
        TestDoc &d = makeDoc(model, false);
        Cmd &cmd = attach<Cmd>(d, options, factory());
        cmd.Connect();
        sim.clearJournal();
        cmd.bNeedleRinseDue = false;
        CMotorParams &m = cmd.MotorUnit()->MotorParams();
        m.plasmaUseSensor = 0;
        m.addX = {100, 200};
        m.addY = {110, 210};
        m.addZ = {120, 220};
        m.washX = 300;
        m.washY = 310;
        CPumpParams &p = cmd.PumpUnit()->PumpParams();
        p.aspirateUlPerStep = p.dispenseUlPerStep = p.samplingUlPerStep = 0.5f;
        p.capillarySampleVolume = 100;
        p.capillaryRinseSteps = 1000;
        p.needleWashFillSteps = 12000;
        cmd.pWnd->PushInterceptor([this](UINT message, WPARAM wParam, LPARAM lParam) {
            posted << QString("%1 %2 %3").arg(message, 0, 16).arg(qint64(wParam)).arg(qint64(lParam));
            return true;
        });
        return cmd;
    }
    QStringList posted;
};
