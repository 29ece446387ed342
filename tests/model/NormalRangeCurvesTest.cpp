/*
 * Checks how BuildNormalRangeCurves turns the text ranges of the ShearRate table into an upper and
 * a lower fitted curve. The tests rewrite that table, or leave it as delivered, through the
 * database the base fixture has opened, then hand the builder two owning pointers and look at what
 * these hold afterwards: a curve each, or null in both.
 */
#include "RecordFixture.h"

#include "model/CViscDataTesmar.h"
#include "model/NormalRangeCurves.h"

#include <cmath>

namespace {

// Casson curve (c0 + c1/sqrt(x))^2, so a band through its points is fitted exactly.
float casson(float c0, float c1, float x)
{
    // x must be above 0. At x = 1 the pair (2, 1) gives 9 and (3, 2) gives 25, so the male row
    // there reads "9-25".
    const float r = c0 + c1 / std::sqrt(x);
    return r * r;
}

class NormalRangeCurvesTest : public RecordFixture
{
protected:
    void setRows(const QList<std::tuple<float, QString, QString>> &rows)
    {
        data.Execute("DELETE FROM ShearRate");
        for (const auto &[rate, male, female] : rows)
            data.Execute("INSERT INTO ShearRate (ShearRate, MaleNormal, FemaleNormal) VALUES (?, ?, ?)",
                         {DaoValue(rate), DaoValue(male), DaoValue(female)});
    }
    // QString::arg writes six significant digits, so a bound such as 5.364911 is stored as 5.36491
    // and the fit can only come close to the exact curve.
    static QString range(float low, float high) { return QString("%1-%2").arg(low).arg(high); }

    std::unique_ptr<CViscDataTesmar> upper;
    std::unique_ptr<CViscDataTesmar> lower;
};

TEST_F(NormalRangeCurvesTest, IntervalRowsOfTheSexGiveTheFittedBand)
{
    // Male band: lower (2, 1), upper (3, 2); female band half as wide. One-sided and empty
    // ranges, and a row at shear rate 0, belong to neither curve.
    QList<std::tuple<float, QString, QString>> rows;
    // The rates go in unsorted, so the result must not rest on insertion order.
    for (float x : {100.0f, 1.0f, 10.0f}) {
        rows.append({x, range(casson(2, 1, x), casson(3, 2, x)),
                     range(casson(1, 1, x), casson(1.5f, 1, x))});
    }
    rows.append({5.0f, ">5", "<2"});
    rows.append({50.0f, "", "4"});
    rows.append({0.0f, "1-2", "1-2"});
    setRows(rows);

    struct Case
    {
        bool male;
        float lowC0, lowC1, highC0, highC1;
    };
    for (const Case &c : {Case{true, 2, 1, 3, 2}, Case{false, 1, 1, 1.5f, 1}}) {
        BuildNormalRangeCurves(c.male, upper, lower);
        ASSERT_NE(upper, nullptr) << c.male;
        ASSERT_NE(lower, nullptr) << c.male;
        EXPECT_EQ(upper->GetSize(), 3);
        EXPECT_EQ(lower->GetSize(), 3);
        // 7 lies between the rows and 200 beyond the last one, so the fitted curve is tested and
        // not just its points.
        for (float x : {1.0f, 7.0f, 200.0f}) {
            EXPECT_NEAR(upper->Evaluate(x), casson(c.highC0, c.highC1, x), 1e-3f) << c.male << " " << x;
            EXPECT_NEAR(lower->Evaluate(x), casson(c.lowC0, c.lowC1, x), 1e-3f) << c.male << " " << x;
        }
    }
}

TEST_F(NormalRangeCurvesTest, FewerThanTwoRangesOrADatabaseErrorGiveNoBand)
{
    setRows({{1.0f, "10-20", "10-20"}, {10.0f, ">5", "5"}});
    // Both pointers start out filled, so null afterwards proves that the builder resets them.
    upper = std::make_unique<CViscDataTesmar>(1, 1);
    lower = std::make_unique<CViscDataTesmar>(1, 1);
    BuildNormalRangeCurves(true, upper, lower);
    EXPECT_EQ(upper, nullptr);
    EXPECT_EQ(lower, nullptr);

    setRows({{1.0f, "10-20", "10-20"}, {10.0f, "5-8", "5-8"}});
    // These two intervals would be enough for a band; with the table renamed, the query fails
    // instead.
    data.Execute("ALTER TABLE ShearRate RENAME TO ShearRateOld");
    BuildNormalRangeCurves(true, upper, lower);
    EXPECT_EQ(upper, nullptr);
    EXPECT_EQ(lower, nullptr);
}

TEST_F(NormalRangeCurvesTest, DeliveredRangesGiveABandAroundTheirBounds)
{
    BuildNormalRangeCurves(true, upper, lower);
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    for (float x : {1.0f, 10.0f, 200.0f})
        EXPECT_GT(upper->Evaluate(x), lower->Evaluate(x)) << x;
    EXPECT_NEAR(upper->Evaluate(200.0f), 5.3f, 0.5f);
    EXPECT_NEAR(lower->Evaluate(1.0f), 14.5f, 1.5f);
}

} // namespace
