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
