#pragma once

// Plain float geometry shared by the charts and the point arrays.
// Measured curves hold (time in s, shear rate in 1/s); live and chart curves hold
// (shear rate, viscosity). A chart's logical range keeps the larger y in top, so y
// grows upwards on the output.

struct CPointF
{
    float x = 0.0f;
    float y = 0.0f;

    friend bool operator==(const CPointF &, const CPointF &) = default;
};

struct CRectF
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    float Width() const { return right - left; }
    float Height() const { return bottom - top; }

    friend bool operator==(const CRectF &, const CRectF &) = default;
};
