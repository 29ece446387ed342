// The quality-control chart: its layout as plain functions, the range it shows, a click
// on the data list, printing, and a rendering of the pane beside the chart.
#include "PageFixture.h"
#include "QcHints.h"

#include "pages/CQCFormView.h"
#include "pages/CQCPointDlg.h"
#include "pages/CQCView.h"
#include "pages/QcChartLayout.h"
#include "pages/QcControls.h"
#include "support/ScreenSize.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>
#include <QTest>

using namespace QcChart;

// Seven results with room for two columns make four data rows; a cell maps to its result
// column by column, and the last column's empty cell to none.
TEST(QcChartLayout, ListGrid)
{
    const Layout l = LayOut(100, 10, QRect(QPoint(0, 0), QPoint(250, 600)), 7);
    EXPECT_EQ(l.columns, 2);
    EXPECT_EQ(l.DataRows(), 4);
    EXPECT_EQ(l.rowHeight, 15);
    EXPECT_EQ(l.cellWidth, 125);
    EXPECT_EQ(l.chartLeft, 50);
    EXPECT_EQ(l.chartTop, 30);
    EXPECT_EQ(l.listTop, l.chartBottom + 60);
    const Window w{3, 7};
    EXPECT_EQ(ResultInCell(l, w, 0, 1), 3 + 4);   // the fifth result shown
    EXPECT_EQ(ResultInCell(l, w, 2, 1), 3 + 6);
    EXPECT_EQ(ResultInCell(l, w, 3, 1), -1);
    int row = -1, column = -1;
    ASSERT_TRUE(CellAt(l, QPoint(l.listLeft + 130, l.listTop + l.rowHeight + 1), &row, &column));
    EXPECT_EQ(QPoint(column, row), QPoint(1, 0));
    EXPECT_FALSE(CellAt(l, QPoint(l.listLeft + 10, l.listTop + 2), &row, &column));      // the header
    EXPECT_FALSE(CellAt(l, QPoint(l.listLeft + 10, l.listTop + 5 * 15 + 1), &row, &column));
    // No results: one empty row in one column; a tall area gives the chart half of it.
    const Layout empty = LayOut(100, 10, QRect(QPoint(0, 0), QPoint(250, 1000)), 0);
    EXPECT_EQ(QPoint(empty.columns, empty.DataRows()), QPoint(1, 1));
    EXPECT_EQ(empty.chartBottom - empty.chartTop, 500);
    const Layout small = LayOut(100, 10, QRect(QPoint(0, 0), QPoint(250, 200)), 0);
    EXPECT_EQ(small.chartBottom - small.chartTop, 8 * 10 + 2 * 15);
}

// Label steps; with step 10 a 31-day month is labelled 1, 11 and 21 only.
TEST(QcChartLayout, DayLabels)
{
    EXPECT_EQ(LabelStep(20, 30.0), 1);
    EXPECT_EQ(LabelStep(20, 15.0), 2);
    EXPECT_EQ(LabelStep(20, 5.0), 5);
    EXPECT_EQ(LabelStep(20, 2.1), 10);
    EXPECT_EQ(LabelStep(20, 1.5), 20);
    EXPECT_EQ(LabelStep(20, 0.2), 40);
    QList<int> labelled;
    for (QDate d(2026, 1, 1); d.month() == 1; d = d.addDays(1)) {
        if (ShowsDayLabel(d, 10))
            labelled << d.day();
    }
    EXPECT_EQ(labelled, (QList<int>{1, 11, 21}));
    EXPECT_FALSE(ShowsDayLabel(QDate(2026, 2, 21), 10));   // ten days on is 3 March: not the 1st
    EXPECT_TRUE(ShowsDayLabel(QDate(2026, 2, 21), 5));
    EXPECT_TRUE(ShowsDayLabel(QDate(2026, 4, 21), 10));   // 1 May
}

