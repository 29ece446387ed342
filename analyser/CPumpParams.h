/*
 * Holds the pump settings as plain public fields, with encode() and decode() as the mapping to the
 * stored bytes. Nothing checks a value when it is assigned; the field types alone bound it,
 * matching the widths in the block.
 */
#pragma once

#include "analyser/CParamBlock.h"
#include "analyser/SpeedProfile.h"

// The pump unit's block: wash, fill, drain, mixing and sampling set-up of the syringe
// pumps and the cutting disc; no calibration.
class CPumpParams : public CParamBlock
{
public:
    // The speed profiles have no initialiser here and get their defaults from reset(). Called from
    // the constructor, it runs this class's version even for a derived object.
    CPumpParams() { reset(); }

    bool save(IStream &stream, QString *error = nullptr) override;
    LoadResult load(IStream &stream) override;
    void reset() override;
    QString unitName() const override;

    // Both sizes leave out the two CRC bytes that follow the block, so a stored block takes 92 or
    // 87 bytes.
    static constexpr int FixedSize = 90;     // version 2
    static constexpr int FixedSizeV1 = 85;

    SpeedProfile needleWashFillSpeed;
    SpeedProfile needleWashDrainSpeed;
    qint32 needleWashFillSteps = 12000;
    SpeedProfile poolFillSpeed;
    SpeedProfile poolDrainSpeed;
    qint32 poolFillSteps = 3000;
    qint32 poolDrainSteps = 6000;
    // The default of 80000 doesn't fit 16 bits, hence the 32-bit step counts.
    qint32 lastDrainSteps = 80000;
    quint8 wholeBloodCleanRounds = 3;
    quint8 plasmaCleanRounds = 3;
    qint16 cuttingDiscForce = 2000;
    qint16 cuttingDiscSeconds = 3;
    SpeedProfile mixSpeed;
    float aspirateUlPerStep = 0.5f;
    float dispenseUlPerStep = 0.5f;
    qint16 mixVolume = 3000;          // µL
    quint8 mixCount = 3;
    SpeedProfile samplingSpeed;
    float samplingUlPerStep = 0.5f;
    qint16 sampleVolume = 800;        // µL
    qint16 wholeBloodCompensation = 100;   // µL
    qint16 capillarySampleVolume = 100;    // µL
    quint8 capillaryRinseFillings = 2;
    qint32 capillaryRinseSteps = 1000;

    QByteArray encode() const;   // bytes 0..89
    void decode(const QByteArray &block);
};
