/*
 * Encodes motor commands as hex-digit frames and decodes their fixed-width replies. Setters format
 * their values straight through Simple; readers build the request in a local buffer, which
 * ExchangeFixed then overwrites with the reply, and take their fields from index 3, past the three
 * leading characters. Outputs are filled only after the result is known not to have failed.
 * SimulatedReply keeps positions and speeds as the same digits the frames carry, so a reader
 * decodes what the matching setter stored.
 */
#include "analyser/CDeviceMotor.h"

#include "analyser/AnalyserFrame.h"

namespace {

int field(const char *reply, int at, int digits)
{
    return HexDecode(reply + at, digits);
}

void put(int *out, int value)
{
    if (out)
        *out = value;
}

} // namespace

CDeviceMotor::CDeviceMotor(CDeviceDriver **driverSlot) : CDeviceMotor(driverSlot, 'B') {}

CDeviceMotor::CDeviceMotor(CDeviceDriver **driverSlot, int unit) : CDeviceDesc(driverSlot, unit) {}

CDeviceMotor::~CDeviceMotor() = default;

CCommandResult CDeviceMotor::ReleaseMotors(bool release)
{
    return Simple("G%d", release ? 1 : 0);
}

CCommandResult CDeviceMotor::ReadLiquidSensors(int *bits)
{
    char buffer[FrameBufferSize];
    // FormatCommand runs first, as an argument, so the request is in the buffer before the
    // exchange replaces it with the reply.
    CCommandResult r = ExchangeFixed(buffer, FormatCommand(buffer, "H"), 2);
    if (!r.Failed())
        put(bits, field(buffer, 3, 2));
    return r;
}

CCommandResult CDeviceMotor::ReadTriple(const char *command, int *a, int *b, int *c)
{
    char buffer[FrameBufferSize];
    CCommandResult r = ExchangeFixed(buffer, FormatCommand(buffer, "%s", command), 24);
    if (r.Failed())
        return r;
    // The 24 data characters are three 8-digit fields, at 3, 11 and 19.
    put(a, field(buffer, 3, 8));
    put(b, field(buffer, 11, 8));
    put(c, field(buffer, 19, 8));
    return r;
}

CCommandResult CDeviceMotor::ReadLastSteps(int *x, int *y, int *z)
{
    return ReadTriple("I", x, y, z);
}

CCommandResult CDeviceMotor::SetSpeeds(int mask, const SpeedProfile &x, const SpeedProfile &y,
                                       const SpeedProfile &z)
{
    return SetSpeedProfiles(mask, x.minimum, x.maximum, x.step, y.minimum, y.maximum, y.step,
                            z.minimum, z.maximum, z.step);
}

CCommandResult CDeviceMotor::SetSpeedProfiles(int mask, int xMin, int xMax, int xStep, int yMin,
                                              int yMax, int yStep, int zMin, int zMax, int zStep)
{
    // The masks hold each value to its field's width: -1 would print as FFFFFFFF and shift the
    // later fields, while -1 & 0xFFFF prints as FFFF.
    return Simple("J%02X%04X%04X%02X%04X%04X%02X%04X%04X%02X", unsigned(mask & 0xFF),
                  unsigned(xMin & 0xFFFF), unsigned(xMax & 0xFFFF), unsigned(xStep & 0xFF),
                  unsigned(yMin & 0xFFFF), unsigned(yMax & 0xFFFF), unsigned(yStep & 0xFF),
                  unsigned(zMin & 0xFFFF), unsigned(zMax & 0xFFFF), unsigned(zStep & 0xFF));
}

