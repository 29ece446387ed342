/*
 * Checks how the test, motor and pump parameter blocks turn into bytes and back. Most cases set
 * fields, run encode() or save(), then compare exact offsets, or alter the bytes and load them
 * into a second block. In the current layout bytes 0 to 10 belong to the unit, byte 11 holds the
 * version, and a little-endian CRC over byte 11 onward closes the block. The results kept apart
 * are Loaded, Rejected for content that fails its checks, and ReadFailed for a stream that can't
 * be read as a block.
 */
#include "FakeCalibration.h"

#include "analyser/CMemoryStream.h"
#include "analyser/CMotorParams.h"
#include "analyser/CPumpParams.h"
#include "analyser/CTestParams.h"
#include "analyser/LeBytes.h"

#include <QList>
#include <functional>
#include <gtest/gtest.h>

using namespace LeBytes;
using LoadResult = CParamBlock::LoadResult;

namespace {

// A block as a unit keeps it: `fixed` bytes with the CRC of 11.. appended.
QByteArray withCrc(QByteArray block)
{
    // The old size is both where the CRC goes and where its range ends, so it is taken before the
    // resize. With 255 bytes the CRC covers 11 to 254 and lands in 255 and 256.
    const int end = int(block.size());
    block.resize(end + 2);
    setU16(block, end, CParamBlock::crc(block, 11, end));
    return block;
}

// Saves into a fresh stream and returns whatever was written, also when save() fails. An empty
// result with `ok` false therefore shows that a refused save wrote nothing.
QByteArray saved(CParamBlock &block, QString *error = nullptr, bool *ok = nullptr)
{
    CMemoryStream stream;
    const bool result = block.save(stream, error);
    if (ok)
        *ok = result;
    // No assertion is made here on the result; a caller that cares about failure has to pass `ok`.
    return stream.data();
}

// One expected value at a byte offset. A double holds each 32-bit integer exactly, so one member
// serves all four types.
struct Field
{
    int at;
    char type;   // b u8, w i16/u16, l i32, f float
    double value;
};

void expectFields(const QByteArray &b, const std::vector<Field> &fields)
{
    for (const Field &f : fields) {
        // Adds the offset to a failure message, which would otherwise not tell which table row
        // failed.
        SCOPED_TRACE(f.at);
        switch (f.type) {
        case 'b': EXPECT_EQ(u8(b, f.at), f.value); break;
        // Words are read as signed, so an unsigned field above 32767 would have to be listed here
        // as a negative number.
        case 'w': EXPECT_EQ(i16(b, f.at), f.value); break;
        case 'l': EXPECT_EQ(i32(b, f.at), f.value); break;
        case 'f': EXPECT_FLOAT_EQ(f32(b, f.at), float(f.value)); break;
        }
    }
}

} // namespace

// 0x29B1 is the published check value of this CRC for the digits 1 to 9. The call also shows that
// the range end is exclusive: 0 to 9 covers nine bytes.
TEST(ParamBlock, CrcIsCcittFalse)
{
    EXPECT_EQ(CParamBlock::crc(QByteArray("123456789"), 0, 9), 0x29B1);
}

// The defaults land at the offsets units and older installations expect.
TEST(ParamBlock, DefaultsAtTheirOffsets)
{
    CTestParams test;
    // Byte 32 is the calibration length, 0 here because no calibration is attached.
    expectFields(test.encode(), {{11, 'b', 1}, {12, 'f', 0}, {24, 'w', 0}, {26, 'w', 370},
                                 {28, 'f', 8000000.0}, {32, 'b', 0}});

    CMotorParams motor;
    expectFields(motor.encode(),
                 {{11, 'b', 1}, {12, 'w', 200}, {14, 'w', 1200}, {16, 'b', 40}, {17, 'w', 100},
                  {19, 'w', 600}, {22, 'w', 100}, {24, 'w', 600}, {26, 'b', 40}, {51, 'l', 64000},
                  {91, 'b', 1}, {92, 'l', 400}, {96, 'l', 3200}, {100, 'w', 150}, {102, 'l', 3200},
                  {106, 'b', 0}});

    CPumpParams pump;
    expectFields(pump.encode(),
                 {{11, 'b', 1}, {12, 'w', 200}, {14, 'w', 800}, {16, 'b', 40}, {17, 'w', 300},
                  {19, 'w', 1000}, {22, 'l', 12000}, {26, 'w', 200}, {28, 'w', 600}, {31, 'w', 300},
                  {36, 'l', 3000}, {40, 'l', 6000}, {44, 'l', 80000}, {48, 'b', 3}, {49, 'b', 3},
                  {50, 'w', 2000}, {52, 'w', 3}, {54, 'w', 200}, {56, 'w', 800}, {59, 'f', 0.5},
                  {63, 'f', 0.5}, {67, 'w', 3000}, {69, 'b', 3}, {70, 'w', 200}, {72, 'w', 600},
                  {75, 'f', 0.5}, {79, 'w', 800}, {81, 'w', 100}, {83, 'w', 100}, {85, 'b', 2},
                  {86, 'l', 1000}});
}

