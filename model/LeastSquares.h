#pragma once

#include "brontil/base/GeometryF.h"

// Numeric helpers of the viscosity models. The systems are tiny (2 unknowns for a Casson
// fit, 4 for the cubic); everything is computed on the caller's thread without state.

// c0 + c1*x + ... + c(n-1)*x^(n-1) by Horner's rule in extended precision, rounded to
// float at the end; n = 0 gives 0.
float EvaluatePolynomial(const float *coefficients, int n, float x);

// Least-squares polynomial with m coefficients through the points, by the normal
// equations. Nothing happens when m is below 1; a singular system (no points, fewer
// distinct x than coefficients) sets all m coefficients to 0.
void FitPolynomial(const CPointF *points, int count, float *coefficients, int m);

// Solves the m x m system (row-major) in place by Gaussian elimination with complete
// pivoting. On success b holds the solution; false when the system is singular (both
// arrays are then left partly transformed).
bool SolveLinearSystem(double *a, double *b, int m);
