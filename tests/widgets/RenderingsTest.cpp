// Writes renderings of the views into <build>/renderings/ so they can be looked at.
#include "brontil/CCustomStringView.h"
#include "model/CPointArray.h"
#include "model/CViscDataTesmar.h"
#include "widgets/CHemraChart.h"

#include "support/RenderingPath.h"
#include "support/WidgetInput.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A result-table grid: a header row of item names, a header column of sample numbers.
void Fill(CCustomStringView &view)
{
    const QStringList items = {QString(), QStringLiteral("项目"), QStringLiteral("结果"),
                               QStringLiteral("单位"), QStringLiteral("参考范围")};
    view.SetCols(items.size());
    view.SetRows(8);
    view.SetFixedRows(1);
    view.SetFixedCols(1);
    view.SetColWidth(0, 40);
    for (int col = 1; col < items.size(); ++col)
        view.SetCellText(0, col, items[col]);
    const char *names[] = {"全血粘度 1/s", "全血粘度 5/s", "全血粘度 30/s", "全血粘度 200/s",
                           "血浆粘度", "红细胞压积", "血沉"};
    for (int row = 1; row < 8; ++row) {
        view.SetCellText(row, 0, QString::number(row));
        view.SetCellText(row, 1, QString::fromUtf8(names[row - 1]));
        view.SetCellText(row, 2, QString::number(30.0 / row, 'f', 2));
        view.SetCellText(row, 3, row == 6 ? QStringLiteral("%") : QStringLiteral("mPa.s"));
        view.SetCellText(row, 4, QStringLiteral("%1 - %2").arg(row).arg(row * 3));
    }
    view.SetColWidth(1, 130);
    view.resize(480, 220);
}

TEST(RenderingsTest, FilledGridAndTextGridWithOpenEditor)
{
    CCustomStringView grid;
    Fill(grid);
    ASSERT_TRUE(WidgetInput::ShowActive(&grid));
    grid.SelectCell(CGridRect{1, 2, 3, 4});
    grid.EnableEdit(false);
    grid.SetFocusCell(3, 2);
    const QString gridPath = RenderingPath("grid_filled.png");
    ASSERT_TRUE(grid.grab().save(gridPath));
    EXPECT_FALSE(QImage(gridPath).isNull());

    CCustomStringView edited;
    Fill(edited);
    ASSERT_TRUE(WidgetInput::ShowActive(&edited));
    WidgetInput::Click(edited.viewport(),
                       edited.LPtoDP(edited.GetCellRect(3, 2)).center());
    auto *editor = qobject_cast<QLineEdit *>(edited.GetEditWnd());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "12.5");
    const QString editPath = RenderingPath("grid_editing.png");
    ASSERT_TRUE(edited.grab().save(editPath));
    EXPECT_FALSE(QImage(editPath).isNull());
}

// Rows of a rendering's strip, from the top of the viewport, as an image.
QImage Strip(CCustomStringView &view, int top, int height)
{
    return view.viewport()->grab(QRect(0, top, view.viewport()->width(), height)).toImage();
}

// Pixels along a horizontal line of a cell's inside whose colour differs from their left
// neighbour's: a dotted focus frame changes colour every few pixels.
int ColourChanges(const QImage &image, int y, int left, int right)
{
    int changes = 0;
    for (int x = left + 1; x <= right; ++x)
        changes += image.pixel(x, y) != image.pixel(x - 1, y);
    return changes;
}

