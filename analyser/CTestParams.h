#pragma once

#include "analyser/CParamBlock.h"

// The test unit's block: cell temperature control, clock frequency and, on models with
// the cone-plate cell, the calibration (at most 221 bytes after byte 32).
class CTestParams : public CParamBlock
{
public:
    CTestParams() { reset(); }

    bool save(IStream &stream, QString *error = nullptr) override;
    LoadResult load(IStream &stream) override;
    void reset() override;
    QString unitName() const override;

    // The fixed part before the calibration, and the calibration's limit.
    static constexpr int FixedSize = 33;
    static constexpr int MaxCalibration = 221;

    float kp = 0;
    float ki = 0;
    float kd = 0;
    qint16 zeroOffset = 0;        // sensor zero offset, 0.1 °C
    qint16 setTemperature = 370;  // 0.1 °C
    float clockFrequency = 8000000.0f;   // Hz; divides the point times

    // The fixed part as the block holds it (bytes 0..32, calibration length 0).
    QByteArray encode() const;
    void decode(const QByteArray &block);
};