// Uses values whose bytes differ, so a swapped order shows. 0x01020304 must be stored as 04 03 02
// 01, 0xABCD as cd ab, and 1.0f, which is 0x3F800000, as 00 00 80 3f.
TEST(ParamBlock, SignedAndFloatFieldsAreLittleEndian)
{
    CMotorParams motor;
    motor.ringX = {-1, 0x01020304, 7};
    motor.washZ = -2;
    motor.sensorSensitivity = 0xABCD;
    const QByteArray b = motor.encode();
    // Eight bytes from 27 cover the first two ringX elements, four bytes each.
    EXPECT_EQ(b.mid(27, 8), QByteArray::fromHex("ffffffff04030201"));
    EXPECT_EQ(b.mid(87, 4), QByteArray::fromHex("feffffff"));
    EXPECT_EQ(b.mid(100, 2), QByteArray::fromHex("cdab"));

    CTestParams test;
    test.kp = 1.0f;
    test.zeroOffset = -5;
    EXPECT_EQ(test.encode().mid(12, 4), QByteArray::fromHex("0000803f"));
    EXPECT_EQ(test.encode().mid(24, 2), QByteArray::fromHex("fbff"));
}

// 33 fixed bytes, 30 of calibration and 2 of CRC make 65. The length sits in byte 32, the
// calibration follows from 33, and the CRC at 63 covers both.
TEST(ParamBlock, TestBlockWithCalibrationOccupiesElevenTo64)
{
    FakeCalibration cali(patternBytes(30));
    CTestParams test;
    test.setCalibration(&cali);
    test.kd = 2.5f;
    const QByteArray s = saved(test);
    ASSERT_EQ(s.size(), 65);
    EXPECT_EQ(s.left(11), QByteArray(11, '\0'));
    EXPECT_EQ(u8(s, 32), 30);
    EXPECT_EQ(s.mid(33, 30), cali.blob);
    EXPECT_EQ(u16(s, 63), CParamBlock::crc(s, 11, 63));

    CTestParams back;
    FakeCalibration loaded;
    // The calibration has to be attached before load(), which hands the bytes on to it.
    back.setCalibration(&loaded);
    CMemoryStream in(s);
    ASSERT_EQ(back.load(in), LoadResult::Loaded);
    EXPECT_TRUE(back.isValid());
    EXPECT_FLOAT_EQ(back.kd, 2.5f);
    EXPECT_EQ(loaded.blob, cali.blob);
}

TEST(ParamBlock, MotorBlockSizesAndCalibration)
{
    CMotorParams motor;   // a model with a test unit: no calibration here
    FakeCalibration cali(patternBytes(40));
    motor.setCalibration(&cali);
    QByteArray s = saved(motor);
    ASSERT_EQ(s.size(), 109);
    // A fresh motor block encodes version 1, but save() writes 2, the version that has the length
    // byte at 106.
    EXPECT_EQ(u8(s, 11), 2);
    EXPECT_EQ(u8(s, 106), 0);

    // An attached calibration is saved only once this flag is set. Before, byte 106 is 0 and the
    // block is 107 + 2 bytes; afterwards it is 107 + 40 + 2 = 149.
    motor.setCarriesCalibration(true);
    s = saved(motor);
    ASSERT_EQ(s.size(), 107 + 40 + 2);
    EXPECT_EQ(u8(s, 106), 40);

    // This block never sets the flag, yet it receives the calibration: loading goes by the stored
    // length, not by the flag that governs saving.
    CMotorParams back;
    FakeCalibration loaded;
    back.setCalibration(&loaded);
    CMemoryStream in(s);
    EXPECT_EQ(back.load(in), LoadResult::Loaded);
    EXPECT_EQ(loaded.blob, cali.blob);
}

