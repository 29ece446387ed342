/*
 * Fits four coefficients to all curves, without subtracting a zero reference.
 */
#include "model/CViscZero.h"

void CViscZero::Refit()
{
    FitAllCurves(kCoefficients, false);
}
