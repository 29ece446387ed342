// The designer's page: transform, snapping, zoom, hit testing, input over the rulers.
#include "DesignerFixture.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QWheelEvent>

namespace {

// Sends one wheel event synchronously, so its effect can be checked as soon as this returns. pos
// is in the target's own coordinates, and a delta of 120 is one notch.
void Wheel(QWidget *target, QPoint pos, int delta, Qt::KeyboardModifiers mods)
{
    QWheelEvent event(QPointF(pos), QPointF(target->mapToGlobal(pos)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

} // namespace

using DesignerViewTest = DesignerFixture;

TEST_F(DesignerViewTest, PageCornerAndTransformRoundTrip)
{
    EXPECT_EQ(view->PageToClient(QPointF(0, 0)), QPointF(100, 100));
    const QPointF mm(37.5, 12.25);
    const QPointF back = view->ClientToPage(view->PageToClient(mm));
    EXPECT_NEAR(back.x(), mm.x(), 1e-4);
    EXPECT_NEAR(back.y(), mm.y(), 1e-4);
}

// SnapPoint takes the grid line at or before the point, not the nearest one. At 200% the grid is
// 0.5 mm, and 12.37 still gives 12.0 where rounding would give 12.5; 12.6 gives 12.5. SnapStep
// counts in tenths of a millimetre.
TEST_F(DesignerViewTest, SnapsToTheGridOfTheZoom)
{
    EXPECT_EQ(view->SnapStep(), 10);
    QPointF snapped = view->SnapPoint(view->PageToClient(QPointF(12.37, 5.04)));
    EXPECT_NEAR(snapped.x(), 12.0, 1e-6);
    EXPECT_NEAR(snapped.y(), 5.0, 1e-6);
    view->SetZoomText(QStringLiteral("200%"));
    EXPECT_EQ(view->SnapStep(), 5);
    snapped = view->SnapPoint(view->PageToClient(QPointF(12.37, 5.04)));
    EXPECT_NEAR(snapped.x(), 12.0, 1e-6);
    EXPECT_NEAR(snapped.y(), 5.0, 1e-6);
    snapped = view->SnapPoint(view->PageToClient(QPointF(12.6, 5.04)));
    EXPECT_NEAR(snapped.x(), 12.5, 1e-6);
}

// The steps are 1, 2 or 5 times a power of ten. Where plain proportion would fall between two of
// them the coarser one is expected: 400% would give 2.5 and keeps 5, 25% would give 40 and takes
// 50. 1000% still takes 2, not 1.
TEST_F(DesignerViewTest, SnapStepFollowsTheZoom)
{
    // zoom, snap step in 0.1 mm
    const std::pair<int, int> table[] = {{100, 10}, {200, 5}, {400, 5}, {50, 20}, {25, 50},
                                         {1000, 2}, {10000, 1}, {10, 100}, {1, 1000}};
    for (auto [zoom, step] : table) {
        view->SetZoom(zoom);
        EXPECT_EQ(view->SnapStep(), step) << zoom;
    }
}

// With an anchor, SnapPoint returns the far corner of a shape that starts there, and the last
// argument picks the rule. 0 pulls to a straight line or a square only when the point is near one,
// -1 forces the angle, and a positive value is width over height. With 2, a width of 30 mm sets
// the height to 15, so y becomes 10 + 15 = 25, not the pointer's 20.
TEST_F(DesignerViewTest, AnchoredSnapKeepsAnglesAndAspect)
{
    const QPointF anchor(10, 10);
    auto snap = [&](double x, double y, float ratio) {
        return view->SnapPoint(view->PageToClient(QPointF(x, y)), &anchor, ratio);
    };
    // Within two steps of vertical: straight down.
    EXPECT_EQ(snap(11, 30, 0), QPointF(10, 30));
    // Close to the diagonal: 45 degrees.
    EXPECT_EQ(snap(31, 30, 0), QPointF(31, 31));
    // 20 across and 9 down is near neither a straight line nor the diagonal, so only the grid
    // applies.
    EXPECT_EQ(snap(30.1, 19, 0), QPointF(30, 19));
    // A line with Shift: 0, 45 or 90 degrees.
    EXPECT_EQ(snap(25, 30, -1), QPointF(30, 30));
    // 5 across and 20 down is closer to vertical than to 45 degrees, so x goes back to the anchor.
    // The 15 by 20 above is closer to the diagonal, and its longer side sets both.
    EXPECT_EQ(snap(15, 30, -1), QPointF(10, 30));
    // A kept aspect of 2.
    EXPECT_EQ(snap(40, 20, 2), QPointF(40, 25));
}

// Each row holds the zoom before, the wheel delta and the zoom after. Zooming out halves in whole
// percent and stops at 1, so 3 becomes 1 and 1 stays. Zooming in doubles 100 and 150, but 300 goes
// to 500.
TEST_F(DesignerViewTest, CtrlWheelZoomsInStepsAboutTheCursor)
{
    const std::tuple<int, int, int> table[] = {{300, 120, 500}, {150, 120, 300}, {100, 120, 200},
                                               {3, -120, 1},    {1, -120, 1},   {400, -120, 200},
                                               {100, -120, 50}};
    for (auto [from, delta, to] : table) {
        view->SetZoom(from);
        const QPoint cursor(400, 300);
        // Read before the event, because zooming changes the transform; the same page point must
        // be under the cursor afterwards.
        const QPointF before = view->ClientToPage(cursor);
        Wheel(vp(), cursor, delta, Qt::ControlModifier);
        EXPECT_EQ(view->Zoom(), to) << from;
        if (to != from) {
            const QPointF after = view->ClientToPage(cursor);
            EXPECT_NEAR(after.x(), before.x(), 0.5) << from;
        }
    }
}

// Turning the wheel towards the user adds to the scroll position and turning it away subtracts.
// Both checks count from the first position, so the second also shows that Shift leaves the
// vertical offset alone.
TEST_F(DesignerViewTest, WheelWithoutCtrlScrollsOneLineStep)
{
    const QPoint scroll = view->ScrollPos();
    Wheel(vp(), QPoint(400, 300), -120, Qt::NoModifier);
    EXPECT_EQ(view->ScrollPos(), scroll + QPoint(0, 60));
    Wheel(vp(), QPoint(400, 300), 120, Qt::ShiftModifier);
    EXPECT_EQ(view->ScrollPos(), scroll + QPoint(-80, 60));
}

// A rejected text leaves the zoom at 150 but still emits ZoomReported with the current text, so a
// listener can show the real zoom in place of the bad input.
TEST_F(DesignerViewTest, UnreadableZoomTextsLeaveTheZoom)
{
    view->SetZoomText(QStringLiteral("150%"));
    QSignalSpy reported(view.get(), &CPTView::ZoomReported);
    for (const QString text : {QStringLiteral("0"), QStringLiteral("abc"), QStringLiteral("-20")}) {
        view->SetZoomText(text);
        EXPECT_EQ(view->Zoom(), 150);
        ASSERT_FALSE(reported.isEmpty());
        EXPECT_EQ(reported.takeLast().at(0).toString(), QStringLiteral("150%"));
    }
    // Only the leading number counts; the words after it are ignored.
    view->SetZoomText(QStringLiteral("75 percent"));
    EXPECT_EQ(view->Zoom(), 75);
}

TEST_F(DesignerViewTest, PageWidthAndWholePageForTheClientSize)
{
    // A4 at 96 dpi is 794 x 1122 pixels; the client is 800 x 600.
    view->SetZoomText(QStringLiteral("整页"));
    // The smaller fit wins: 78400 / 850 = 92 for the width, 58400 / 1178 = 49 for the height, both
    // in integer division. 16 is the ruler strip taken off the client, and 56 is added to the page
    // size in pixels at 100%.
    EXPECT_EQ(view->Zoom(), std::min((800 - 16) * 100 / (794 + 56), (600 - 16) * 100 / (1122 + 56)));
    EXPECT_EQ(view->Zoom(), 49);
    EXPECT_EQ(view->ZoomText(), QStringLiteral("整页"));
    // The page centre lies at the centre of the area inside the rulers.
    const QPointF centre = view->PageToClient(QPointF(105, 148.5));
    // Inside the rulers the centre is 16 + 784 / 2 = 408 across and 16 + 584 / 2 = 308 down.
    EXPECT_NEAR(centre.x(), 408, 1);
    EXPECT_NEAR(centre.y(), 308, 1);

    view->SetZoomText(QStringLiteral("页宽"));
    EXPECT_EQ(view->Zoom(), 92);
    // Top margin equals the side margin.
    const QPointF corner = view->PageToClient(QPointF(0, 0));
    EXPECT_NEAR(corner.x() - 16, corner.y() - 16, 1);

    // A landscape page zooms again in this mode.
    view->SetPageSize(297, 210);
    // The mode stays in force when the page size changes: 297 mm is 1122 pixels, so the zoom drops
    // to 78400 / 1178 = 66.
    EXPECT_EQ(view->Zoom(), (800 - 16) * 100 / (1122 + 56));
}

// HitTestObjects returns the part that was hit: 8 for the body, 0 for the top left handle, 2 for
// the bottom right one and -1 for nothing. Its second argument limits the search to the selection.
TEST_F(DesignerViewTest, HitTestPrefersSelectedThenTheTopObject)
{
    CPTRect *bottom = addRect(10, 10, 40, 40);
    CPTRect *top = addRect(20, 20, 40, 40);
    view->Redraw();   // builds the hit regions
    CPTBase *hit = nullptr;
    // Overlap: the top object wins.
    EXPECT_EQ(view->HitTestObjects(px(30, 30), false, false, &hit), 8);
    EXPECT_EQ(hit, top);
    // A selected object is tried first, with its handles.
    view->Select(bottom, true);
    view->Redraw();
    EXPECT_EQ(view->HitTestObjects(px(30, 30), false, false, &hit), 8);
    EXPECT_EQ(hit, bottom);
    EXPECT_EQ(view->HitTestObjects(px(10, 10), false, false, &hit), 0);
    // This is the corner of bottom and also a point inside top. The handle of the selected object
    // comes before the body of the one drawn over it.
    EXPECT_EQ(view->HitTestObjects(px(50, 50), false, false, &hit), 2);
    // Only the selection: the top one alone is not found.
    EXPECT_EQ(view->HitTestObjects(px(55, 55), true, false, &hit), -1);
    EXPECT_EQ(view->HitTestObjects(px(55, 55), false, false, &hit), 8);
    EXPECT_EQ(hit, top);
    EXPECT_EQ(view->HitTestObjects(px(150, 150), false, false, &hit), -1);
    // hit still held top from the call before; a miss resets it to null.
    EXPECT_EQ(hit, nullptr);
}

// The rectangle lies under each of these clicks, so an empty selection means that the click was
// ignored. The rulers are 16 pixels wide, which makes 15 their last pixel.
TEST_F(DesignerViewTest, ClicksOverTheRulersAreIgnored)
{
    CPTRect *rect = addRect(0, 0, 300, 300);   // covers the rulers' area too
    view->SetScrollPos(QPoint(200, 200));      // page corner above and left of the client
    view->Redraw();
    WidgetInput::Click(vp(), QPoint(8, 300));
    WidgetInput::Click(vp(), QPoint(300, 15));
    EXPECT_TRUE(doc.m_selection.empty());
    WidgetInput::Click(vp(), QPoint(300, 300));
    ASSERT_EQ(doc.m_selection.size(), 1u);
    EXPECT_EQ(doc.m_selection[0], rect);

    // Hidden rulers: the page starts at the window's edge, and x or y of 0 is still ignored.
    view->Select(nullptr, true);
    view->OnRuler();
    EXPECT_EQ(view->RulerSize(), 0);
    WidgetInput::Click(vp(), QPoint(0, 300));
    WidgetInput::Click(vp(), QPoint(300, 0));
    EXPECT_TRUE(doc.m_selection.empty());
    WidgetInput::Click(vp(), QPoint(5, 300));
    EXPECT_EQ(doc.m_selection.size(), 1u);
}

// The exception must not end the drawing loop: the object added after the failing one still gets
// its hit region. The second Redraw meets the same failure and adds no second message.
TEST_F(DesignerViewTest, AFailingObjectIsReportedOnceAndTheOthersStillDraw)
{
    // An object whose drawing fails: a record-bound text with a database error would do
    // the same; this one throws directly.
    class Failing : public CPTRect
    {
    public:
        void Draw(const PTDrawContext &) override { throw std::runtime_error("绘制失败"); }
    };
    doc.m_objects.push_back(std::make_unique<Failing>());
    CPTRect *after = addRect(20, 20, 10, 10);
    view->Redraw();
    view->Redraw();
    EXPECT_EQ(TestEnv::prompter().messages(), QStringList{QStringLiteral("绘制失败")});
    EXPECT_EQ(view->HitTestObjects(px(20, 25), false, false), 8);
    CPTBase *hit = nullptr;
    view->HitTestObjects(px(20, 25), false, false, &hit);
    EXPECT_EQ(hit, after);
}

TEST_F(DesignerViewTest, CtrlShiftBandZoomsToTheBand)
{
    const QPoint from = px(20, 20), to = px(60, 40);
    // Taken before the drag, as the zoom changes the transform. QRect counts both corners as
    // inside, so one pixel comes off the far corner to keep the width at to - from; 0.5 moves from
    // the pixel's corner to its middle.
    const QPointF centre = view->ClientToPage(QPointF(QRect(from, to - QPoint(1, 1)).center()) + QPointF(0.5, 0.5));
    const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::ShiftModifier;
    WidgetInput::Send(vp(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, both);
    WidgetInput::Send(vp(), QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, both);
    WidgetInput::Send(vp(), QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, both);
    const int band = to.x() - from.x(), bandH = to.y() - from.y();
    // The tighter side decides. 40 mm is a band of 151 pixels, which gives 78400 / 151 = 519,
    // while its height would allow more.
    EXPECT_EQ(view->Zoom(), std::min(784 * 100 / band, 584 * 100 / bandH));
    const QPointF shown = view->ClientToPage(QPointF(408, 308));
    EXPECT_NEAR(shown.x(), centre.x(), 0.1);
    EXPECT_NEAR(shown.y(), centre.y(), 0.1);
    EXPECT_TRUE(doc.m_selection.empty());
}

TEST_F(DesignerViewTest, DraggedTemplateItemsAreAcceptedAndDroppingAddsNothing)
{
    QMimeData data;
    data.setData(PTClipboard::kMimeType, QByteArray("\x00\x00", 2));
    for (auto [mods, action] : {std::pair{Qt::KeyboardModifiers(Qt::ControlModifier), Qt::CopyAction},
                                std::pair{Qt::KeyboardModifiers(Qt::NoModifier), Qt::MoveAction}}) {
        QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, mods);
        QApplication::sendEvent(vp(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), action);
    }
    QMimeData text;
    text.setText(QStringLiteral("x"));
    QDragEnterEvent other(QPoint(300, 300), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Starts out refused, so it reads as accepted only if the view itself accepts plain text.
    other.ignore();
    QApplication::sendEvent(vp(), &other);
    EXPECT_FALSE(other.isAccepted());
    QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp(), &drop);
    EXPECT_TRUE(doc.m_objects.empty());
}

// Before any mouse move the tooltip is the view's own text. Leaving the label for an empty part of
// the page clears it and does not bring that first text back.
TEST_F(DesignerViewTest, TooltipNamesTheObjectUnderTheMouse)
{
    auto label = std::make_unique<CPTLabel>();
    label->SetBoundsXYWH(20, 20, 30, 10, 0);
    label->SetText(QStringLiteral("报告标题"));
    doc.m_objects.push_back(std::move(label));
    view->Redraw();
    EXPECT_EQ(view->toolTip(), QStringLiteral("报告设计"));
    WidgetInput::Move(vp(), px(30, 25), Qt::NoButton);
    EXPECT_EQ(view->toolTip(), QStringLiteral("报告标题"));
    WidgetInput::Move(vp(), px(150, 150), Qt::NoButton);
    EXPECT_EQ(view->toolTip(), QString());
}

// The press point is the anchor, and the far corner follows the rules of the anchored SnapPoint.
// For (31, 30.2) the grid gives 21 by 20, and the longer side makes both 21. In the last case 1 mm
// across becomes a width of 0, yet the object is kept because it is 20 mm long.
TEST_F(DesignerViewTest, RectangleToolSnapsFromThePressPoint)
{
    struct Case
    {
        QPointF to;
        bool shift;
        QRectF expected;
    };
    const Case cases[] = {
        {{30.1, 19}, false, {10, 10, 20, 9}},
        {{31, 30.2}, false, {10, 10, 21, 21}},   // closer than two steps: a square
        {{31, 25.2}, true, {10, 10, 21, 21}},    // Shift keeps it square
        {{11, 30.2}, false, {10, 10, 0, 20}},    // less than two steps across
    };
    view->SetTool(CPTView::toolRect);
    for (const Case &c : cases) {
        doc.m_objects.clear();
        doc.m_selection.clear();
        const Qt::KeyboardModifiers mods = c.shift ? Qt::ShiftModifier : Qt::NoModifier;
        WidgetInput::Press(vp(), px(10, 10));
        WidgetInput::Send(vp(), QEvent::MouseMove, px(c.to.x(), c.to.y()), Qt::NoButton, Qt::LeftButton, mods);
        WidgetInput::Release(vp(), px(c.to.x(), c.to.y()));
        ASSERT_EQ(doc.m_objects.size(), 1u) << c.to.x();
        EXPECT_EQ(doc.m_objects[0]->GetBounds(), c.expected) << c.to.x() << ", " << c.to.y();
    }
    // Five snapped pixels or less draw nothing; Escape cancels.
    doc.m_objects.clear();
    // 198 and 200 pixels from the page corner are 52.4 and 52.9 mm; snapping goes down to 52 for
    // both, so the shape has no size.
    WidgetInput::Press(vp(), QPoint(298, 298));   // 52.4 mm: both points snap to 52 mm
    WidgetInput::Move(vp(), QPoint(300, 300));
    WidgetInput::Release(vp(), QPoint(300, 300));
    EXPECT_TRUE(doc.m_objects.empty());
    doc.m_objects.clear();
    WidgetInput::Press(vp(), QPoint(300, 300));
    WidgetInput::Move(vp(), QPoint(400, 400));
    // Sent while the button is still down, after a drag long enough to draw something. The release
    // that follows must not add the cancelled shape.
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_FALSE(view->IsCreating());
    WidgetInput::Release(vp(), QPoint(400, 400));
    EXPECT_TRUE(doc.m_objects.empty());
}

// Scrolling while a shape is drawn snaps its end again under the pointer, which stayed.
TEST_F(DesignerViewTest, ScrollingWhileDrawingSnapsTheEndAgain)
{
    view->SetTool(CPTView::toolRect);
    const QPoint pointer = px(50, 40);
    WidgetInput::Press(vp(), px(10, 10));
    WidgetInput::Move(vp(), pointer);
    // 60 pixels are about 16 mm at 100%, so the pointer goes from 40 mm to nearly 56 mm on the
    // page without a mouse move.
    Wheel(vp(), pointer, -120, Qt::NoModifier);   // one line step down: the page moves up
    const QPointF under = view->SnapPoint(pointer);
    ASSERT_GT(under.y(), 50.0);
    WidgetInput::Release(vp(), pointer);
    ASSERT_EQ(doc.m_objects.size(), 1u);
    const QRectF box = doc.m_objects[0]->GetBounds();
    // The start corner is held in page coordinates, so it stays at 10 mm while the page moves on
    // the screen.
    EXPECT_NEAR(box.top(), 10.0, 1e-4);
    EXPECT_NEAR(box.left(), 10.0, 1e-4);
    EXPECT_NEAR(box.bottom(), under.y(), 1e-4);
    EXPECT_NEAR(box.right(), under.x(), 1e-4);
}

// The chart object's labels grow with the zoom, as the rest of the page does.
TEST_F(DesignerViewTest, ChartLabelsScaleWithTheZoom)
{
    auto chart = std::make_unique<CPTFieldChart>();
    chart->SetItemName(QStringLiteral("粘度曲线"));
    chart->SetBoundsXYWH(5, 5, 40, 25, 0);
    doc.m_objects.push_back(std::move(chart));
    // The height of the dark rows under the plot: its tick labels down to its axis title.
    auto labelsHeight = [this](const char *zoom) {
        view->SetZoomText(QString::fromLatin1(zoom));
        view->SetScrollPos(QPoint(0, 0));
        view->Redraw();
        const CPTRectTracker::Rect box = view->TransformRect(QRectF(5, 5, 40, 25));
        const QImage &image = view->BackBuffer();
        int first = -1, last = -1;
        // The labels lie below the object's own bounds, so the search starts just under the bottom
        // edge and stays within the box's columns.
        for (int y = box.bottom + 2; y < image.height(); ++y) {
            for (int x = box.left; x <= box.right && x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 100) {
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
            }
        }
        return first < 0 ? 0 : last - first;
    };
    const int at100 = labelsHeight("100");
    const int at200 = labelsHeight("200");
    // Without this check a chart that drew no labels would give 0 at both zooms and pass the
    // comparison below.
    ASSERT_GT(at100, 5);
    EXPECT_NEAR(at200, 2 * at100, at100 * 0.3);
}
