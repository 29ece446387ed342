#pragma once

#include "analyser/CParamBlock.h"
#include "analyser/SpeedProfile.h"

#include <array>

// The motor unit's block: axis speeds, tray and arm positions, needle depths and, on
// models without a test unit, the calibration (at most 147 bytes after byte 106).
class CMotorParams : public CParamBlock
{
public:
    CMotorParams() { reset(); }

    bool save(IStream &stream, QString *error = nullptr) override;
    LoadResult load(IStream &stream) override;
    void reset() override;
    QString unitName() const override;

    // On models without a test unit the calibration travels in this block.
    void setCarriesCalibration(bool carries) { m_carriesCalibration = carries; }
    bool carriesCalibration() const { return m_carriesCalibration; }

    static constexpr int FixedSize = 107;     // version 2; version 1 ends before byte 106
    static constexpr int FixedSizeV1 = 106;
    static constexpr int MaxCalibration = 147;

    SpeedProfile xSpeed;   // turntable
    SpeedProfile ySpeed;   // arm rotation
    SpeedProfile zSpeed;   // needle
    std::array<qint32, 3> ringX{};     // turntable X of the first hole of rings 1..3
    std::array<qint32, 3> ringY{};     // arm Y of the first hole of rings 1..3
    qint32 stepsPerRevolution = 64000;
    std::array<qint32, 2> addX{};      // sample-adding position: cone-plate, capillary
    std::array<qint32, 2> addY{};
    std::array<qint32, 2> addZ{};
    qint32 washX = 0;                  // wash-needle position
    qint32 washY = 0;
    qint32 washZ = 0;
    quint8 plasmaUseSensor = 1;        // 1: descend to the liquid, then further; 0: straight
    qint32 furtherSteps = 400;
    qint32 straightSteps = 3200;
    quint16 sensorSensitivity = 150;
    qint32 mixZ = 3200;

    QByteArray encode() const;   // bytes 0..106, calibration length 0
    void decode(const QByteArray &block);

private:
    bool m_carriesCalibration = false;
};
