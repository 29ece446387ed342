#pragma once

#include "model/CViscData.h"

// A cubic in the shear rate itself, y(x) = c0 + c1*x + c2*x^2 + c3*x^3, fitted through the
// points of all curves: the zero model of the plain calibration box. Its evaluation is the
// base model's polynomial in x.
class CViscZero : public CViscData
{
public:
    static constexpr int kCoefficients = 4;

    void Refit() override;
};
