#pragma once

#include "analyser/CDeviceMotor.h"
#include "analyser/CPumpParams.h"

// The needle pump's bit in the pump unit's axis masks.
inline constexpr int kAxisZ = 4;

// The pump unit 'C': the motor unit's command set over three syringe pumps (X drain,
// Y cell fill, Z needle), plus the pump valves and the pumps' busy bits.
class CDevicePump : public CDeviceMotor
{
public:
    explicit CDevicePump(CDeviceDriver **driverSlot);
    ~CDevicePump() override;

    // 'P': the low 2 bits of each valve state.
    virtual CCommandResult SetPumpValves(int mask, int s1, int s2, int s3);
    // 'Q': the axis mask of the pumps still running.
    virtual CCommandResult ReadPumpStatus(int *busy);

    // The pump unit keeps the pump block, not the motor block.
    CParamBlock *Params() override { return &m_params; }
    CPumpParams &PumpParams() { return m_params; }

protected:
    // No pump busy.
    QByteArray SimulatedReply(char command, const QByteArray &data) override;

private:
    CPumpParams m_params;
};
