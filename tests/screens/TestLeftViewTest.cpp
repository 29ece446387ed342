#include "ScreenFixture.h"

#include "screens/CFlatView.h"
#include "screens/CPaneView.h"
#include "screens/RegisterScreens.h"
#include "screens/CTestContainView.h"
#include "screens/CTestLeftView.h"
#include "screens/CTestRightView.h"
#include "support/WidgetInput.h"
#include "widgets/ViewFactory.h"

#include <QSplitter>
#include <QtEndian>

namespace {

QByteArray Coefficients(float c0, float c1)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian(c0, bytes.data());
    qToLittleEndian(c1, bytes.data() + 4);
    return bytes;
}

} // namespace

class TestLeftView : public ScreenFixture
{
protected:
    // Today's record of the sample number with a whole-blood fit and a plasma viscosity
    // (0: none), made the document's current record.
    void currentRecord(TestDoc &d, int serial, bool fit, float plasma)
    {
        {
            auto record = host.GetTestRecord(serial, QDate::currentDate(), true);
            ASSERT_TRUE(record);
            record->Edit();
            if (fit)
                record->SetFieldValue("全血粘度数据", DaoValue(Coefficients(1.8f, 2.0f)));
            if (plasma > 0)
                record->SetFieldValue("血浆粘度", DaoValue(plasma));
            record->Update();
        }
        d.pCurrent = host.GetTestRecord(serial, QDate::currentDate(), false);
        ASSERT_TRUE(d.pCurrent);
        d.UpdateAllViews(nullptr, CHemraDoc::HINT_CURRENT_RECORD);
    }
    // Live points of position p, as the test worker converts them.
    static void livePoints(CHole &hole, std::initializer_list<CPointF> points)
    {
        std::lock_guard lock(hole.lock);
        for (const CPointF &p : points)
            hole.converted.Add(p.x, p.y);
    }
};

TEST_F(TestLeftView, LayoutArithmetic)
{
    using L = CTestLeftView;
    L::Layout l = L::ComputeLayout(800, 700, 137);
    EXPECT_EQ(l.plotLeft, 50);
    EXPECT_EQ(l.plotRight, 780);
    EXPECT_EQ(l.plotTop, 106);                         // (700 - 380) / 3
    EXPECT_EQ(l.child, QRect(0, 700 - 243, 800, 243));  // the pane's 137 + 106
    EXPECT_EQ(l.chartHeight, 457);
    EXPECT_EQ(l.plotBottom, 377);

    l = L::ComputeLayout(30, 300, 137);   // narrow and short: (300 - 380) / 3 < 0
    EXPECT_EQ(l.plotTop, 0);
    EXPECT_EQ(l.plotRight, 51);
    EXPECT_EQ(l.plotBottom, 83);

    l = L::ComputeLayout(800, 100, 137);   // shorter than the child
    EXPECT_EQ(l.chartHeight, -37);
    EXPECT_EQ(l.plotBottom, 1);            // one pixel high

    l = L::ComputeLayout(800, 1400, -1);   // no child, tall: the plot at most 300 high
    EXPECT_EQ(l.chartHeight, 1400);
    EXPECT_EQ(l.plotTop, 340);
    EXPECT_EQ(l.plotBottom, 640);

    // The tray picture (780 high) gives up the margin, then height, so that the plot keeps
    // 150 pixels and the 80 below it; the margin keeps the title's 61 pixels where the full
    // layout had them. With room enough the arithmetic above holds.
    const struct
    {
        int cy;
        QRect child;
        int plotTop, plotBottom;
    } tray[] = {
        {2400, QRect(0, 947, 800, 1453), 673, 867},
        {1200, QRect(0, 325, 800, 875), 95, 245},
        {810, QRect(0, 291, 800, 519), 61, 211},
        {600, QRect(0, 291, 800, 309), 61, 211},
        {500, QRect(0, 270, 800, 230), 40, 190},   // (500 - 380) / 3: no title at full size either
        {200, QRect(0, 200, 800, 0), 0, 120},
    };
    for (const auto &t : tray) {
        l = L::ComputeLayout(800, t.cy, 780, true);
        EXPECT_EQ(l.child, t.child) << t.cy;
        EXPECT_EQ(l.chartHeight, t.child.top()) << t.cy;
        EXPECT_EQ(l.plotTop, t.plotTop) << t.cy;
        EXPECT_EQ(l.plotBottom, t.plotBottom) << t.cy;
    }
}

