#include "model/CPointArray.h"
#include "model/CViscDataTesmar.h"
#include "widgets/CHemraChart.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The Casson model's viscosity at a shear rate, as the chart evaluates it.
CHemraChart::Curve Casson(const CViscDataTesmar &model)
{
    return [&model](float rate) { return model.Evaluate(rate); };
}

CHemraChart ChartOnBox()
{
    CHemraChart chart;
    chart.m_rcDevice = {60, 20, 660, 420};
    return chart;
}

TEST(HemraChartTest, StartsOnTheShearRateAndViscosityRanges)
{
    const CHemraChart chart;
    EXPECT_EQ(chart.m_rcLogical, (CRectF{1, 50, 300, 0}));
    EXPECT_EQ(chart.m_clr, QColor::fromRgba(0xFF202080u));
    EXPECT_EQ(chart.m_szTitleX, "切变率(1/s)");
    EXPECT_EQ(chart.m_szTitleY, "粘度(mPa.s)");
}

TEST(HemraChartTest, ShearRateAxisIsLogarithmic)
{
    const CHemraChart chart = ChartOnBox();
    EXPECT_FLOAT_EQ(chart.DevX(0), 0);
    EXPECT_FLOAT_EQ(chart.DevX(-3), 0);
    EXPECT_FLOAT_EQ(chart.DevX(1), 60);
    EXPECT_NEAR(chart.DevX(300), 660, 1e-3);
    EXPECT_NEAR(chart.DevX(std::sqrt(300.0f)), 360, 1e-3); // the middle of the box in logs
    EXPECT_FLOAT_EQ(chart.LogX(60), 1);
    EXPECT_NEAR(chart.LogX(660), 300, 1e-3);
    EXPECT_NEAR(chart.LogX(int(chart.DevX(10))), 10, 0.1);
    // The viscosity axis stays linear.
    EXPECT_FLOAT_EQ(chart.DevY(50), 20);
    EXPECT_FLOAT_EQ(chart.DevY(0), 420);
}

TEST(HemraChartTest, DecadeGridLinesCarryTheFixedLabels)
{
    const CHemraChart chart = ChartOnBox();
    std::vector<float> values;
    std::vector<QString> labels;
    for (const auto &tick : chart.LogTicksX()) {
        values.push_back(tick.value);
        if (!tick.label.isEmpty())
            labels.push_back(tick.label);
    }
    EXPECT_EQ(values, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 40, 50, 60,
                                          70, 80, 90, 100, 200, 300}));
    EXPECT_EQ(labels, (std::vector<QString>{"1", "3", "10", "30", "100", "200"}));

    // Below 1 the walk starts at the range cut to one decimal and labels 0.5.
    CHemraChart wide = ChartOnBox();
    wide.m_rcLogical.left = 0.47f;
    const auto ticks = wide.LogTicksX();
    ASSERT_FALSE(ticks.empty());
    EXPECT_FLOAT_EQ(ticks.front().value, 0.5f); // 0.4 lies left of the box
    EXPECT_EQ(ticks.front().label, "0.5");
}

TEST(HemraChartTest, ModelCurveVisitsEveryPixelColumn)
{
    const CHemraChart chart = ChartOnBox();
    const CViscDataTesmar model(2.0f, 4.0f);
    const auto casson = Casson(model);
    const QPolygon pixels = chart.ModelCurvePixels(casson);
    ASSERT_EQ(pixels.size(), 600 + 2); // the first point twice, then dl ... dr
    EXPECT_EQ(pixels[0], pixels[1]);
    for (int i = 1; i < pixels.size(); ++i) {
        const int x = 60 + i - 1;
        EXPECT_EQ(pixels[i].x(), x);
        EXPECT_EQ(pixels[i].y(), int(chart.DevY(casson(chart.LogX(x))))) << x;
    }
    // At 1/s the model gives (2 + 4)^2 = 36 mPa·s; at 300/s about 5.8.
    EXPECT_EQ(pixels[1].y(), int(chart.DevY(36.0f)));
    EXPECT_GT(pixels.last().y(), pixels[1].y());

    const QPolygonF path = chart.ModelCurvePath(casson);
    EXPECT_FLOAT_EQ(path.first().x(), 60);
    EXPECT_FLOAT_EQ(path.last().x(), 660);

    // A model that is 0 everywhere lies along the bottom of the box.
    for (const QPoint &p : chart.ModelCurvePixels([](float) { return 0.0f; }))
        EXPECT_EQ(p.y(), 420);
}

TEST(HemraChartTest, CurvesAreDrawnInsideTheBoxOnly)
{
    const QRgb red = qRgb(200, 0, 0);
    CHemraChart chart = ChartOnBox();
    QImage image(720, 480, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const CViscDataTesmar model(2.0f, 4.0f);
    chart.DrawModelCurve(&painter, &model, QColor(red), 1);
    painter.end();
    // Each pixel column of the box holds the model's value at that column's shear rate.
    for (int x = 60; x <= 660; x += 25)
        EXPECT_EQ(image.pixel(x, int(chart.DevY(model.Evaluate(chart.LogX(x))))), red) << x;

    // Models that run away (a huge value at the left edge's rate) stay inside the box.
    const CViscDataTesmar steep(0.0f, 300.0f);
    painter.begin(&image);
    chart.DrawModelCurvePlus(&painter, &steep, QColor(red), 1.5f);
    chart.DrawModelCurveDotted(&painter, [](float x) { return 1.0e9f / x; }, QColor(red), 1.0f);
    painter.end();
    int inside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool isRed = image.pixel(x, y) == red;
            if (x < 59 || x > 661 || y < 19 || y > 421) {
                ASSERT_FALSE(isRed) << x << "," << y;
            }
            inside += isRed;
        }
    EXPECT_GT(inside, 600);
}

TEST(HemraChartTest, MarkedPointsGetSquaresAndAnEmptyArrayOnlyTheBottomLine)
{
    const QRgb green = qRgb(0, 150, 0);
    CHemraChart chart = ChartOnBox();
    const CPointF point{10, 25};
    const CPointArray points(&point, 1);
    QImage image(720, 480, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    chart.DrawMarkedPoints(&painter, &points, QColor(green), 0);
    painter.end();
    // A hairline square of 5 pixels centred on the point.
    const int x = int(chart.DevX(10)) - 2;
    const int y = int(chart.DevY(25)) - 2;
    EXPECT_EQ(image.pixel(x, y), green);
    EXPECT_EQ(image.pixel(x + 4, y + 4), green);
    EXPECT_EQ(image.pixel(x + 4, y), green);
    EXPECT_NE(image.pixel(x + 5, y + 5), green);

    QImage empty(720, 480, QImage::Format_RGB32);
    empty.fill(Qt::white);
    QPainter emptyPainter(&empty);
    const CPointArray none;
    chart.DrawMarkedPoints(&emptyPainter, &none, QColor(green), 1);
    emptyPainter.end();
    for (int row = 0; row < empty.height(); ++row)
        for (int column = 0; column < empty.width(); ++column)
            if (empty.pixel(column, row) == green) {
                ASSERT_EQ(row, 420) << column;
            }
}

} // namespace