// Drags, the 2 SD boundary, the range of a selection and of hint 18.
TEST(QcChartLayout, RangeAndScores)
{
    EXPECT_EQ(DragSpan(30, -100), 40);
    EXPECT_EQ(DragSpan(30, 5000), 5);
    EXPECT_EQ(DragSpan(360, -1000), 365);
    EXPECT_EQ(DragSpan(30, 9), 30);
    EXPECT_FALSE(IsBeyond2Sd(4.0f, 3.0f, 0.5f));
    EXPECT_TRUE(IsBeyond2Sd(4.0078125f, 3.0f, 0.5f));
    EXPECT_FALSE(IsBeyond2Sd(2.0f, 3.0f, 0.5f));
    EXPECT_TRUE(IsBeyond2Sd(1.9921875f, 3.0f, 0.5f));
    EXPECT_FALSE(IsBeyond2Sd(100.0f, 3.0f, 0.0f));

    Range r = Range::ForMonth(QDate(2026, 3, 15));
    const qint32 march1 = QcControls::DayOf(QDate(2026, 3, 1));
    EXPECT_EQ(r.span, 31);
    EXPECT_EQ(r.displayStart, march1);
    QCSelection sel;
    sel.points = {{march1 - 70, 1, 1}, {march1 + 3, 1, 2}, {march1 + 40, 1, 3}};
    r.Fit(sel, QDate(2026, 3, 15));
    EXPECT_EQ(r.rangeEnd, march1 + 40);
    EXPECT_EQ(r.rangeStart, march1 - 70);
    const Window w = ResultsShown(sel.points, r.displayStart, r.span);
    EXPECT_EQ(w.before, 1);
    EXPECT_EQ(w.count, 1);
    EXPECT_TRUE(r.Apply({march1 + 10, march1 + 12}));
    EXPECT_EQ(r.span, 5);
    EXPECT_EQ(r.displayStart, march1 + 10);
    EXPECT_TRUE(r.Apply({march1 + 100, march1 + 90}));
    EXPECT_EQ(r.displayStart, march1 + 90);
    EXPECT_EQ(r.span, 11);
    EXPECT_EQ(r.rangeEnd, march1 + 101);
    EXPECT_FALSE(r.Apply({march1 + 90, march1 + 101}));
}

class QcChartView : public PageFixture
{
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        makeDoc("Bexan");
        doc->AddView(&hints);
    }
    // A batch of ViscLow with a specified target 3 ± 2×0.5 and results on March days.
    void addResults(const QList<QPair<int, float>> &dayValues)
    {
        const int batch = addBatch("QC-2026", 0, QDate(2026, 3, 1));
        addStatistic(kViscLow, batch, 3.0f, 0.5f, true);
        for (const auto &[day, value] : dayValues)
            addData(kViscLow, batch, QDate(2026, 3, day), value);
    }
    void openBoth()
    {
        pane = std::make_unique<CQCFormView>(nullptr, doc.get(), nullptr, QDate(2026, 3, 20));
        chart = std::make_unique<CQCView>(nullptr, doc.get(), QDate(2026, 3, 20));
        chart->resize(900, 700);
        chart->show();
        pane->OnInitialUpdate();
        for (int i = 0; i < pane->ItemList()->count(); ++i) {
            if (pane->ItemList()->item(i)->data(Qt::UserRole).toInt() == kViscLow)
                pane->ItemList()->setCurrentRow(i);
        }
        doc->UpdateAllViews(nullptr, CHemraDoc::HINT_SHOW_QC);
    }
    // The pane and the chart side by side in one window, as the main frame shows them;
    // apart() takes them out again before the window goes.
    void sideBySide(QWidget &screen)
    {
        auto *layout = new QHBoxLayout(&screen);
        layout->setContentsMargins(0, 0, 0, 0);
        pane->setParent(&screen);
        chart->setParent(&screen);
        layout->addWidget(pane.get());
        layout->addWidget(chart.get(), 1);
    }
    void apart()
    {
        pane->setParent(nullptr);
        chart->setParent(nullptr);
    }
    // The colours painted in the chart's plot area.
    QSet<QRgb> plotColours()
    {
        const QImage picture = chart->viewport()->grab().toImage();
        QSet<QRgb> colours;
        const QRect plot = chart->CurrentLayout().ChartRect().adjusted(1, 1, -1, -1);
        for (int y = plot.top(); y < plot.bottom(); ++y)
            for (int x = plot.left(); x < plot.right(); ++x)
                colours.insert(picture.pixel(x, y) & 0xFFFFFF);
        return colours;
    }
    QcHintView hints;
    std::unique_ptr<CQCFormView> pane;
    std::unique_ptr<CQCView> chart;
};

