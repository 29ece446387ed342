/*
 * Keeps the measured curves of a model and fits one polynomial through the points of them all.
 * AddCurve, RemoveCurve and SetZeroReference end in the virtual Refit, so a derived model's own
 * fit runs there instead, and Evaluate reads the coefficients it leaves. The inherited points are
 * scratch space for the fit.
 */
#include "model/CViscData.h"

#include "model/LeastSquares.h"
#include "platform/CArchive.h"

#include <stdexcept>

IMPLEMENT_SERIAL(CViscData, CPointArray, 1 | VERSIONABLE_SCHEMA)

float CViscData::Evaluate(float x) const
{
    if (m_coefficients.empty())
        return 0.0f;
    return EvaluatePolynomial(m_coefficients.data(), static_cast<int>(m_coefficients.size()), x);
}

void CViscData::AddCurve(const CPointF *points, int n)
{
    if (n < 1 || !points)
        return;
    auto curve = std::make_unique<CPointArray>(points, n);
    curve->Sort();
    // Sorted x of -1, 0, 2 and 5 give 2 here, leaving 2 and 5. A curve with no positive x is still
    // kept, empty, and counts as a curve.
    int leading = 0;
    while (leading < curve->GetSize() && !((*curve)[leading].x > 0.0f))
        ++leading;
    curve->RemoveAt(0, leading);
    m_curves.push_back(std::move(curve));
    Refit();
}

void CViscData::RemoveCurve(int i)
{
    if (i < 0 || i >= GetCurveCount())
        throw std::invalid_argument("curve index out of range");
    m_curves.erase(m_curves.begin() + i);
    Refit();
}

const CPointArray &CViscData::GetCurve(int i) const
{
    if (i < 0 || i >= GetCurveCount())
        throw std::invalid_argument("curve index out of range");
    return *m_curves[static_cast<size_t>(i)];
}

void CViscData::SetZeroReference(const CViscData *reference)
{
    m_zero = reference;
    Refit();
}

void CViscData::Refit()
{
    FitAllCurves(kBaseCoefficients, true);
}

void CViscData::FitAllCurves(int coefficients, bool subtractZero)
{
    RemoveAll();
    if (m_curves.empty()) {
        m_coefficients.clear();
        return;
    }
    for (const auto &curve : m_curves)
        Append(*curve);
    if (subtractZero && m_zero) {
        // The reference is evaluated now: a later change to it reaches these coefficients only at
        // the next Refit.
        for (int i = 0; i < GetSize(); ++i)
            (*this)[i].y -= m_zero->Evaluate((*this)[i].x);
    }
    m_coefficients.assign(static_cast<size_t>(coefficients), 0.0f);
    FitPolynomial(GetData(), GetSize(), m_coefficients.data(), coefficients);
}

void CViscData::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        ar << m_nominal;
        ar.WriteObjectList(m_curves);
        ar.WriteCount(static_cast<quint32>(m_coefficients.size()));
        for (float c : m_coefficients)
            ar << c;
        return;
    }
    // Everything is read into locals and checked first, since an exception midway must not leave
    // the members half replaced.
    float nominal = 0.0f;
    ar >> nominal;
    std::vector<std::unique_ptr<CPointArray>> curves = ar.ReadObjectList<CPointArray>();
    for (const auto &curve : curves) {
        if (!curve)
            throw CArchiveException(CArchiveException::badFormat, QStringLiteral("粘度数据缺少曲线"));
    }
    const quint32 count = ar.ReadCount(sizeof(float));
    std::vector<float> coefficients(count);
    for (float &c : coefficients)
        ar >> c;

    m_nominal = nominal;
    m_curves = std::move(curves);
    m_coefficients = std::move(coefficients);
    // The work list still held points of the former curves.
    RemoveAll();
}
