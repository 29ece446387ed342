/*
 * Translates the pump settings between typed fields and a packed little-endian block of 90 bytes
 * followed by a two-byte CRC. Saving always produces version 2. Loading reads just enough to learn
 * the version, fetches the rest, checks the CRC and only then decodes, so a failed load leaves the
 * settings as they were. The older 85-byte layout is brought up to the current one before
 * decoding, which lets a single decode() serve both.
 */
#include "analyser/CPumpParams.h"

#include "analyser/IStream.h"
#include "analyser/LeBytes.h"

using namespace LeBytes;

namespace {
// The offsets are contiguous: a speed profile takes 5 bytes, a step count or float 4, a 16-bit
// value 2 and a count 1. So 12 + 5 = 17, 17 + 5 = 22 and 22 + 4 = 26. Units and stored files share
// this layout, so moving an offset makes existing blocks unreadable.
constexpr int WashFillSpeedAt = 12;
constexpr int WashDrainSpeedAt = 17;
constexpr int WashFillStepsAt = 22;
constexpr int PoolFillSpeedAt = 26;
constexpr int PoolDrainSpeedAt = 31;
constexpr int PoolFillStepsAt = 36;
constexpr int PoolDrainStepsAt = 40;
constexpr int LastDrainAt = 44;
constexpr int WholeBloodRoundsAt = 48;
constexpr int PlasmaRoundsAt = 49;
constexpr int DiscForceAt = 50;
constexpr int DiscSecondsAt = 52;
constexpr int MixSpeedAt = 54;
constexpr int AspirateAt = 59;
constexpr int DispenseAt = 63;
constexpr int MixVolumeAt = 67;
constexpr int MixCountAt = 69;
constexpr int SamplingSpeedAt = 70;
constexpr int SamplingAt = 75;
constexpr int SampleVolumeAt = 79;
constexpr int CompensationAt = 81;
constexpr int CapillaryVolumeAt = 83;
// Version 1 ends just before this offset, at 85. The last two fields, 1 + 4 bytes, bring version 2
// to 90.
constexpr int RinseFillingsAt = 85;
constexpr int RinseStepsAt = 86;
} // namespace

// These defaults also apply when the parameter file gives no usable pump block. The scalar values
// repeat the initialisers in the class and have to be changed together with them.
void CPumpParams::reset()
{
    resetHeader();
    needleWashFillSpeed = {200, 800, 40};
    needleWashDrainSpeed = {300, 1000, 40};
    needleWashFillSteps = 12000;
    poolFillSpeed = {200, 600, 40};
    poolDrainSpeed = {300, 1000, 40};
    poolFillSteps = 3000;
    poolDrainSteps = 6000;
    lastDrainSteps = 80000;
    wholeBloodCleanRounds = 3;
    plasmaCleanRounds = 3;
    cuttingDiscForce = 2000;
    cuttingDiscSeconds = 3;
    mixSpeed = {200, 800, 40};
    aspirateUlPerStep = 0.5f;
    dispenseUlPerStep = 0.5f;
    mixVolume = 3000;
    mixCount = 3;
    samplingSpeed = {200, 600, 40};
    samplingUlPerStep = 0.5f;
    sampleVolume = 800;
    wholeBloodCompensation = 100;
    capillarySampleVolume = 100;
    // load() writes these same two values, 2 and 1000, into version 1 blocks; keep the two places
    // equal.
    capillaryRinseFillings = 2;
    capillaryRinseSteps = 1000;
}

QString CPumpParams::unitName() const
{
    return QStringLiteral("泵组件");
}

QByteArray CPumpParams::encode() const
{
    QByteArray b(FixedSize, '\0');
    // replace() keeps the array at 90 bytes only while m_serial is exactly SerialSize long; any
    // other length would shift the bytes behind it.
    b.replace(0, SerialSize, m_serial);
    setU8(b, VersionAt, m_version);
    needleWashFillSpeed.write(b, WashFillSpeedAt);
    needleWashDrainSpeed.write(b, WashDrainSpeedAt);
    setI32(b, WashFillStepsAt, needleWashFillSteps);
    poolFillSpeed.write(b, PoolFillSpeedAt);
    poolDrainSpeed.write(b, PoolDrainSpeedAt);
    setI32(b, PoolFillStepsAt, poolFillSteps);
    setI32(b, PoolDrainStepsAt, poolDrainSteps);
    setI32(b, LastDrainAt, lastDrainSteps);
    setU8(b, WholeBloodRoundsAt, wholeBloodCleanRounds);
    setU8(b, PlasmaRoundsAt, plasmaCleanRounds);
    setI16(b, DiscForceAt, cuttingDiscForce);
    setI16(b, DiscSecondsAt, cuttingDiscSeconds);
    mixSpeed.write(b, MixSpeedAt);
    setF32(b, AspirateAt, aspirateUlPerStep);
    setF32(b, DispenseAt, dispenseUlPerStep);
    setI16(b, MixVolumeAt, mixVolume);
    setU8(b, MixCountAt, mixCount);
    samplingSpeed.write(b, SamplingSpeedAt);
    setF32(b, SamplingAt, samplingUlPerStep);
    setI16(b, SampleVolumeAt, sampleVolume);
    setI16(b, CompensationAt, wholeBloodCompensation);
    setI16(b, CapillaryVolumeAt, capillarySampleVolume);
    setU8(b, RinseFillingsAt, capillaryRinseFillings);
    setI32(b, RinseStepsAt, capillaryRinseSteps);
    return b;
}

