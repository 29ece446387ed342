/*
 * Collects the live points of one sample position and hands out copies of them, with a single
 * mutex taken around each access to the curves and the fit. A point goes to raw until SetLiveFit
 * supplies two coefficients, and from then on, while points are shown, it is turned into a
 * viscosity for converted.
 */
#include "analyser/CHole.h"

#include "model/LeastSquares.h"

#include <cmath>

CHole::CHole()
{
    Reset();
}

void CHole::Reset()
{
    bOverLimit = false;
    {
        std::lock_guard guard(lock);
        bFitted = false;
        raw.RemoveAll();
        converted.RemoveAll();
    }
    nRetry = 0;
    nAlarmRetry = 0;
    bRepeatAfterClean = false;
    bStopped = false;
}

void CHole::AddPoint(float x, float y)
{
    std::lock_guard guard(lock);
    const bool show = ShowPoints();
    if (!bFitted || !show)
        raw.Add(x, y);
    if (show && bFitted && y <= kMaxLiveShearRate) {
        // The fit is linear in 1/sqrt(shear rate) and gives the square root of the viscosity,
        // hence the squaring below. For y = 100 the polynomial is evaluated at 0.1.
        const float root = EvaluatePolynomial(fParams, 2, std::sqrt(1.0f / y));
        converted.Add(y, root * root);
    }
}

void CHole::SetLiveFit(float c0, float c1)
{
    std::lock_guard guard(lock);
    fParams[0] = c0;
    fParams[1] = c1;
    bFitted = true;
}

void CHole::ClearLiveFit()
{
    std::lock_guard guard(lock);
    bFitted = false;
}

CPointArray CHole::CopyRaw() const
{
    std::lock_guard guard(lock);
    return raw;
}

CPointArray CHole::CopyConverted() const
{
    std::lock_guard guard(lock);
    return converted;
}

std::pair<int, int> CHole::CurveSizes() const
{
    std::lock_guard guard(lock);
    return {raw.GetSize(), converted.GetSize()};
}

void CHole::TruncateCurves(std::pair<int, int> sizes)
{
    std::lock_guard guard(lock);
    // Only ever shortens: sizes taken before a Reset can exceed the present ones and must not
    // reach SetSize.
    if (raw.GetSize() > sizes.first)
        raw.SetSize(sizes.first);
    if (converted.GetSize() > sizes.second)
        converted.SetSize(sizes.second);
}
