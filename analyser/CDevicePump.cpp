/*
 * Adds the pump valves and the busy mask to the motor command set, sent under unit letter 'C'; the
 * simulated unit answers 'Q' itself and leaves other commands to the motor's.
 */
#include "analyser/CDevicePump.h"

#include "analyser/AnalyserFrame.h"

CDevicePump::CDevicePump(CDeviceDriver **driverSlot) : CDeviceMotor(driverSlot, 'C') {}

CDevicePump::~CDevicePump() = default;

CCommandResult CDevicePump::SetPumpValves(int mask, int s1, int s2, int s3)
{
    // Masking keeps each state to one digit: 5 goes out as 1.
    return Simple("P%02X%d%d%d", unsigned(mask & 0xFF), s1 & 3, s2 & 3, s3 & 3);
}

CCommandResult CDevicePump::ReadPumpStatus(int *busy)
{
    char buffer[FrameBufferSize];
    CCommandResult r = ExchangeFixed(buffer, FormatCommand(buffer, "Q"), 2);
    if (!r.Failed() && busy)
        *busy = HexDecode(buffer + 3, 2);
    return r;
}

QByteArray CDevicePump::SimulatedReply(char command, const QByteArray &data)
{
    return command == 'Q' ? QByteArray("00") : CDeviceMotor::SimulatedReply(command, data);
}