// Results inside and beyond 2 SD are plotted green and red; without SD nothing is
// plotted. The pane beside the chart is rendered.
TEST_F(QcChartView, PlotsScoresAndRenders)
{
    addResults({{2, 3.2f}, {4, 2.6f}, {5, 4.0f}, {9, 4.3f}, {12, 3.1f}, {16, 1.8f}, {18, 2.9f}});
    openBoth();
    ASSERT_NE(doc->pQCSelection, nullptr);
    EXPECT_EQ(chart->CurrentRange().span, 31);
    const QSet<QRgb> colours = plotColours();
    EXPECT_TRUE(colours.contains(0xFF0000));
    EXPECT_TRUE(colours.contains(0x00FF00));

    QWidget screen;
    sideBySide(screen);
    screen.resize(1280, 760);
    screen.show();
    Render(screen, "qc_pane_chart");
    apart();

    qc.Execute("UPDATE Statistic SET Specify = 0");
    qc.Execute("DELETE FROM Data WHERE Value <> 3.2");   // one result: SD 0
    doc->UpdateAllViews(nullptr, CHemraDoc::HINT_QC_DATA_ADDED);
    ASSERT_EQ(doc->pQCSelection->sd, 0.0f);
    const QSet<QRgb> none = plotColours();
    EXPECT_FALSE(none.contains(0xFF0000));
    EXPECT_FALSE(none.contains(0x00FF00));
}

// On a 1400x900 screen the chart's bold title stands in the two rows above the grid and
// does not touch its top line.
TEST_F(QcChartView, TheTitleStandsClearOfTheGrid)
{
    if (!RunOnScreen(QSize(1400, 900)))
        return;
    addResults({{2, 3.2f}, {4, 2.6f}, {5, 4.0f}, {9, 4.3f}, {12, 3.1f}, {16, 1.8f}, {18, 2.9f}});
    openBoth();
    QWidget screen;
    screen.setWindowTitle(QStringLiteral("质控"));
    sideBySide(screen);
    screen.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    const QcChart::Layout &l = chart->CurrentLayout();
    const QImage picture = chart->viewport()->grab().toImage();
    // The grid's top line, grey, where no day line crosses it.
    int lineTop = -1;
    for (int y = 0; y < picture.height() && lineTop < 0; ++y)
        if ((picture.pixel(l.chartLeft + 3, y) & 0xFFFFFF) == 0x808080)
            lineTop = y;
    ASSERT_GT(lineTop, 0);
    EXPECT_LE(std::abs(lineTop - l.chartTop), 1);
    // The title's lowest dark pixel, anywhere above that line.
    int inkBottom = -1;
    for (int y = 0; y < lineTop; ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 96)
                inkBottom = y;
    ASSERT_GE(inkBottom, 0) << "no title drawn";
    EXPECT_LT(inkBottom, lineTop - 1) << "the title reaches row " << inkBottom << ", the grid starts at " << lineTop;
    Render(screen, "qc-chart");
    apart();
}