// Reads at fixed offsets without a length check, so the caller must pass at least 90 bytes. Each
// field needs the same offset and width here as in encode().
void CPumpParams::decode(const QByteArray &b)
{
    takeSerial(b);
    needleWashFillSpeed = SpeedProfile::read(b, WashFillSpeedAt);
    needleWashDrainSpeed = SpeedProfile::read(b, WashDrainSpeedAt);
    needleWashFillSteps = i32(b, WashFillStepsAt);
    poolFillSpeed = SpeedProfile::read(b, PoolFillSpeedAt);
    poolDrainSpeed = SpeedProfile::read(b, PoolDrainSpeedAt);
    poolFillSteps = i32(b, PoolFillStepsAt);
    poolDrainSteps = i32(b, PoolDrainStepsAt);
    lastDrainSteps = i32(b, LastDrainAt);
    wholeBloodCleanRounds = u8(b, WholeBloodRoundsAt);
    plasmaCleanRounds = u8(b, PlasmaRoundsAt);
    cuttingDiscForce = i16(b, DiscForceAt);
    cuttingDiscSeconds = i16(b, DiscSecondsAt);
    mixSpeed = SpeedProfile::read(b, MixSpeedAt);
    aspirateUlPerStep = f32(b, AspirateAt);
    dispenseUlPerStep = f32(b, DispenseAt);
    mixVolume = i16(b, MixVolumeAt);
    mixCount = u8(b, MixCountAt);
    samplingSpeed = SpeedProfile::read(b, SamplingSpeedAt);
    samplingUlPerStep = f32(b, SamplingAt);
    sampleVolume = i16(b, SampleVolumeAt);
    wholeBloodCompensation = i16(b, CompensationAt);
    capillarySampleVolume = i16(b, CapillaryVolumeAt);
    capillaryRinseFillings = u8(b, RinseFillingsAt);
    capillaryRinseSteps = i32(b, RinseStepsAt);
}

bool CPumpParams::save(IStream &stream, QString *)
{
    // Set before encode(), which copies it into the version byte. A block loaded as version 1 is
    // thus written back in the longer version 2 form.
    m_version = 2;
    return writeBlock(stream, encode());
}

CParamBlock::LoadResult CPumpParams::load(IStream &stream)
{
    QByteArray block;
    // The first 12 bytes, 0 to 11, are enough to tell the layouts apart; the total length isn't
    // known before that.
    if (!readMore(stream, block, VersionAt + 1))
        return LoadResult::ReadFailed;
    int end = 0;
    // Byte 11 before byte 0 of the older layout, as in the motor block (stored files).
    if (u8(block, VersionAt) == 2)
        end = FixedSize;
    else if (u8(block, VersionAt) == 1 || u8(block, 0) == 1)
        end = FixedSizeV1;
    else
        return LoadResult::ReadFailed;
    // Fetches the rest of the block and its CRC: 90 + 2 - 12 = 80 more bytes for version 2, 85 + 2
    // - 12 = 75 for version 1.
    if (!readMore(stream, block, end + 2 - int(block.size())))
        return LoadResult::ReadFailed;
    // m_valid follows the CRC result alone; the earlier ReadFailed returns leave it unchanged.
    m_valid = checkCrc(block, end);
    if (!m_valid)
        return LoadResult::Rejected;
    // This must come after the CRC check. The block is 87 bytes here, with the CRC in bytes 85 and
    // 86, and the new fields overwrite it. Together they fill bytes 85 to 89, so no byte added by
    // resize() stays unset.
    if (end == FixedSizeV1) {
        // Version 1 has no capillary rinse values: they get the unit's defaults.
        block.resize(FixedSize);
        setU8(block, RinseFillingsAt, 2);
        setI32(block, RinseStepsAt, 1000);
    }
    decode(block);
    return LoadResult::Loaded;
}
