/*
 * Encodes the test unit's commands and decodes its replies, with 16-bit values as four hex digits
 * and floats as the eight digits of their bit pattern. Readers reuse one buffer for request and
 * reply and take fields from index 3; all but ReadTemperature demand an exact data length. The
 * constructor seeds the simulated registers from default parameters, and SimulatedReply updates
 * and returns them as digits, so written settings read back unchanged.
 */
#include "analyser/CDeviceTest.h"

#include "analyser/AnalyserFrame.h"

#include <cstring>

namespace {

quint32 bitsOf(float value)
{
    // Copies the bytes instead of converting the number: 1.0f gives 3F800000, where a cast would
    // give 1.
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float floatOf(quint32 bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

quint32 unsignedField(const char *reply, int at, int digits)
{
    return quint32(HexDecode(reply + at, digits));
}

} // namespace

CDeviceTest::CDeviceTest(CDeviceDriver **driverSlot) : CDeviceDesc(driverSlot, 'A')
{
    const CTestParams defaults;
    m_simZeroOffset = Hex4(defaults.zeroOffset);
    // number() drops leading zeros, so each gain is padded to eight digits; 0.0f would otherwise
    // be a single 0 and shift the gains after it.
    m_simPid = QByteArray::number(bitsOf(defaults.kp), 16).rightJustified(8, '0')
               + QByteArray::number(bitsOf(defaults.ki), 16).rightJustified(8, '0')
               + QByteArray::number(bitsOf(defaults.kd), 16).rightJustified(8, '0');
    m_simPid = m_simPid.toUpper();
    m_simSetTemperature = Hex4(defaults.setTemperature);
}

CDeviceTest::~CDeviceTest() = default;

CCommandResult CDeviceTest::SetCuttingDisc(bool run, short force)
{
    return Simple("G%d%04hX", run ? 1 : 0, quint16(force));
}

CCommandResult CDeviceTest::StartTest(int kind)
{
    return Simple("H%d", kind == 0 ? 0 : 1);
}

CCommandResult CDeviceTest::ReadTestState(int *state, int *value)
{
    char buffer[FrameBufferSize];
    CCommandResult r = ExchangeFixed(buffer, FormatCommand(buffer, "I"), 6);
    if (r.Failed())
        return r;
    if (state)
        *state = int(unsignedField(buffer, 3, 2));
    if (value)
        *value = int(unsignedField(buffer, 5, 4));
    return r;
}

CCommandResult CDeviceTest::SetTemperatureControl(float kp, float ki, float kd, short zeroOffset,
                                                  bool offsetOnly)
{
    if (offsetOnly)
        return Simple("J%04hX", quint16(zeroOffset));
    return Simple("J%04hX%08X%08X%08X", quint16(zeroOffset), bitsOf(kp), bitsOf(ki), bitsOf(kd));
}

CCommandResult CDeviceTest::ReadTemperatureControl(float *kp, float *ki, float *kd, int *zeroOffset)
{
    char buffer[FrameBufferSize];
    CCommandResult r = ExchangeFixed(buffer, FormatCommand(buffer, "K"), 28);
    if (r.Failed())
        return r;
    // Offset at 3, then gains at 7, 15 and 23: 4 + 3 x 8 = 28 digits. The qint16 cast keeps a
    // negative offset, FFFB being -5.
    if (zeroOffset)
        *zeroOffset = qint16(unsignedField(buffer, 3, 4));
    if (kp)
        *kp = floatOf(unsignedField(buffer, 7, 8));
    if (ki)
        *ki = floatOf(unsignedField(buffer, 15, 8));
    if (kd)
        *kd = floatOf(unsignedField(buffer, 23, 8));
    return r;
}

CCommandResult CDeviceTest::ReadTemperature(int *t1, int *t2)
{
    char buffer[FrameBufferSize];
    int length = 0;
    CCommandResult r = Exchange(buffer, FormatCommand(buffer, "L"), &length);
    // A short reply returns its own code, which need not be a failure, with both outputs
    // untouched, so callers should set them beforehand.
    if (r.Failed() || length < 12)
        return r;
    if (t1)
        *t1 = qint16(unsignedField(buffer, 3, 4));
    if (t2)
        *t2 = qint16(unsignedField(buffer, 7, 4));
    return r;
}

CCommandResult CDeviceTest::SetTemperatureParam(short setTemperature)
{
    return Simple("M%04hX", quint16(setTemperature));
}

CCommandResult CDeviceTest::ReadTemperatureParam(int *setTemperature)
{
    char buffer[FrameBufferSize];
    CCommandResult r = ExchangeFixed(buffer, FormatCommand(buffer, "N"), 4);
    if (!r.Failed() && setTemperature)
        *setTemperature = qint16(unsignedField(buffer, 3, 4));
    return r;
}

CCommandResult CDeviceTest::ReadPoint(short index, int *shearBits, float *time)
{
    char buffer[FrameBufferSize];
    CCommandResult r = ExchangeFixed(buffer, FormatCommand(buffer, "O%04hX", quint16(index)), 16);
    if (r.Failed())
        return r;
    if (shearBits)
        *shearBits = int(unsignedField(buffer, 3, 8));
    // A double holds any 32-bit count exactly, which a float does not, so the narrowing to float
    // comes last.
    if (time)
        *time = float(double(unsignedField(buffer, 11, 8)) / double(m_params.clockFrequency));
    return r;
}

CCommandResult CDeviceTest::ReadOverflow(int *word)
{
    char buffer[FrameBufferSize];
    CCommandResult r = ExchangeFixed(buffer, FormatCommand(buffer, "P"), 4);
    if (!r.Failed() && word)
        *word = int(unsignedField(buffer, 3, 4));
    return r;
}

// Rates must lie in 0 to 655.35 to survive the 16-bit field: 12.345 goes out as 1234, but 700
// becomes 70000, cut to 4464.
CCommandResult CDeviceTest::SetShearRate(float rate)
{
    // Rate x 100, truncated toward zero, as 16 bits.
    return Simple("S%04hX", quint16(int(rate * 100.0f)));
}

CCommandResult CDeviceTest::ReadShearRate(float *rate)
{
    char buffer[FrameBufferSize];
    CCommandResult r = ExchangeFixed(buffer, FormatCommand(buffer, "R"), 4);
    if (!r.Failed() && rate)
        *rate = float(unsignedField(buffer, 3, 4)) / 100.0f;
    return r;
}

QByteArray CDeviceTest::SimulatedReply(char command, const QByteArray &data)
{
    switch (command) {
    case 'I':
        return "000000";
    case 'J':
        m_simZeroOffset = data.left(4);
        // 4 offset digits plus 3 x 8 gain digits; an offset-only request leaves the stored gains
        // alone.
        if (data.size() >= 28)
            m_simPid = data.mid(4, 24);
        return {};
    case 'K':
        return m_simZeroOffset + m_simPid;
    case 'L':
        // Both temperatures report the set one, as if the cell had already settled.
        return m_simSetTemperature + m_simSetTemperature;
    case 'M':
        m_simSetTemperature = data.left(4);
        return {};
    case 'N':
        return m_simSetTemperature;
    case 'O':
        return QByteArray(16, '0');
    case 'P':
        return "0000";
    case 'S':
        m_simShearRate = data.left(4);
        return {};
    case 'R':
        // 'R' returns what 'S' stored; unlike on the motor unit, 'S' here is only a setter.
        return m_simShearRate;
    default:
        return CDeviceDesc::SimulatedReply(command, data);
    }
}