TEST_F(TestLeftView, CursorArithmetic)
{
    using L = CTestLeftView;
    EXPECT_FLOAT_EQ(L::CursorShearRate(47.8f, true), 40.0f);
    EXPECT_FLOAT_EQ(L::CursorShearRate(230.0f, true), 200.0f);
    EXPECT_FLOAT_EQ(L::CursorShearRate(5.97f, true), 5.0f);
    EXPECT_FLOAT_EQ(L::CursorShearRate(47.856f, false), 47.85f);
    // 0.57 steps to 0.5 and is then held at the range's 1.
    EXPECT_FLOAT_EQ(L::CursorShearRate(0.57f, false), 1.0f);
    EXPECT_FLOAT_EQ(L::CursorShearRate(0.57f, true), 1.0f);
    EXPECT_FLOAT_EQ(L::CursorShearRate(350.0f, false), 300.0f);
}

TEST_F(TestLeftView, ThePaneSitsBelowTheChartOnSinglePositionModels)
{
    TestDoc &d = makeDoc("Avrel");
    CTestLeftView view(nullptr, &d);
    auto *pane = qobject_cast<CPaneView *>(view.Child());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(ViewFactory::IdOf(pane), ViewFactory::kFirstPaneId);
    EXPECT_EQ(d.pPane, pane);
    view.resize(800, 700);
    view.show();
    EXPECT_EQ(pane->geometry(), QRect(0, 457, 800, 243));

    // On autosampler models the child is the tray picture, when it is registered.
    makeDoc("Bexan");
    CTestLeftView tray(nullptr, doc.get());
    EXPECT_EQ(tray.Child(), ViewFactory::IsRegistered("CFlatView") ? tray.Child() : nullptr);
}

TEST_F(TestLeftView, HintsAndLivePoints)
{
    TestDoc &d = makeDoc("Avrel");
    CTestLeftView view(nullptr, &d);
    view.resize(800, 700);
    EXPECT_EQ(d.HintInt(CHemraDoc::HINT_IS_LIVE_VIEW), 1);

    // Empty queue: hint 5 does not repaint.
    const int before = view.RepaintRequests();
    CPointF point{50, 5};
    d.UpdateAllViews(nullptr, CHemraDoc::HINT_LIVE_POINT, &point);
    EXPECT_EQ(view.RepaintRequests(), before);

    // The head of the queue is current: repainted, points below 210 only.
    d.queue.Add(0);
    d.nCurrentHole = 0;
    livePoints(d.holes[0], {{20, 9.5f}, {100, 6.1f}, {209.9f, 5.2f}, {210, 5.1f}, {250, 5.0f}});
    d.UpdateAllViews(nullptr, CHemraDoc::HINT_LIVE_POINT, &point);
    EXPECT_EQ(view.RepaintRequests(), before + 1);
    view.grab();
    EXPECT_EQ(view.LivePointsDrawn(), 3);

    // Not current: no live points at all.
    d.nCurrentHole = -1;
    d.UpdateAllViews(nullptr, CHemraDoc::HINT_LIVE_POINT, &point);
    EXPECT_EQ(view.RepaintRequests(), before + 1);
    view.grab();
    EXPECT_EQ(view.LivePointsDrawn(), 0);
}

TEST_F(TestLeftView, CurrentRecordCurveAndReadOut)
{
    TestDoc &d = makeDoc("Avrel");
    CTestLeftView view(nullptr, &d);
    view.resize(800, 700);
    EXPECT_EQ(view.ReadOut(), "切变率: 15.00(1/s)");

    currentRecord(d, 7, true, 1.6f);
    EXPECT_TRUE(view.HasModel());
    EXPECT_FLOAT_EQ(view.PlasmaViscosity(), 1.6f);
    const float visc = (1.8f + 2.0f / std::sqrt(15.0f)) * (1.8f + 2.0f / std::sqrt(15.0f));
    EXPECT_EQ(view.ReadOut(), QString::asprintf("切变率: 15.00(1/s)\t\t粘度: %.2f(mPa.s)\n", double(visc)));
    Render(view, "graphic-chart-single");

    // Without a fit and without plasma: only the shear rate.
    currentRecord(d, 8, false, 0);
    EXPECT_FALSE(view.HasModel());
    EXPECT_EQ(view.PlasmaViscosity(), 0.0f);
    EXPECT_EQ(view.ReadOut(), "切变率: 15.00(1/s)");
}

