/*
 * Maps the operations of the capillary unit to one-letter commands sent through the base class,
 * and replaces the parameter handling with versions that leave the stream alone.
 */
#include "analyser/CDeviceCapillary.h"

#include "analyser/AnalyserFrame.h"

CDeviceCapillary::CDeviceCapillary(CDeviceDriver **driverSlot) : CDeviceDesc(driverSlot, 'D') {}

CDeviceCapillary::~CDeviceCapillary() = default;

CCommandResult CDeviceCapillary::ReadMeasurement(float *value)
{
    char buffer[FrameBufferSize];
    // One buffer carries the request out and the reply back. The length check comes before
    // decoding, so the four digits at byte 3 are present: "00FF" reads as 255. On failure *value
    // keeps its old content.
    CCommandResult r = ExchangeFixed(buffer, FormatCommand(buffer, "G"), 4);
    if (!r.Failed() && value)
        *value = float(quint16(HexDecode(buffer + 3, 4)));
    return r;
}

CCommandResult CDeviceCapillary::CommandH()
{
    return Simple("H");
}

CCommandResult CDeviceCapillary::CommandL()
{
    return Simple("L");
}

CCommandResult CDeviceCapillary::StartMeasurement()
{
    return Simple("I");
}

bool CDeviceCapillary::SaveParams(IStream &, QString *)
{
    return true;
}

CParamBlock::LoadResult CDeviceCapillary::LoadParams(IStream &)
{
    // IsValid falls back to this flag when Params() gives no block.
    SetNoBlockValid(true);
    return CParamBlock::LoadResult::Loaded;
}

QByteArray CDeviceCapillary::SimulatedReply(char command, const QByteArray &data)
{
    // Four digits, because ReadMeasurement rejects a reply of another length.
    return command == 'G' ? QByteArray("0000") : CDeviceDesc::SimulatedReply(command, data);
}
