/*
 * Runs CChartPlus and CChart through the same cases: rounding of tick steps, mapping between
 * logical and device coordinates, and the pixels they draw. A chart needs its logical and device
 * rectangles set before ticks, mapping or drawing are asked for. Rectangles are given as left,
 * top, right, bottom, and the logical top is the larger y value because y grows upwards. The
 * drawing tests paint into a white image and then inspect single pixels or count coloured ones.
 */
#include "brontil/CChart.h"
#include "brontil/CChartPlus.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct TickCase
{
    float step;
    float tick;
    int exponent;
};

TEST(ChartMathTest, TicksAreRoundStepsWithTheirExponent)
{
    // Steps round to 1, 2, 5 or 10 times a power of ten and keep their sign: 29.9 gives 20, but 30
    // gives 50. The exponent belongs to the rounded tick, so 7 becomes 10 with exponent 1. Zero
    // and 0.000001 fall back to a tick of 1.
    const TickCase cases[] = {
        {0.0f, 1.0f, 0},       {0.000001f, 1.0f, 0}, {0.37f, 0.5f, -1},
        {7.0f, 10.0f, 1},      {-2.3f, -2.0f, 0},    {30.0f, 50.0f, 1},
        {29.9f, 20.0f, 1},     {1.0f, 1.0f, 0},      {0.00002f, 0.00002f, -5},
        {-5.0f, -5.0f, 0},     {150.0f, 100.0f, 2},  {0.3f, 0.5f, -1},
    };
    for (const TickCase &c : cases) {
        // No case expects 99, so an exponent that GetTick leaves unwritten shows up.
        int exponent = 99;
        EXPECT_FLOAT_EQ(CChartPlus::GetTick(c.step, &exponent), c.tick) << c.step;
        EXPECT_EQ(exponent, c.exponent) << c.step;
        EXPECT_FLOAT_EQ(CChart::GetTick(c.step), c.tick) << c.step;
    }
}

std::vector<float> Values(const std::vector<ChartMath::AxisTick> &ticks)
{
    std::vector<float> values;
    for (const auto &tick : ticks)
        values.push_back(tick.value);
    return values;
}

// from and to are the logical range, boxStart and boxEnd the device range it is drawn on.
// labelSize limits how many grid lines fit.
struct AxisCase
{
    const char *name;
    float from;
    float to;
    float boxStart;
    float boxEnd;
    float labelSize;
    std::vector<float> values;
    QString firstLabel;
};

TEST(ChartMathTest, LinearAxesPlaceGridLinesAtTickMultiplesInsideTheBox)
{
    // The first two cases fit ten intervals over the box: 300 / 10 = 30 rounds to 50, while 299 /
    // 10 = 29.9 rounds to 20. Labels take their decimals from the tick, so 0.5 gives "0.0" and 50
    // gives "0".
    const AxisCase xCases[] = {
        {"0 to 300 on 600", 0, 300, 0, 600, 30,
         {0, 50, 100, 150, 200, 250, 300}, "0"},
        {"1 to 300 skips the 0 left of the box", 1, 300, 0, 600, 30,
         {20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220, 240, 260, 280, 300}, "20"},
        {"decimals follow the tick", 0, 1, 100, 300, 50, {0, 0.5f, 1}, "0.0"},
        {"a tiny box still has two intervals", 0, 10, 0, 10, 30, {0, 5, 10}, "0"},
    };
    for (const AxisCase &c : xCases) {
        CChartPlus chart;
        chart.m_rcLogical = {c.from, 1, c.to, 0};
        chart.m_rcDevice = {c.boxStart, 0, c.boxEnd, 100};
        const auto ticks = chart.TicksX(c.labelSize);
        EXPECT_EQ(Values(ticks), c.values) << c.name;
        // Stops here on an empty list, because front() below needs an element.
        ASSERT_FALSE(ticks.empty()) << c.name;
        EXPECT_EQ(ticks.front().label, c.firstLabel) << c.name;
    }

    // y grows upwards: a negative tick walks from the top value down to the bottom.
    CChartPlus chart;
    chart.m_rcLogical = {0, 50, 1, 0};
    chart.m_rcDevice = {0, 10, 100, 410};
    const auto ticks = chart.TicksY(16); // 10 intervals: step -5
    EXPECT_EQ(Values(ticks), (std::vector<float>{50, 45, 40, 35, 30, 25, 20, 15, 10, 5, 0}));
    EXPECT_FLOAT_EQ(ticks.front().device, 10);
    EXPECT_FLOAT_EQ(ticks.back().device, 410);
}

