/*
 * Fits polynomials by summing powers of x into normal equations, solving them with
 * SolveLinearSystem and narrowing the double results to float; EvaluatePolynomial reads the same
 * coefficient order, constant term first. Nothing is kept between calls.
 */
#include "model/LeastSquares.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

// x^k formed in single precision by repeated squaring, so that every machine forms the
// same bits.
float powerBySquaring(float x, int k)
{
    // For k = 5 (binary 101) result takes in x, then x^4; k = 0 gives 1 even for x = 0.
    float result = 1.0f;
    float base = x;
    while (k > 0) {
        if (k & 1)
            result *= base;
        k >>= 1;
        if (k)
            base *= base;
    }
    return result;
}

} // namespace

float EvaluatePolynomial(const float *coefficients, int n, float x)
{
    long double s = 0.0L;
    for (int i = n - 1; i >= 0; --i)
        s = static_cast<long double>(coefficients[i]) + static_cast<long double>(x) * s;
    return static_cast<float>(s);
}

void FitPolynomial(const CPointF *points, int count, float *coefficients, int m)
{
    if (m < 1)
        return;
    const size_t um = static_cast<size_t>(m);
    std::vector<double> a(um * um, 0.0);
    std::vector<double> b(um, 0.0);
    // Row i holds the sums of x^(i+j), and b the sums of x^i * y. Points (1,3) and (2,5) with m =
    // 2 give 2*c0 + 3*c1 = 8 and 3*c0 + 5*c1 = 13, so c0 = 1 and c1 = 2.
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j <= i; ++j) {
            double sum = 0.0;
            for (int p = 0; p < count; ++p)
                sum += static_cast<double>(powerBySquaring(points[p].x, i + j));
            a[static_cast<size_t>(i) * um + static_cast<size_t>(j)] = sum;
            a[static_cast<size_t>(j) * um + static_cast<size_t>(i)] = sum;
        }
        double sum = 0.0;
        for (int p = 0; p < count; ++p)
            sum += static_cast<double>(powerBySquaring(points[p].x, i)) * static_cast<double>(points[p].y);
        b[static_cast<size_t>(i)] = sum;
    }
    if (SolveLinearSystem(a.data(), b.data(), m)) {
        for (int i = 0; i < m; ++i)
            coefficients[i] = static_cast<float>(b[static_cast<size_t>(i)]);
    } else {
        for (int i = 0; i < m; ++i)
            coefficients[i] = 0.0f;
    }
}

bool SolveLinearSystem(double *a, double *b, int m)
{
    if (m < 1)
        return false;
    const auto at = [a, m](int r, int c) -> double & { return a[r * m + c]; };
    std::vector<int> exchange(static_cast<size_t>(m), 0);

    for (int j = 0; j < m - 1; ++j) {
        int pivotRow = j;
        int pivotCol = j;
        double best = 0.0;
        for (int r = j; r < m; ++r) {
            for (int c = j; c < m; ++c) {
                const double v = std::fabs(at(r, c));
                if (v > best) {   // the first of equal maxima wins
                    best = v;
                    pivotRow = r;
                    pivotCol = c;
                }
            }
        }
        exchange[static_cast<size_t>(j)] = pivotCol;
        // Adding 1 loses anything up to about 1e-16, so such a pivot counts as zero; the threshold
        // is absolute, not relative to the matrix.
        if (best + 1.0 == 1.0)
            return false;
        // Whole columns are swapped, since back substitution still reads the finished rows above;
        // this also swaps two unknowns, which exchange records.
        if (pivotCol != j) {
            for (int r = 0; r < m; ++r)
                std::swap(at(r, j), at(r, pivotCol));
        }
        // Columns left of j are not read again, so the row swap starts at j; b has to follow.
        if (pivotRow != j) {
            for (int c = j; c < m; ++c)
                std::swap(at(j, c), at(pivotRow, c));
            std::swap(b[j], b[pivotRow]);
        }
        const double pivot = at(j, j);
        for (int c = j + 1; c < m; ++c)
            at(j, c) /= pivot;
        b[j] /= pivot;
        for (int r = j + 1; r < m; ++r) {
            const double factor = at(r, j);
            for (int c = j + 1; c < m; ++c)
                at(r, c) -= factor * at(j, c);
            b[r] -= factor * b[j];
        }
    }
    // The loop stops before the last pivot, so it is tested here; for m = 1 this is the only test.
    if (std::fabs(at(m - 1, m - 1)) + 1.0 == 1.0)
        return false;

    b[m - 1] /= at(m - 1, m - 1);
    for (int r = m - 2; r >= 0; --r) {
        double x = b[r];
        for (int c = r + 1; c < m; ++c)
            x -= at(r, c) * b[c];
        b[r] = x;
    }

    exchange[static_cast<size_t>(m) - 1] = m - 1;
    // The column swaps are undone last to first, so that each solution value returns to its own
    // unknown.
    for (int i = m - 1; i >= 0; --i) {
        const int k = exchange[static_cast<size_t>(i)];
        if (k != i)
            std::swap(b[i], b[k]);
    }
    return true;
}