// A click on a listed result opens 112: a new value becomes hint 20, "删除" hint 19, and
// the rows change through the pane; a click on an empty cell opens nothing.
TEST_F(QcChartView, ClickOnTheListChangesOrDeletes)
{
    addResults({{2, 3.2f}, {4, 2.6f}, {5, 4.0f}, {6, 3.3f}, {7, 3.4f}, {8, 3.5f}, {9, 2.5f}});
    openBoth();
    chart->resize(460, 900);   // room for a few columns, so that the last one has a gap
    const Layout &l = chart->CurrentLayout();
    ASSERT_GT(l.columns, 1);
    auto cellCentre = [&](int row, int column) {
        return QPoint(l.listLeft + column * l.cellWidth + l.cellWidth / 2, l.listTop + (row + 1) * l.rowHeight + 2);
    };
    const Window all{0, 7};
    const QPoint empty(l.columns - 1, l.DataRows() - 1);
    ASSERT_EQ(ResultInCell(l, all, empty.y(), empty.x()), -1);
    QTest::mouseMove(chart->viewport(), cellCentre(empty.y(), empty.x()));
    EXPECT_EQ(chart->HighlightedCell(), empty);
    QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, cellCentre(empty.y(), empty.x()));
    EXPECT_EQ(pageHost.modalRuns, 0);

    pageHost.answer = [](QDialog &d) {
        auto &dlg = dynamic_cast<CQCPointDlg &>(d);
        Render(dlg, "dialog112");
        dlg.ValueEdit()->setText("3.75");
        dlg.accept();
        return dlg.result();
    };
    const int second = l.DataRows();   // the first result of the second column
    QTest::mouseMove(chart->viewport(), cellCentre(0, 1));
    EXPECT_EQ(chart->HighlightedCell(), QPoint(1, 0));
    QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, cellCentre(0, 1));
    EXPECT_EQ(pageHost.modalRuns, 1);
    EXPECT_EQ(rows("SELECT Value FROM Data ORDER BY Date").at(second), "3.75");
    EXPECT_TRUE(hints.hints.contains(QString("20:%1").arg(second)));

    pageHost.answer = [](QDialog &d) {
        d.done(CQCPointDlg::kDeleted);
        return CQCPointDlg::kDeleted;
    };
    QTest::mouseMove(chart->viewport(), cellCentre(0, 0));
    QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, cellCentre(0, 0));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM Data WHERE Value > 3.19 AND Value < 3.21"), QStringList{"0"});
    EXPECT_EQ(doc->pQCSelection->points.size(), 6);
    EXPECT_TRUE(hints.hints.contains("19:0"));
    EXPECT_FLOAT_EQ(doc->pQCSelection->average, 3.0f);
}

// Dragging in the chart stretches the range and tells the pane; printing goes to a PDF
// through the print command, which needs a selection.
TEST_F(QcChartView, DragAndPrint)
{
    addResults({{2, 3.2f}, {10, 5.0f}});
    openBoth();
    const QPoint inside = chart->CurrentLayout().ChartRect().center();
    QTest::mousePress(chart->viewport(), Qt::LeftButton, {}, inside);
    QTest::mouseMove(chart->viewport(), inside - QPoint(100, 0));
    EXPECT_EQ(chart->CurrentRange().span, 41);
    QTest::mouseMove(chart->viewport(), inside + QPoint(2000, 0));
    QTest::mouseRelease(chart->viewport(), Qt::LeftButton, {}, inside + QPoint(2000, 0));
    EXPECT_EQ(chart->CurrentRange().span, 5);
    EXPECT_EQ(pane->DisplayTo(), pane->DisplayFrom().addDays(4));

    CommandState state;
    ASSERT_TRUE(chart->OnUpdateCommand(CQCView::ID_FILE_PRINT, state));
    EXPECT_TRUE(state.enabled);
    const QString pdf = TestEnv::root() + "chart.pdf";
    prompter().answerPrintToFile(pdf);
    EXPECT_TRUE(chart->OnCommand(CQCView::ID_FILE_PRINT));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));

    pane.reset();
    EXPECT_TRUE(chart->OnUpdateCommand(CQCView::ID_FILE_PRINT, state));
    EXPECT_FALSE(state.enabled);
}
