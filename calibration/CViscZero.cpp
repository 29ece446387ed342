/*
 * Refitting hands the work to FitAllCurves with this class's own kCoefficients.
 */
#include "calibration/CViscZero.h"

void CViscZero::Refit()
{
    FitAllCurves(kCoefficients, false);
}
