#pragma once

#include "analyser/CDeviceDesc.h"
#include "analyser/CTestParams.h"

// The test unit 'A': the cone-plate cell with its drive, temperature control and cutting
// disc. Outputs may be null and are written only on success.
class CDeviceTest : public CDeviceDesc
{
public:
    explicit CDeviceTest(CDeviceDriver **driverSlot);
    ~CDeviceTest() override;

    // 'G': run or stop the cutting disc with a drive force.
    virtual CCommandResult SetCuttingDisc(bool run, short force);
    // 'H': kind 0 whole blood, anything else 1.
    virtual CCommandResult StartTest(int kind);
    // 'I': state 0 idle, 1 accelerating, 2 stabilising, 3 testing, 4 done; the value is
    // the points measured (3, 4) or the current shear rate x 100 (1, 2).
    virtual CCommandResult ReadTestState(int *state, int *value);
    // 'J': the sensor zero offset (0.1 °C), with the PID unless offsetOnly.
    virtual CCommandResult SetTemperatureControl(float kp, float ki, float kd, short zeroOffset,
                                                 bool offsetOnly);
    virtual CCommandResult ReadTemperatureControl(float *kp, float *ki, float *kd, int *zeroOffset);
    // 'L': temperatures in 0.1 °C; written only when the reply carries them.
    virtual CCommandResult ReadTemperature(int *t1, int *t2);
    virtual CCommandResult SetTemperatureParam(short setTemperature);   // 'M'
    virtual CCommandResult ReadTemperatureParam(int *setTemperature);   // 'N'
    // 'O': the shear rate as the bit pattern of a float, the time in seconds from the
    // unit's clock count and the block's clock frequency.
    virtual CCommandResult ReadPoint(short index, int *shearBits, float *time);
    // 'P': bit 0 set means liquid overflow in the cell.
    virtual CCommandResult ReadOverflow(int *word);
    virtual CCommandResult SetShearRate(float rate);    // 'S', 1/s
    virtual CCommandResult ReadShearRate(float *rate);  // 'R'

    CParamBlock *Params() override { return &m_params; }
    CTestParams &TestParams() { return m_params; }

protected:
    // Idle, no points, no overflow; the temperature control and set temperature as the
    // block's defaults until written, the temperature at the set one.
    QByteArray SimulatedReply(char command, const QByteArray &data) override;

private:
    CTestParams m_params;
    // The simulated unit's registers as reply digits; under the simulation's lock.
    QByteArray m_simZeroOffset;
    QByteArray m_simPid;
    QByteArray m_simSetTemperature;
    QByteArray m_simShearRate = "0000";
};
