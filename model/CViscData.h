#pragma once

#include "model/CPointArray.h"

#include <memory>
#include <vector>

// The base of every viscosity or decay-rate model: a point array (its own points are a
// work list and are never stored) that owns the measured curves, a nominal value, an
// optional zero reference and the fitted coefficients. The coefficients are refitted
// whenever the curves change; Evaluate gives the modelled value at a shear rate.
//
// The base model fits a 13-coefficient polynomial in x and evaluates that polynomial at
// x. Every model the workstation creates (the Casson and cubic models) overrides both.
//
// Stored in archives as versionable schema 1: the nominal, the curves (a count and each
// curve as a "CPointArray" object) and the coefficients (a count and the floats). The
// own work list and the zero reference are not stored; loaded coefficients are used as
// stored, without a refit.
class CViscData : public CPointArray
{
    DECLARE_SERIAL(CViscData)
public:
    static constexpr int kBaseCoefficients = 13;

    CViscData() = default;
    ~CViscData() override = default;

    CViscData(const CViscData &) = delete;
    CViscData &operator=(const CViscData &) = delete;

    // A model answers interpolation with its own evaluation.
    float Interpolate(float x) const override { return Evaluate(x); }

    virtual float Evaluate(float x) const;
    // A sorted copy of the first n points, without its leading points at x <= 0, is
    // appended to the curves and the model refitted. n below 1 does nothing.
    virtual void AddCurve(const CPointF *points, int n);
    void AddCurve(const CPointArray &points) { AddCurve(points.GetData(), points.GetSize()); }
    virtual void RemoveCurve(int i);
    virtual void Refit();
    virtual float GetNominal() const { return m_nominal; }
    virtual void SetNominal(float nominal) { m_nominal = nominal; }
    virtual const CPointArray &GetCurve(int i) const;
    virtual int GetCurveCount() const { return static_cast<int>(m_curves.size()); }
    // The reference is not owned and must outlive this model's use of it.
    virtual void SetZeroReference(const CViscData *reference);

    // A damaged archive raises CArchiveException and leaves the model as it was.
    void Serialize(CArchive &ar) override;

    const CViscData *GetZeroReference() const { return m_zero; }
    const std::vector<float> &GetCoefficients() const { return m_coefficients; }
    void SetCoefficients(std::vector<float> coefficients) { m_coefficients = std::move(coefficients); }

protected:
    // Refills the own work list with the points of every curve, in curve order (less the
    // zero reference when asked), and fits a polynomial in x with that many coefficients.
    // Without curves the work list and the coefficients are emptied.
    void FitAllCurves(int coefficients, bool subtractZero);

    float m_nominal = 0.0f;
    std::vector<std::unique_ptr<CPointArray>> m_curves;
    const CViscData *m_zero = nullptr;
    std::vector<float> m_coefficients;
};
