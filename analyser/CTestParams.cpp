/*
 * Stores the test unit's settings as a 33-byte fixed part, then an optional calibration and a CRC.
 * The last fixed byte gives the calibration's length, so loading takes two reads. Settings and
 * calibration are taken over only after the CRC has passed.
 */
#include "analyser/CTestParams.h"

#include "analyser/IStream.h"
#include "analyser/LeBytes.h"
#include "calibration/ICaliBlob.h"

using namespace LeBytes;

namespace {
constexpr int KpAt = 12;
constexpr int KiAt = 16;
constexpr int KdAt = 20;
constexpr int ZeroOffsetAt = 24;
constexpr int SetTemperatureAt = 26;
constexpr int ClockAt = 28;
constexpr int TestCalibrationLengthAt = 32;
} // namespace

void CTestParams::reset()
{
    resetHeader();
    kp = ki = kd = 0;
    zeroOffset = 0;
    setTemperature = 370;
    clockFrequency = 8000000.0f;
}

QString CTestParams::unitName() const
{
    return QStringLiteral("测试组件");
}

QByteArray CTestParams::encode() const
{
    // Byte 32, the calibration length, stays 0 here; encode() covers the fixed part alone.
    QByteArray b(FixedSize, '\0');
    b.replace(0, SerialSize, m_serial);
    setU8(b, VersionAt, m_version);
    setF32(b, KpAt, kp);
    setF32(b, KiAt, ki);
    setF32(b, KdAt, kd);
    setI16(b, ZeroOffsetAt, zeroOffset);
    setI16(b, SetTemperatureAt, setTemperature);
    setF32(b, ClockAt, clockFrequency);
    return b;
}

void CTestParams::decode(const QByteArray &b)
{
    takeSerial(b);
    kp = f32(b, KpAt);
    ki = f32(b, KiAt);
    kd = f32(b, KdAt);
    zeroOffset = i16(b, ZeroOffsetAt);
    setTemperature = i16(b, SetTemperatureAt);
    clockFrequency = f32(b, ClockAt);
}

bool CTestParams::save(IStream &stream, QString *error)
{
    m_version = 1;
    return writeWithCalibration(stream, encode(), true, MaxCalibration, error);
}

CParamBlock::LoadResult CTestParams::load(IStream &stream)
{
    QByteArray block;
    if (!readMore(stream, block, FixedSize))
        return LoadResult::ReadFailed;
    const int n = u8(block, TestCalibrationLengthAt);
    // A length of 40 asks for 42 more bytes, and the CRC then covers 33 + 40 = 73. At the limit of
    // 221 the whole block is 33 + 221 + 2 = 256 bytes.
    if (n > MaxCalibration || !readMore(stream, block, n + 2))
        return LoadResult::ReadFailed;
    m_valid = checkCrc(block, FixedSize + n);
    if (!m_valid)
        return LoadResult::Rejected;
    decode(block);
    // With length 0 the calibration object isn't touched and keeps what it held.
    if (m_calibration && n > 0)
        m_calibration->loadBlob(block.mid(FixedSize, n));
    return LoadResult::Loaded;
}