CCommandResult CDeviceMotor::ReadSpeeds(SpeedProfile *x, SpeedProfile *y, SpeedProfile *z)
{
    int v[9];
    // v is filled only on success, so the failure check must come before it is read.
    CCommandResult r = ReadSpeedProfiles(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
    if (r.Failed())
        return r;
    SpeedProfile *out[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        if (out[i])
            *out[i] = {quint16(v[3 * i]), quint16(v[3 * i + 1]), quint8(v[3 * i + 2])};
    }
    return r;
}

CCommandResult CDeviceMotor::ReadSpeedProfiles(int *xMin, int *xMax, int *xStep, int *yMin,
                                               int *yMax, int *yStep, int *zMin, int *zMax,
                                               int *zStep)
{
    char buffer[FrameBufferSize];
    CCommandResult r = ExchangeFixed(buffer, FormatCommand(buffer, "K"), 30);
    if (r.Failed())
        return r;
    int *out[9] = {xMin, xMax, xStep, yMin, yMax, yStep, zMin, zMax, zStep};
    int at = 3;
    for (int i = 0; i < 9; ++i) {
        // Each axis takes 4 + 4 + 2 digits, so X starts at 3, Y at 13 and Z at 23, 30 digits in
        // all.
        const int digits = i % 3 == 2 ? 2 : 4;
        put(out[i], field(buffer, at, digits));
        at += digits;
    }
    return r;
}

CCommandResult CDeviceMotor::MoveTo(int mask, int x, int y, int z)
{
    // Negative steps go out in two's complement: -1 as FFFFFFFF.
    return Simple("L%02X%08X%08X%08X", unsigned(mask & 0xFF), unsigned(x), unsigned(y), unsigned(z));
}

CCommandResult CDeviceMotor::ReadPosition(int *x, int *y, int *z)
{
    return ReadTriple("M", x, y, z);
}

CCommandResult CDeviceMotor::SearchLevel(int further, int limit)
{
    return Simple("N%08X%08X", unsigned(further), unsigned(limit));
}

CCommandResult CDeviceMotor::SetValves(int bits)
{
    return Simple("O%02X", unsigned(bits & 0xFF));
}

CCommandResult CDeviceMotor::HomeAxes(int mask)
{
    return Simple("R%04X", unsigned(mask & 0xFFFF));
}

CCommandResult CDeviceMotor::SetSensorSensitivity(short value)
{
    return Simple("S%04hX", quint16(value));
}

CCommandResult CDeviceMotor::ReadSensor(int *a, int *b)
{
    char buffer[FrameBufferSize];
    CCommandResult r = ExchangeFixed(buffer, FormatCommand(buffer, "S"), 8);
    if (r.Failed())
        return r;
    // The cast to qint16 restores the sign: FFFF becomes -1, not 65535.
    put(a, qint16(field(buffer, 3, 4)));
    put(b, qint16(field(buffer, 7, 4)));
    return r;
}

QByteArray CDeviceMotor::SimulatedReply(char command, const QByteArray &data)
{
    const int mask = data.size() >= 2 ? HexDecode(data.constData(), 2) : 0;
    // Each axis the mask names takes its field of that width, in axis order after the mask.
    const auto storeAxes = [&](QByteArray (&fields)[3], int width) {
        for (int axis = 0; axis < 3; ++axis) {
            // A field keeps its place even when earlier axes are not named: with mask 2 and width
            // 8, Y is read from characters 10 to 17, which needs at least 18.
            if ((mask & (1 << axis)) && data.size() >= 2 + width * (axis + 1))
                fields[axis] = data.mid(2 + width * axis, width);
        }
    };
    switch (command) {
    case 'H':
        return "00";
    case 'I':
        return QByteArray(24, '0');
    case 'J':
        storeAxes(m_simSpeeds, 10);
        return {};
    case 'K':
        return m_simSpeeds[0] + m_simSpeeds[1] + m_simSpeeds[2];
    case 'L':
        storeAxes(m_simPositions, 8);
        return {};
    case 'M':
        return m_simPositions[0] + m_simPositions[1] + m_simPositions[2];
    case 'R': {
        // Homing sends a four-digit mask, so the two-digit one decoded above would be its high
        // byte; 0001 homes X.
        const int axes = data.size() >= 4 ? HexDecode(data.constData(), 4) : 0;
        for (int axis = 0; axis < 3; ++axis) {
            if (axes & (1 << axis))
                m_simPositions[axis] = "00000000";
        }
        return {};
    }
    case 'S':
        // With a value this is the sensitivity setter, answered empty; alone it is the sensor
        // read, two 4-digit zeros.
        return data.isEmpty() ? QByteArray(8, '0') : QByteArray();
    default:
        return CDeviceDesc::SimulatedReply(command, data);
    }
}