TEST(ChartMathTest, MappingRunsBothWaysAndTheTwinTruncates)
{
    CChartPlus plus;
    // This gives 2 pixels per unit in x and 8 in y: x 150 maps to 40 + 300 = 340, and y 12.5 to 20
    // + 37.5 * 8 = 320.
    plus.m_rcLogical = {0, 50, 300, 0};
    plus.m_rcDevice = {40, 20, 640, 420};
    EXPECT_FLOAT_EQ(plus.DevX(0), 40);
    EXPECT_FLOAT_EQ(plus.DevX(150), 340);
    EXPECT_FLOAT_EQ(plus.DevY(50), 20);
    EXPECT_FLOAT_EQ(plus.DevY(12.5f), 320);
    EXPECT_FLOAT_EQ(plus.LogX(340), 150);
    EXPECT_FLOAT_EQ(plus.LogY(320), 12.5f);
    EXPECT_FLOAT_EQ(plus.DevX(plus.LogX(123)), 123);

    // DPtoLP drops the fractions of device coordinates before mapping: 340.7 counts as 340 and
    // gives 150, where the unrounded value would give 150.35.
    CRectF rect{340.7f, 20.9f, 640, 420};
    plus.DPtoLP(&rect);
    EXPECT_EQ(rect, (CRectF{150, 50, 300, 0}));

    CChart gdi;
    gdi.m_rcLogical = plus.m_rcLogical;
    gdi.m_rcDevice = plus.m_rcDevice;
    EXPECT_EQ(gdi.DevX(0.9f), 41);   // 41.8 truncated
    EXPECT_EQ(gdi.DevY(49.9f), 20);  // 20.8 truncated
    EXPECT_FLOAT_EQ(gdi.LogX(340), 150);
    CPointF points[] = {{340.9f, 320.9f}};
    gdi.DPtoLP(points, 1);
    EXPECT_EQ(points[0], (CPointF{150, 12.5f}));

    CChartPlus copy = plus;
    copy.m_szTitleX = "x";
    CChartPlus assigned;
    assigned = copy;
    EXPECT_EQ(assigned.m_szTitleX, "x");
    EXPECT_EQ(assigned.m_rcDevice, plus.m_rcDevice);
}

// Counts the pixels of one colour in an image.
int CountColour(const QImage &image, QRgb colour)
{
    // Only exact matches count, so pixels blended with the background by smoothing are left out.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == colour;
    return count;
}

TEST(ChartDrawTest, PolylinesStayInsideTheBoxAndNeedTwoPoints)
{
    const QRgb red = qRgb(255, 0, 0);
    const CPointF line[] = {{0, 0}, {10, 10}, {20, 0}};
    const auto draw = [&](auto &chart, int count) {
        // Ten units span 50 pixels, so the points land at (10, 60), (60, 10) and (110, 60).
        chart.m_rcLogical = {0, 10, 10, 0};
        chart.m_rcDevice = {10, 10, 60, 60};
        QImage image(80, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        chart.DrawPoints(&painter, line, count, QColor(red));
        // Painting has to be finished before the image is handed out.
        painter.end();
        return image;
    };
    for (int count : {0, 1}) {
        CChartPlus plus;
        CChart gdi;
        EXPECT_EQ(CountColour(draw(plus, count), red), 0) << count;
        EXPECT_EQ(CountColour(draw(gdi, count), red), 0) << count;
    }
    CChartPlus plus;
    const QImage image = draw(plus, 3);
    EXPECT_GT(CountColour(image, red), 40);
    // The second segment runs off to x = 20, far right of the box: clipped at its edge.
    for (int y = 0; y < 80; ++y)
        for (int x = 62; x < 80; ++x)
            ASSERT_NE(image.pixel(x, y), red) << x << "," << y;
    CChart gdi;
    EXPECT_GT(CountColour(draw(gdi, 3), red), 40);
}

TEST(ChartDrawTest, AxesDrawFrameGridAndLabelsInTheChartColour)
{
    const QColor colour(0, 0, 200);
    // Takes the chart by value, so temporaries can be passed.
    const auto draw = [&](auto chart) {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        chart.m_rcLogical = {0, 50, 300, 0};
        chart.m_rcDevice = {60, 20, 380, 240};
        chart.m_clr = colour;
        chart.Draw(&painter);
        painter.end();
        return image;
    };
    const QImage images[] = {draw(CChartPlus()), draw(CChart())};
    for (const QImage &image : images) {
        // The frame's sides and the label area below the box carry the colour.
        EXPECT_EQ(image.pixel(60, 130), colour.rgb());
        EXPECT_EQ(image.pixel(220, 20), colour.rgb());
        EXPECT_EQ(image.pixel(220, 240), colour.rgb());
        // Counts whatever is not white, since smoothed text may hold few pixels of the pure
        // colour.
        int below = 0;
        for (int y = 242; y < 290; ++y)
            for (int x = 40; x < 400; ++x)
                below += image.pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_GT(below, 20);
    }
}

} // namespace
