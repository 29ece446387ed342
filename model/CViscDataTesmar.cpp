/*
 * Fits and evaluates a straight line in transformed coordinates, sqrt(y) over 1/sqrt(x). Refit
 * transforms the points before the linear fit, and Evaluate squares the line's value to get back
 * to y.
 */
#include "model/CViscDataTesmar.h"

#include "model/LeastSquares.h"

#include <cmath>

IMPLEMENT_SERIAL(CViscDataTesmar, CViscData, 1 | VERSIONABLE_SCHEMA)

float CViscDataTesmar::Evaluate(float x) const
{
    if (m_coefficients.empty() || !(x > 0.0f))
        return 0.0f;
    const float r = std::sqrt(x);
    const float u = 1.0f / r;
    const float p = EvaluatePolynomial(m_coefficients.data(), static_cast<int>(m_coefficients.size()), u);
    return p * p;
}

void CViscDataTesmar::Refit()
{
    if (m_curves.empty()) {
        m_coefficients.clear();
        return;
    }
    // Earlier curves of the same standard take no part.
    CPointArray points = *m_curves.back();
    // Backwards, so that a removal does not shift points still to be tested.
    for (int i = points.GetSize() - 1; i >= 0; --i) {
        if (points[i].x < 1.0f)
            points.RemoveAt(i);
    }
    if (points.GetSize() < 2)
        return;
    for (int i = 0; i < points.GetSize(); ++i) {
        const float r = std::sqrt(points[i].x);
        // The point x = 4, y = 9 becomes (0.5, 3).
        points[i] = CPointF{1.0f / r, std::sqrt(points[i].y)};
    }
    m_coefficients.assign(2, 0.0f);
    FitPolynomial(points.GetData(), points.GetSize(), m_coefficients.data(), 2);
}
