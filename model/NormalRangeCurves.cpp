/*
 * Builds the upper and lower viscosity curves of the normal band from the ShearRate table. The
 * parsed intervals are gathered into two local models, which are then fitted by least squares and
 * handed to the caller. Nothing reaches the caller before the whole table has been read, so a
 * failed read cannot leave half a band.
 */
#include "model/NormalRangeCurves.h"

#include "model/CShearRateSet.h"
#include "model/CViscDataTesmar.h"
#include "model/LeastSquares.h"
#include "model/NormalRange.h"
#include "platform/DaoException.h"

#include <QLoggingCategory>
#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcRecords)

namespace {

// Fits the Casson line through the model's own points; null with fewer than two.
std::unique_ptr<CViscDataTesmar> fitted(std::unique_ptr<CViscDataTesmar> model)
{
    const int n = model->GetSize();
    if (n < 2)
        return nullptr;
    std::vector<CPointF> casson(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The Casson law is a straight line between 1/sqrt(shear rate) and sqrt(viscosity), so a
        // point (4, 9) is fitted as (0.5, 3). Both roots rely on the filter in
        // BuildNormalRangeCurves.
        const CPointF &p = (*model)[i];
        casson[static_cast<std::size_t>(i)] = CPointF{1.0f / std::sqrt(p.x), std::sqrt(p.y)};
    }
    std::vector<float> coefficients(2, 0.0f);
    FitPolynomial(casson.data(), n, coefficients.data(), 2);
    model->SetCoefficients(std::move(coefficients));
    return model;
}

} // namespace

void BuildNormalRangeCurves(bool male, std::unique_ptr<CViscDataTesmar> &upper,
                            std::unique_ptr<CViscDataTesmar> &lower, Database *db)
{
    // Cleared first, so the early return after a database error leaves both null.
    upper.reset();
    lower.reset();
    auto high = std::make_unique<CViscDataTesmar>();
    auto low = std::make_unique<CViscDataTesmar>();
    try {
        CShearRateSet rates(db);
        rates.Open();
        for (; !rates.IsEOF(); rates.MoveNext()) {
            float a = 0.0f;
            float b = 0.0f;
            if (ParseNormalRange(male ? rates.m_MaleNormal : rates.m_FemaleNormal, &a, &b) != kRangeInterval)
                continue;
            // A row without a positive shear rate, or with a negative bound, has no
            // place on the Casson line (its square roots are not defined).
            if (!(rates.m_ShearRate > 0.0f) || a < 0.0f || b < 0.0f) {
                qCWarning(lcRecords) << "normal range of shear rate" << rates.m_ShearRate << "left out of the band";
                continue;
            }
            // A rate of 200 with "3.5-7" puts 7 on the upper curve and 3.5 on the lower one.
            high->Add(rates.m_ShearRate, b);
            low->Add(rates.m_ShearRate, a);
        }
    } catch (const DaoException &e) {
        qCWarning(lcRecords) << "the normal band could not be read:" << e.message();
        return;
    }
    upper = fitted(std::move(high));
    lower = fitted(std::move(low));
}
