#pragma once

#include "calibration/CCaliBox.h"

// The calibration object the document creates: standards are Casson models of decay rate
// over shear rate, and a raw cone-plate curve becomes the two Casson coefficients of the
// sample, viscosity(x) = (c0 + c1/sqrt(x))^2, with the low-shear correction of
// yield-stress samples and the two shear-range factors p0 and p1.
//
// Analyse reads its weights from the settings section "ViscParam" at every call.
class CCaliTesmar : public CCaliBox
{
public:
    // The blob version written; versions 0 to 4 are read.
    static constexpr int kBlobVersion = 4;

    // The settings section of the analysis weights, and its values with their defaults.
    static const char *const kSection;          // "ViscParam"
    static const char *const kAccumulate;       // "累加系数", "1.2"
    static const char *const kRatio;            // "比例系数", "1.1"
    static const char *const kStartShear;       // "起始切变率", "150"
    static const char *const kMinRatio;         // "1/100最小值", "1.1"
    static const char *const kMinDifference;    // "1-100最小值", "0.1"

    CCaliTesmar() = default;

    // The raw curve is sorted by time; decay rates are taken from the 240 1/s crossing
    // on, for the points at and after the first one at or below 210 1/s.
    void DecayRate(CPointArray &raw, CPointArray &out) const override;
    // A first point with y = 9999 is a capillary reading x: out = (sqrt(map(x)), 0).
    void Analyse(const CPointF *points, int count, float out[2], bool noYield,
                 int options) const override;
    // Sorted (shear rate, decay rate) points into a Casson line through their Lookup
    // viscosities (negative ones as 0), points below 1 1/s left out.
    void FitDecayPoints(const CPointF *points, int count, float out[2]) const override;

    void SetParam(int index, float value) override;
    float GetParam(int index) const override;

protected:
    std::unique_ptr<CViscData> NewStandard(bool zero) const override;
    int StoreBlob(char *buffer, int length) const override;
    int ReadBlob(const char *buffer, int length, QString *why = nullptr) override;
};
