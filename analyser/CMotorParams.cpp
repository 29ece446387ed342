/*
 * Converts the motor unit's parameters to and from their fixed byte layout and moves that block
 * through a stream. Saving encodes the fields and lets the base class add the calibration and the
 * CRC. Loading reads in stages, because the version decides where the fixed part ends and a length
 * byte decides how much calibration follows. The fields are overwritten only once the CRC has
 * matched, so a load that fails keeps the earlier parameters.
 */
#include "analyser/CMotorParams.h"

#include "analyser/IStream.h"
#include "analyser/LeBytes.h"
#include "calibration/ICaliBlob.h"

using namespace LeBytes;

namespace {
// Each offset is the one before plus the width of its field: a speed profile takes 5 bytes (12,
// 17, 22, 27), and the three 4-byte values of ringX lead from 27 to 39. Moving one would misread
// blocks already stored.
constexpr int XSpeedAt = 12;
constexpr int YSpeedAt = 17;
constexpr int ZSpeedAt = 22;
constexpr int RingXAt = 27;
constexpr int RingYAt = 39;
constexpr int RevolutionAt = 51;
constexpr int AddXAt = 55;
constexpr int AddYAt = 63;
constexpr int AddZAt = 71;
constexpr int WashXAt = 79;
constexpr int WashYAt = 83;
constexpr int WashZAt = 87;
constexpr int PlasmaSensorAt = 91;
constexpr int FurtherAt = 92;
constexpr int StraightAt = 96;
constexpr int SensitivityAt = 100;
constexpr int MixZAt = 102;
constexpr int CalibrationLengthAt = 106;

template <std::size_t N>
void readArray(const QByteArray &b, int at, std::array<qint32, N> &out)
{
    for (std::size_t i = 0; i < N; ++i)
        out[i] = i32(b, at + 4 * int(i));
}

template <std::size_t N>
void writeArray(QByteArray &b, int at, const std::array<qint32, N> &in)
{
    for (std::size_t i = 0; i < N; ++i)
        setI32(b, at + 4 * int(i), in[i]);
}
} // namespace

void CMotorParams::reset()
{
    // This sets version 1, but save() raises it to 2. The validity flag, the calibration pointer
    // and the carries-calibration flag are not reset.
    resetHeader();
    xSpeed = {200, 1200, 40};
    ySpeed = {100, 600, 40};
    zSpeed = {100, 600, 40};
    ringX = {};
    ringY = {};
    stepsPerRevolution = 64000;
    addX = {};
    addY = {};
    addZ = {};
    washX = washY = washZ = 0;
    plasmaUseSensor = 1;
    furtherSteps = 400;
    straightSteps = 3200;
    sensorSensitivity = 150;
    mixZ = 3200;
}

QString CMotorParams::unitName() const
{
    return QStringLiteral("控制组件");
}

QByteArray CMotorParams::encode() const
{
    QByteArray b(FixedSize, '\0');
    // m_serial must be exactly SerialSize bytes long; any other length would make replace() resize
    // the block and shift every field behind it.
    b.replace(0, SerialSize, m_serial);
    setU8(b, VersionAt, m_version);
    xSpeed.write(b, XSpeedAt);
    ySpeed.write(b, YSpeedAt);
    zSpeed.write(b, ZSpeedAt);
    writeArray(b, RingXAt, ringX);
    writeArray(b, RingYAt, ringY);
    setI32(b, RevolutionAt, stepsPerRevolution);
    writeArray(b, AddXAt, addX);
    writeArray(b, AddYAt, addY);
    writeArray(b, AddZAt, addZ);
    setI32(b, WashXAt, washX);
    setI32(b, WashYAt, washY);
    setI32(b, WashZAt, washZ);
    setU8(b, PlasmaSensorAt, plasmaUseSensor);
    setI32(b, FurtherAt, furtherSteps);
    setI32(b, StraightAt, straightSteps);
    setU16(b, SensitivityAt, sensorSensitivity);
    setI32(b, MixZAt, mixZ);
    // Byte 106, the calibration length, is still 0 here; writeWithCalibration fills it in.
    return b;
}

void CMotorParams::decode(const QByteArray &b)
{
    takeSerial(b);
    xSpeed = SpeedProfile::read(b, XSpeedAt);
    ySpeed = SpeedProfile::read(b, YSpeedAt);
    zSpeed = SpeedProfile::read(b, ZSpeedAt);
    readArray(b, RingXAt, ringX);
    readArray(b, RingYAt, ringY);
    stepsPerRevolution = i32(b, RevolutionAt);
    readArray(b, AddXAt, addX);
    readArray(b, AddYAt, addY);
    readArray(b, AddZAt, addZ);
    washX = i32(b, WashXAt);
    washY = i32(b, WashYAt);
    washZ = i32(b, WashZAt);
    plasmaUseSensor = u8(b, PlasmaSensorAt);
    furtherSteps = i32(b, FurtherAt);
    straightSteps = i32(b, StraightAt);
    sensorSensitivity = u16(b, SensitivityAt);
    mixZ = i32(b, MixZAt);
}

bool CMotorParams::save(IStream &stream, QString *error)
{
    // Must come before encode(), which copies m_version into the block: whatever layout was
    // loaded, the current one is written.
    m_version = 2;
    return writeWithCalibration(stream, encode(), m_carriesCalibration, MaxCalibration, error);
}

CParamBlock::LoadResult CMotorParams::load(IStream &stream)
{
    QByteArray block;
    if (!readMore(stream, block, FixedSize))
        return LoadResult::ReadFailed;
    const quint8 version = u8(block, VersionAt);
    int end = 0;
    // Byte 11 is looked at before byte 0 of the older layout, as the stored files and unit
    // memories need; an older block whose serial byte 11 reads 2 is then read as a current
    // one (and fails).
    if (version == 2)
        end = FixedSize;
    else if (version == 1 || u8(block, 0) == 1)
        end = FixedSizeV1;
    else
        return LoadResult::ReadFailed;
    // Completes the fixed part plus two bytes. Version 1 needs 106 + 2 = 108, so one more byte;
    // version 2 needs 109, so two more, which are the CRC only if no calibration follows.
    if (!readMore(stream, block, end + 2 - FixedSize))
        return LoadResult::ReadFailed;
    int n = 0;
    if (version == 2) {
        n = u8(block, CalibrationLengthAt);
        // No read is sized from a length beyond the region the unit keeps for it.
        if (n > MaxCalibration) {
            m_valid = false;
            return LoadResult::Rejected;
        }
        if (!readMore(stream, block, n))
            return LoadResult::ReadFailed;
        // The CRC lies behind the calibration: with n = 20 it is at bytes 127 and 128, and the 109
        // + 20 bytes read so far end exactly there.
        end += n;
    }
    m_valid = checkCrc(block, end);
    if (!m_valid)
        return LoadResult::Rejected;
    // checkCrc puts the old byte 0 into byte 11 when it converts a block, so a changed version
    // byte reveals the conversion. In the 106-byte layout byte 106 is the first CRC byte, not a
    // length, and is therefore cleared.
    const bool converted = u8(block, VersionAt) != version;
    if (converted || u8(block, VersionAt) < 2)
        block[CalibrationLengthAt] = '\0';
    decode(block);
    // The calibration is handed on only from a current block whose CRC matched. Unlike save(),
    // this does not depend on m_carriesCalibration.
    if (!converted && version == 2 && n > 0 && m_calibration)
        m_calibration->loadBlob(block.mid(FixedSize, n));
    return LoadResult::Loaded;
}