// Too large for the unit's region: nothing is written and the operator is told.
TEST(ParamBlock, OversizedCalibrationIsNotSaved)
{
    FakeCalibration big(patternBytes(222));
    CTestParams test;
    test.setCalibration(&big);
    QString error;
    bool ok = true;
    EXPECT_TRUE(saved(test, &error, &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, QStringLiteral("要保存的数据量太大, 无法保存!"));

    // The largest that fits: 33 + 221 + 2 is exactly 256 bytes, while 222 would make 257. The
    // motor block has the same total, so its longer fixed part leaves room for 147: 107 + 147 + 2
    // = 256.
    big.blob = patternBytes(221);
    EXPECT_EQ(saved(test, &error, &ok).size(), 33 + 221 + 2);
    EXPECT_TRUE(ok);

    CMotorParams motor;
    motor.setCarriesCalibration(true);
    motor.setCalibration(&big);
    big.blob = patternBytes(148);
    EXPECT_TRUE(saved(motor, &error, &ok).isEmpty());
    EXPECT_FALSE(ok);
    big.blob = patternBytes(147);
    EXPECT_EQ(saved(motor, &error, &ok).size(), 107 + 147 + 2);
}

// A motor block whose calibration length is above 147 is invalid, however good its CRC,
// and nothing beyond the region is read.
TEST(ParamBlock, MotorCalibrationLengthIsCheckedBeforeUse)
{
    CMotorParams source;
    source.furtherSteps = 999;
    QByteArray fixed = source.encode();
    // encode() gives version 1, which has no calibration length. Version 2 is needed for byte 106
    // to count.
    fixed[11] = 2;
    fixed[106] = char(148);
    const QByteArray image = withCrc(fixed + patternBytes(148));

    CMotorParams motor;
    // Set beforehand so that the false expected below can come only from the load.
    motor.setValid(true);
    CMemoryStream in(image);
    EXPECT_EQ(motor.load(in), LoadResult::Rejected);
    EXPECT_FALSE(motor.isValid());
    // The default 400 is still there, not the 999 of the image, so a rejected block changes no
    // field.
    EXPECT_EQ(motor.furtherSteps, 400);
    // 109 is the 107 fixed bytes plus two. The 148 bytes claimed as calibration were not consumed,
    // although the stream holds them.
    EXPECT_EQ(in.position(), 109u);
}

// A block failing its CRC never replaces the working copy; its calibration is ignored.
TEST(ParamBlock, CrcFailureKeepsTheWorkingCopy)
{
    FakeCalibration cali(patternBytes(10));
    CTestParams good;
    good.setCalibration(&cali);
    good.setTemperature = 365;
    QByteArray image = saved(good);

    CTestParams test;
    FakeCalibration loaded;
    test.setCalibration(&loaded);
    test.setTemperature = 371;
    // Byte 26 is the low byte of the temperature: 365 is 0x016D, and the flip makes it 364. The
    // value stays plausible, so only the CRC can give the change away.
    image[26] = char(image[26] ^ 0x01);
    CMemoryStream in(image);
    EXPECT_EQ(test.load(in), LoadResult::Rejected);
    EXPECT_FALSE(test.isValid());
    EXPECT_EQ(test.setTemperature, 371);
    EXPECT_EQ(loaded.loads, 0);
}

// These streams can't be read as a block at all, which is reported apart from a block that was
// read and then rejected. The pump cases are an unknown version, 60 of 92 bytes, and nothing.
TEST(ParamBlock, UnknownVersionOrShortStreamFailsTheRead)
{
    CPumpParams defaults;
    QByteArray pump = saved(defaults);
    QByteArray badVersion = pump;
    badVersion[11] = 3;
    const QList<QByteArray> cases{badVersion, pump.left(60), QByteArray()};
    for (const QByteArray &image : cases) {
        CPumpParams p;
        CMemoryStream in(image);
        EXPECT_EQ(p.load(in), LoadResult::ReadFailed);
    }
    CTestParams t;
    QByteArray test = saved(t);
    // Claims 222 calibration bytes, one above the limit, in a stream of 35. For the test block
    // this is a failed read, whereas the motor block is rejected for a length that is too large.
    test[32] = char(222);
    CMemoryStream in(test);
    EXPECT_EQ(t.load(in), LoadResult::ReadFailed);
}

// Version 1 ends at byte 85, before the rinse fillings (byte 85) and rinse steps (bytes 86 to 89).
// Loading must fill these in, and saving then writes the full 90 bytes plus CRC as version 2.
TEST(ParamBlock, PumpVersionOneGetsRinseDefaultsAndSavesAsVersionTwo)
{
    CPumpParams source;
    source.sampleVolume = 750;
    QByteArray fixed = source.encode().left(85);
    // Eleven characters fill bytes 0 to 10 and leave the version in byte 11 alone. The CRC starts
    // at 11, so it doesn't cover them.
    fixed.replace(0, 11, "SN-PUMP-01X");
    const QByteArray image = withCrc(fixed);

    CPumpParams pump;
    // Set away from the defaults, so that the 2 and 1000 expected later must have been put there
    // by load().
    pump.capillaryRinseFillings = 9;
    pump.capillaryRinseSteps = 9;
    CMemoryStream in(image);
    ASSERT_EQ(pump.load(in), LoadResult::Loaded);
    EXPECT_EQ(pump.version(), 1);
    EXPECT_EQ(pump.sampleVolume, 750);
    EXPECT_EQ(pump.capillaryRinseFillings, 2);
    EXPECT_EQ(pump.capillaryRinseSteps, 1000);
    EXPECT_EQ(pump.serialNumber(), QStringLiteral("SN-PUMP-01"));   // byte 10 forced to NUL

    const QByteArray out = saved(pump);
    ASSERT_EQ(out.size(), 92);
    EXPECT_EQ(u8(out, 11), 2);
    EXPECT_EQ(u16(out, 90), CParamBlock::crc(out, 11, 90));
}

// Cutting at 106 drops just the length byte, and the CRC takes its place. Saving restores the
// byte, so 108 bytes come back as 109.
TEST(ParamBlock, MotorVersionOneHasNoCalibrationByte)
{
    CMotorParams source;
    source.mixZ = 1234;
    const QByteArray image = withCrc(source.encode().left(106));
    CMotorParams motor;
    CMemoryStream in(image);
    ASSERT_EQ(motor.load(in), LoadResult::Loaded);
    EXPECT_EQ(motor.mixZ, 1234);
    EXPECT_EQ(saved(motor).size(), 109);
}

// The older layout (version in byte 0, serial in 1..11, CRC over everything) loads,
// converts, and is written back in the current layout from byte 11 on.
TEST(ParamBlock, OlderLayoutIsConverted)
{
    CTestParams source;
    source.setTemperature = 355;
    QByteArray current = source.encode();
    QByteArray old(33, '\0');
    old[0] = 1;
    old.replace(1, 11, "ABCDEFGHIJK");
    // The fields from byte 12 on have the same offsets in both layouts; 33 - 12 = 21 bytes are
    // copied. Only the version and serial are placed differently.
    old.replace(12, 21, current.mid(12));
    old.resize(35);
    setU16(old, 33, CParamBlock::crc(old, 0, 33));

    CTestParams test;
    CMemoryStream memory(old);
    ASSERT_EQ(test.load(memory), LoadResult::Loaded);
    EXPECT_EQ(test.setTemperature, 355);
    EXPECT_EQ(test.version(), 1);
    EXPECT_EQ(test.serialNumber(), QStringLiteral("ABCDEFGHIJ"));

    // Without this the save would start behind the block just read instead of overwriting it. It
    // skips bytes 0 to 10, and byte 11, the last serial character "K", becomes the version.
    memory.Rewind();
    ASSERT_TRUE(test.save(memory));
    const QByteArray after = memory.data();
    EXPECT_EQ(after.left(11), old.left(11));   // the unit's own bytes stay
    EXPECT_EQ(u8(after, 11), 1);
    EXPECT_EQ(i16(after, 26), 355);
    EXPECT_EQ(u16(after, 33), CParamBlock::crc(after, 11, 33));
}

// The older layout of the motor and pump blocks is told by the version 1 in byte 0.
TEST(ParamBlock, OlderMotorAndPumpLayoutsLoad)
{
    // Builds an older block: version in byte 0, serial in 1 to 11, CRC from byte 0. The last
    // serial character lands in byte 11 as the digit '2', value 50, and so isn't mistaken for
    // version 2.
    const auto oldLayout = [](QByteArray current, int end) {
        QByteArray old = current.left(end);
        old[0] = 1;
        old.replace(1, 11, "SERIAL-0042");
        old.resize(end + 2);
        setU16(old, end, CParamBlock::crc(old, 0, end));
        return old;
    };
    CMotorParams motorSource;
    motorSource.mixZ = 2222;
    CMotorParams motor;
    CMemoryStream motorIn(oldLayout(motorSource.encode(), 106));
    ASSERT_EQ(motor.load(motorIn), LoadResult::Loaded);
    EXPECT_EQ(motor.mixZ, 2222);
    EXPECT_EQ(motor.serialNumber(), "SERIAL-004");
    EXPECT_EQ(motor.version(), 1);

    CPumpParams pumpSource;
    pumpSource.sampleVolume = 777;
    CPumpParams pump;
    CMemoryStream pumpIn(oldLayout(pumpSource.encode(), 85));
    ASSERT_EQ(pump.load(pumpIn), LoadResult::Loaded);
    EXPECT_EQ(pump.sampleVolume, 777);
    EXPECT_EQ(pump.capillaryRinseSteps, 1000);
}

// Gives both block types one plain signature, so that a table can hold their loaders. Each call
// starts with a fresh block, and the version is written whatever the result.
template <class Params>
LoadResult loadAs(const QByteArray &image, int *version)
{
    Params params;
    CMemoryStream in(image);
    const LoadResult result = params.load(in);
    *version = params.version();
    return result;
}

// The motor and pump loaders look at the version byte 11 first and only then at byte 0 of
// the older layout, as the files and unit memories written so far need: a block whose byte
// 11 reads 2 is taken as the current layout whatever byte 0 holds, so an older block whose
// serial ends in that byte is read as a current one it is too short for, not converted.
TEST(ParamBlock, MotorAndPumpLoadersCheckTheVersionBytesInTheirOrder)
{
    // As in the previous test, but the byte that falls where the current layout keeps its version
    // can be chosen.
    const auto oldLayout = [](QByteArray current, int end, char lastSerialByte) {
        QByteArray old = current.left(end);
        old[0] = 1;
        old.replace(1, 11, "SERIAL-0042");
        old[11] = lastSerialByte;
        old.resize(end + 2);
        setU16(old, end, CParamBlock::crc(old, 0, end));
        return old;
    };
    CMotorParams motorSource;
    CPumpParams pumpSource;
    struct Loader
    {
        const char *name;
        QByteArray current;   // as saved: version 2 in byte 11
        int oldEnd;           // the older layout's size without its CRC
        std::function<LoadResult(const QByteArray &, int *version)> load;
    };
    const Loader loaders[] = {
        {"motor", saved(motorSource), 106, loadAs<CMotorParams>},
        {"pump", saved(pumpSource), 85, loadAs<CPumpParams>},
    };
    for (const Loader &l : loaders) {
        SCOPED_TRACE(l.name);
        QByteArray currentWithOne = l.current;
        // The CRC starts at byte 11, so this change leaves the block valid.
        currentWithOne[0] = 1;   // byte 0 is the unit's own serial byte here
        QByteArray neither = oldLayout(l.current, l.oldEnd, '7');
        // Also breaks the CRC, which covers byte 0 in this layout. ReadFailed rather than Rejected
        // is still expected, as neither version byte is known.
        neither[0] = 7;
        const struct
        {
            const char *what;
            QByteArray image;
            LoadResult result;
            int version;   // after a load
        } cases[] = {
            {"byte 11 is 2, byte 0 is 1: the current layout", currentWithOne, LoadResult::Loaded, 2},
            {"older layout, byte 11 a serial byte", oldLayout(l.current, l.oldEnd, '7'), LoadResult::Loaded, 1},
            {"older layout whose serial byte 11 is 2", oldLayout(l.current, l.oldEnd, 2), LoadResult::ReadFailed, -1},
            {"no version in byte 11 nor byte 0", neither, LoadResult::ReadFailed, -1},
        };
        // With byte 11 set to 2, the older motor block has 108 bytes where 109 are needed, and the
        // pump block 87 where 92 are needed.
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            int version = -1;
            EXPECT_EQ(l.load(c.image, &version), c.result);
            // A version of -1 in the table means there is nothing to compare, since the block did
            // not load.
            if (c.version >= 0)
                EXPECT_EQ(version, c.version);
        }
    }
}