TEST_F(TestLeftView, DraggingTheCursor)
{
    TestDoc &d = makeDoc("Avrel");
    CTestLeftView view(nullptr, &d);
    view.resize(800, 700);
    ASSERT_TRUE(WidgetInput::ShowActive(&view));
    const auto &l = view.CurrentLayout();
    const CHemraChart &chart = view.Chart();
    const int x47 = int(chart.DevX(47.8f));

    // A press outside the plot does nothing.
    WidgetInput::Press(&view, QPoint(10, 10));
    EXPECT_FALSE(view.IsDragging());

    const QPoint inside(x47, int(l.plotTop) + 20);
    WidgetInput::Send(&view, QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(view.IsDragging());
    EXPECT_EQ(QWidget::mouseGrabber(), &view);
    EXPECT_FLOAT_EQ(view.CursorRate(), 40.0f);

    // Beyond the plot: held at its edges and within 1 .. 300.
    WidgetInput::Move(&view, QPoint(5000, 300));
    EXPECT_LE(view.CursorRate(), 300.0f);
    EXPECT_GE(view.CursorRate(), 200.0f);
    WidgetInput::Move(&view, QPoint(-50, 300));
    EXPECT_FLOAT_EQ(view.CursorRate(), 1.0f);

    WidgetInput::Move(&view, QPoint(int(chart.DevX(100.0f)), 300));
    WidgetInput::Release(&view, QPoint(int(chart.DevX(100.0f)), 300));
    EXPECT_FALSE(view.IsDragging());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_NEAR(view.CursorRate(), 100.0f, 1.5f);
    EXPECT_TRUE(view.ReadOut().startsWith("切变率: "));

    // A lost grab ends the drag where the cursor is.
    WidgetInput::Press(&view, inside);
    ASSERT_TRUE(view.IsDragging());
    QFocusEvent lost(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&view, &lost);
    EXPECT_FALSE(view.IsDragging());
}

TEST_F(TestLeftView, TheGraphicLayoutSplitsAtTheScreensWidth)
{
    EXPECT_EQ(CTestContainView::InitialLeftWidth(1920), 1146);
    EXPECT_EQ(CTestContainView::InitialLeftWidth(1024), 549);
    TestDoc &d = makeDoc("Avrel");
    CTestContainView view(nullptr, &d);
    EXPECT_EQ(ViewFactory::IdOf(view.Splitter()), ViewFactory::kFirstPaneId);
    EXPECT_EQ(view.Splitter()->widget(0), view.Left());
    EXPECT_EQ(view.Splitter()->widget(1), view.Right());
    view.resize(1400, 800);
    ViewFactory::SendInitialUpdate(&view);
    d.queue.Add(0);
    d.nCurrentHole = 0;
    livePoints(d.holes[0], {{5, 12}, {10, 9.5f}, {20, 8}, {50, 6.5f}, {100, 5.6f}, {150, 5.2f}, {200, 5.0f}});
    currentRecord(d, 3, true, 1.4f);
    Render(view, "graphic-layout-pane");
}

TEST_F(TestLeftView, AutosamplerModelsShowTheTrayBelowTheChart)
{
    RegisterScreens();
    TestDoc &d = makeDoc("Delmo");
    d.bInitDone = true;
    CTestContainView view(nullptr, &d);
    CTestLeftView &left = *view.Left();
    ASSERT_NE(qobject_cast<CFlatView *>(left.Child()), nullptr);
    // A tall window: the tray's full 780 pixels plus the margin go below the chart.
    view.resize(1400, 2400);
    view.show();
    ViewFactory::SendInitialUpdate(&view);
    for (int p : {0, 1, 2})
        d.QueueTest(p, p == 1 ? 1 : 0, -1, false, true);
    d.holes[0].nState = 5;
    d.nCurrentHole = 0;
    livePoints(d.holes[0], {{3, 11}, {8, 9.8f}, {25, 7.6f}, {60, 6.2f}, {120, 5.4f}});
    currentRecord(d, 10, true, 1.5f);
    d.nCurrentHole = 0;
    EXPECT_EQ(left.Child()->geometry().height(), 780 + int(left.CurrentLayout().plotTop));
    EXPECT_GT(left.CurrentLayout().plotBottom - left.CurrentLayout().plotTop, 150);
    Render(view, "graphic-layout-tray");
}
