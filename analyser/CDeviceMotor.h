#pragma once

#include "analyser/CDeviceDesc.h"
#include "analyser/CMotorParams.h"
#include "analyser/SpeedProfile.h"

// The motor and control unit 'B' with three stepper axes (X turntable, Y arm rotation,
// Z needle), the needle's level sensor and two valves. Axis masks: 1 X, 2 Y, 4 Z; positions
// are absolute signed step counts. Outputs may be null and are written only on success.
class CDeviceMotor : public CDeviceDesc
{
public:
    explicit CDeviceMotor(CDeviceDriver **driverSlot);
    ~CDeviceMotor() override;

    virtual CCommandResult ReleaseMotors(bool release);               // 'G'
    virtual CCommandResult ReadLiquidSensors(int *bits);              // 'H'
    virtual CCommandResult ReadLastSteps(int *x, int *y, int *z);     // 'I'
    virtual CCommandResult SetSpeeds(int mask, const SpeedProfile &x, const SpeedProfile &y,
                                     const SpeedProfile &z);
    // 'J': the mask names the axes to set; all three profiles are always sent.
    virtual CCommandResult SetSpeedProfiles(int mask, int xMin, int xMax, int xStep, int yMin,
                                            int yMax, int yStep, int zMin, int zMax, int zStep);
    virtual CCommandResult ReadSpeeds(SpeedProfile *x, SpeedProfile *y, SpeedProfile *z);
    virtual CCommandResult ReadSpeedProfiles(int *xMin, int *xMax, int *xStep, int *yMin, int *yMax,
                                             int *yStep, int *zMin, int *zMax, int *zStep);  // 'K'
    // 'L': returns at once; callers then WaitReady(100).
    virtual CCommandResult MoveTo(int mask, int x, int y, int z);
    virtual CCommandResult ReadPosition(int *x, int *y, int *z);      // 'M'
    // 'N': the outcome arrives with the next wait (0x428107 when no liquid was found).
    virtual CCommandResult SearchLevel(int further, int limit);
    virtual CCommandResult SetValves(int bits);                       // 'O'
    virtual CCommandResult HomeAxes(int mask);                        // 'R'
    virtual CCommandResult SetSensorSensitivity(short value);         // 'S' with a value
    virtual CCommandResult ReadSensor(int *a, int *b);                // 'S' alone

    CParamBlock *Params() override { return &m_params; }
    CMotorParams &MotorParams() { return m_params; }

protected:
    // The pump unit shares this command set under its own letter.
    CDeviceMotor(CDeviceDriver **driverSlot, int unit);

    // Reads three 8-digit fields of a reply to a command without parameters.
    CCommandResult ReadTriple(const char *command, int *a, int *b, int *c);
    // Positions and speed profiles as last set (homing sets 0), zero until then; no
    // liquid, no steps, sensors at 0.
    QByteArray SimulatedReply(char command, const QByteArray &data) override;

private:
    CMotorParams m_params;
    // The simulated axes' registers as reply digits; under the simulation's lock.
    QByteArray m_simPositions[3] = {"00000000", "00000000", "00000000"};
    QByteArray m_simSpeeds[3] = {"0000000000", "0000000000", "0000000000"};
};
