#pragma once

#include "model/CViscData.h"

// The Casson model y(x) = (c0 + c1/sqrt(x))^2 with exactly two coefficients. It models the
// calibration standards (decay rate over shear rate) and is the whole-blood result model:
// the two coefficients stored with a record give the viscosity at any shear rate.
// Stored in archives as class "CViscDataTesmar" with the record of CViscData.
class CViscDataTesmar : public CViscData
{
    DECLARE_SERIAL(CViscDataTesmar)
public:
    CViscDataTesmar() = default;
    CViscDataTesmar(float c0, float c1) { SetCoefficients({c0, c1}); }

    // 0 without coefficients or at x <= 0.
    float Evaluate(float x) const override;
    // Fits the last curve only (points at x < 1 dropped); with fewer than 2 points left
    // the coefficients stay as they were.
    void Refit() override;
    // The Casson model takes no zero reference.
    void SetZeroReference(const CViscData *) override {}
};