// What an operator meets: a text grid scrolled while a cell's editor is open, the editor
// sliding under the header row and clipped there like the cells; and a read-only grid
// whose cell was focused by the mouse, its focus frame showing without any key pressed.
TEST(RenderingsTest, ScrolledGridWithOpenEditorAndMouseFocusedReadOnlyGrid)
{
    CCustomStringView edited;
    CCustomStringView plain;
    for (CCustomStringView *view : {&edited, &plain}) {
        Fill(*view);
        view->resize(480, 120);
        ASSERT_TRUE(WidgetInput::ShowActive(view));
    }
    WidgetInput::Click(edited.viewport(), edited.LPtoDP(edited.GetCellRect(1, 2)).center());
    auto *editor = qobject_cast<QLineEdit *>(edited.GetEditWnd());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "12.5");
    // Half the editor's row goes under the header.
    const int half = edited.GetRowHeight(1) / 2;
    edited.verticalScrollBar()->setValue(half);
    plain.verticalScrollBar()->setValue(half);
    plain.EnableEdit(false);
    ASSERT_LT(editor->y(), edited.GetRowHeight(0));
    ASSERT_TRUE(edited.grab().save(RenderingPath("grid_scrolled_editing.png")));

    // The header row looks the same as in the grid without an editor; below it the
    // editor still shows.
    const int header = edited.GetRowHeight(0);
    EXPECT_EQ(Strip(edited, 0, header), Strip(plain, 0, header));
    EXPECT_FALSE(editor->visibleRegion().isEmpty());
    EXPECT_NE(Strip(edited, header, half), Strip(plain, header, half));

    CCustomStringView readOnly;
    Fill(readOnly);
    readOnly.EnableEdit(false);
    ASSERT_TRUE(WidgetInput::ShowActive(&readOnly));
    const QRect cell = readOnly.LPtoDP(readOnly.GetCellRect(4, 3));
    WidgetInput::Click(readOnly.viewport(), cell.center());
    ASSERT_EQ(readOnly.m_focus.row, 4);
    ASSERT_EQ(readOnly.m_focus.col, 3);
    const QImage image = readOnly.viewport()->grab().toImage();
    ASSERT_TRUE(readOnly.grab().save(RenderingPath("grid_mouse_focus.png")));
    // The frame's top line runs one pixel inside the cell's inner rectangle.
    EXPECT_GT(ColourChanges(image, cell.top() + 2, cell.left() + 3, cell.right() - 3), 10);
    // The cell next to it, not focused, has no such line.
    const QRect next = readOnly.LPtoDP(readOnly.GetCellRect(4, 4));
    EXPECT_EQ(ColourChanges(image, next.top() + 2, next.left() + 3, next.right() - 3), 0);
}

TEST(RenderingsTest, ResultChartWithPointsModelAndReferenceCurves)
{
    // A measured decay: points near a Casson curve, from high to low shear, and the model
    // fitted to them.
    const CViscDataTesmar truth(2.05f, 3.9f);
    CPointArray points;
    for (float rate = 280.0f; rate > 1.2f; rate *= 0.7f)
        points.Add({rate, truth.Evaluate(rate) * (1.0f + 0.03f * std::sin(rate))});
    CViscDataTesmar fitted;
    fitted.AddCurve(points);
    ASSERT_EQ(fitted.GetCoefficients().size(), 2u);
    const CViscDataTesmar lower(1.8f, 3.2f);
    const CViscDataTesmar upper(2.3f, 4.4f);

    QImage image(760, 520, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    CHemraChart chart;
    chart.m_rcDevice = {80, 30, 720, 440};
    chart.DrawDC(&painter);
    chart.DrawModelCurveDotted(&painter, &lower, QColor(0, 160, 0), 1.0f);
    chart.DrawModelCurveDotted(&painter, &upper, QColor(0, 160, 0), 1.0f);
    chart.DrawPointsDC(&painter, points.GetData(), points.GetSize(), QColor(160, 160, 160));
    chart.DrawModelCurve(&painter, &fitted, QColor(200, 0, 0), 2);
    chart.DrawMarkedPoints(&painter, &points, QColor(0, 0, 200), 1);
    painter.end();
    const QString path = RenderingPath("hemra_chart.png");
    ASSERT_TRUE(image.save(path));
    EXPECT_FALSE(QImage(path).isNull());
}

} // namespace
