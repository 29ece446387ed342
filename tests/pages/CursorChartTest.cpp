// The measuring pages' chart area: the chart is painted once into a cache and the cursor
// is drawn over it, so dragging the cursor repaints no curve.
#include "brontil/ChartPaint.h"
#include "pages/CursorChart.h"
#include "support/RenderingPath.h"
#include "widgets/CHemraChart.h"

#include <QFontMetricsF>
#include <cmath>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QColor Inverted(QColor c)
{
    return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
}

// Whether a column within a pixel of x shows row y of `before` inverted.
bool InvertedNear(const QImage &after, const QImage &before, float x, int y)
{
    for (int column = int(x) - 1; column <= int(x) + 1; ++column) {
        if (after.pixelColor(column, y) == Inverted(before.pixelColor(column, y)))
            return true;
    }
    return false;
}

void Drag(QWidget &area, int x, Qt::MouseButtons buttons = Qt::LeftButton)
{
    const QPointF at(x, area.height() / 2);
    QMouseEvent move(QEvent::MouseMove, at, area.mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&area, &move);
}

} // namespace

TEST(CursorChart, CursorIsAnOverlayOverTheCachedChart)
{
    CHemraChart chart;
    int contentPaints = 0;
    CursorChart area(chart, [&](QPainter &) { ++contentPaints; }, nullptr);
    area.resize(420, 300);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    area.repaint();
    ASSERT_EQ(area.CacheBuilds(), 1);
    ASSERT_EQ(contentPaints, 1);
    const int midY = int(chart.DevY(35.0f));   // between two grid lines
    const float from = chart.DevX(area.Cursor());
    const QImage before = area.grab().toImage();

    QSignalSpy moved(&area, &CursorChart::CursorMoved);
    const int to = int(chart.DevX(100.0f));
    QTest::mousePress(&area, Qt::LeftButton, {}, QPoint(int(chart.DevX(50.0f)), midY));
    for (int x = int(chart.DevX(50.0f)); x <= to; x += 5) {
        Drag(area, x);
        area.repaint();
    }
    Drag(area, to);
    area.repaint();
    EXPECT_EQ(area.CacheBuilds(), 1);   // no curve painted again while dragging
    EXPECT_EQ(contentPaints, 1);
    EXPECT_GT(moved.count(), 10);
    EXPECT_NEAR(area.Cursor(), 100.0f, 3.0f);

    // The line inverts the chart at its new place and has gone from the old one.
    const QImage after = area.grab().toImage();
    EXPECT_TRUE(InvertedNear(after, before, chart.DevX(area.Cursor()), midY));
    EXPECT_TRUE(InvertedNear(after, before, from, midY));

    // Outside the plot or without the button nothing moves.
    const float cursor = area.Cursor();
    Drag(area, 5);
    Drag(area, to - 40, Qt::NoButton);
    EXPECT_EQ(area.Cursor(), cursor);

    // A live point goes into the cache as it is; new content or a new size paints it again.
    area.AddPixel(45.0f, 35.0f);
    area.repaint();
    EXPECT_EQ(area.CacheBuilds(), 1);
    const QImage live = area.grab().toImage();
    int white = 0;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            white += live.pixelColor(int(chart.DevX(45.0f)) + dx, midY + dy) == QColor(Qt::white);
    EXPECT_EQ(white, 1);
    area.Invalidate();
    area.repaint();
    EXPECT_EQ(area.CacheBuilds(), 2);
    area.resize(500, 320);
    area.repaint();
    EXPECT_EQ(area.CacheBuilds(), 3);
    EXPECT_EQ(contentPaints, 3);
}

// The axis titles fit inside the chart area and stand on the window colour, as on the
// record chart: the x title "切变率(1/s)" two lines below the plot, its whole line box
// within the area; only the plot is black.
TEST(CursorChart, AxisTitlesFitAndReadClearly)
{
    CHemraChart chart;
    CursorChart area(chart, {}, nullptr);
    area.resize(420, 300);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    const QImage image = area.grab().toImage();
    const QFontMetricsF metrics(ChartPaint::ChartFont(), &area);
    const CRectF &plot = chart.m_rcDevice;
    const float line = float(metrics.height());
    EXPECT_LE(plot.bottom + 3 * line, float(area.height()));
    EXPECT_GE(plot.left - float(metrics.horizontalAdvance(QStringLiteral("ABCD"))) - line, 0.0f);
    EXPECT_GE(plot.top - line / 2, 0.0f);

    // Under the plot the title's band holds its dark text on the light window colour.
    const QColor window = area.palette().color(QPalette::Button);
    const int titleTop = int(std::ceil(plot.bottom + 2 * line));
    const int titleBottom = int(plot.bottom + 3 * line);
    int ink = 0;
    for (int y = titleTop; y < titleBottom && y < image.height(); ++y)
        for (int x = int(plot.left); x < int(plot.right); ++x)
            ink += image.pixelColor(x, y).lightness() < window.lightness() / 2 ? 1 : 0;
    EXPECT_GT(ink, 20);
    EXPECT_EQ(image.pixelColor(2, area.height() - 2), window);
    EXPECT_EQ(image.pixelColor(int(plot.left) + 5, int(plot.top) + 5), QColor(Qt::black));
    ASSERT_TRUE(SaveRendering(area, QStringLiteral("measuring-chart")));
}
