// The selection handles and the drags of the designer.
#include "DesignerFixture.h"

namespace {

using Rect = CPTRectTracker::Rect;
constexpr unsigned kSelected = CPTRectTracker::solidLine | CPTRectTracker::resizeInside;

} // namespace

// Bit n of the mask stands for handle n. The corners 0 to 3 are always there, which gives 0x0F. A
// width of 29 adds 4 and 6 at top and bottom (0x5F), a height of 29 adds 5 and 7 at the sides
// (0xAF). Inverted rectangles count by their absolute size.
TEST(RectTrackerTest, SideHandlesFromTwentyNinePixels)
{
    // width, height, mask
    const std::tuple<int, int, unsigned> table[] = {
        {28, 28, 0x0F}, {29, 28, 0x5F}, {28, 29, 0xAF}, {29, 29, 0xFF}, {-29, -29, 0xFF}};
    for (auto [w, h, mask] : table) {
        CPTRectTracker tracker(Rect{100, 100, 100 + w, 100 + h}, kSelected);
        EXPECT_EQ(tracker.GetHandleMask(), mask) << w << " x " << h;
    }
}

// The mask 0x05 means handles 0 and 2. Handle 0 stays at left/top and handle 2 at right/bottom
// even when the line runs backwards, so a drag always takes hold of the end that was meant.
TEST(RectTrackerTest, LineTrackerHasHandlesAtBothEndsInEitherDirection)
{
    for (const Rect line : {Rect{10, 10, 100, 60}, Rect{100, 60, 10, 10}, Rect{100, 10, 10, 60}}) {
        CPTRectTracker tracker(line, kSelected | CPTRectTracker::lineMode);
        EXPECT_EQ(tracker.GetHandleMask(), 0x05u);
        const Rect start = tracker.GetHandleRect(0), end = tracker.GetHandleRect(2);
        EXPECT_TRUE(start.Contains({line.left, line.top})) << line.left;
        // Right and bottom lie just past the rectangle, so the last pixel inside is one less.
        EXPECT_TRUE(end.Contains({line.right - 1, line.bottom - 1})) << line.left;
        EXPECT_EQ(tracker.HitTest({line.left, line.top}), 0);
        // No border band in line mode: the middle belongs to the line's own hit test.
        EXPECT_EQ(tracker.HitTest({(line.left + line.right) / 2, (line.top + line.bottom) / 2}), -1);
    }
}

// The code 8 stands for a move and -1 for no hit. The height 120 is clear of the side handles,
// which sit around the middle at 140.
TEST(RectTrackerTest, OnlyTheTwoPixelBorderBandMoves)
{
    CPTRectTracker tracker(Rect{100, 100, 200, 180}, kSelected);
    EXPECT_EQ(tracker.HitTest({99, 120}), 8);
    EXPECT_EQ(tracker.HitTest({100, 120}), 8);
    EXPECT_EQ(tracker.HitTest({101, 120}), -1);  // inside: the objects decide
    EXPECT_EQ(tracker.HitTest({150, 120}), -1);
    EXPECT_EQ(tracker.HitTest({97, 120}), -1);
    EXPECT_EQ(tracker.HitTest({199, 120}), 8);
    EXPECT_EQ(tracker.HitTest({200, 120}), 8);
    // Handles straddle the border.
    EXPECT_EQ(tracker.HitTest({97, 97}), 0);
    EXPECT_EQ(tracker.HitTest({203, 183}), 2);
    EXPECT_EQ(tracker.HitTest({150, 98}), 4);
    EXPECT_EQ(tracker.HitTest({202, 140}), 5);
}

// Corners run clockwise from 0 at the top left, sides from 4 at the top. Mirroring in x swaps 0
// with 1, 2 with 3 and 5 with 7; in y it swaps 0 with 3, 1 with 2 and 4 with 6. With both, 0
// becomes 2 and 4 becomes 6. The move code 8 and the miss -1 stay as they are.
TEST(RectTrackerTest, NormalizeHitMirrorsInvertedRectangles)
{
    const CPTRectTracker plain(Rect{0, 0, 50, 50}, kSelected);
    const CPTRectTracker flippedX(Rect{50, 0, 0, 50}, kSelected);
    const CPTRectTracker flippedY(Rect{0, 50, 50, 0}, kSelected);
    const CPTRectTracker both(Rect{50, 50, 0, 0}, kSelected);
    const int x[10] = {1, 0, 3, 2, 4, 7, 6, 5, 8, -1};
    const int y[10] = {3, 2, 1, 0, 6, 5, 4, 7, 8, -1};
    const int xy[10] = {2, 3, 0, 1, 6, 7, 4, 5, 8, -1};
    for (int i = 0; i < 10; ++i) {
        // The tenth entry of each table stands for the code -1, which cannot be an index.
        const int code = i < 9 ? i : -1;
        EXPECT_EQ(plain.NormalizeHit(code), code);
        EXPECT_EQ(flippedX.NormalizeHit(code), x[i]) << code;
        EXPECT_EQ(flippedY.NormalizeHit(code), y[i]) << code;
        EXPECT_EQ(both.NormalizeHit(code), xy[i]) << code;
    }
}

using TrackerDragTest = DesignerFixture;

TEST_F(TrackerDragTest, EscapeDuringAResizeRestores)
{
    CPTRect *rect = addRect(20, 20, 40, 30);
    view->Select(rect, true);
    view->Redraw();
    // The rectangle starts at 20, 20 and measures 40 by 30 mm, so this is its bottom right corner.
    const QPoint corner = px(60, 50);
    WidgetInput::Press(vp(), corner);
    ASSERT_TRUE(view->IsTracking());
    WidgetInput::Move(vp(), corner + QPoint(40, 30));
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_FALSE(view->IsTracking());
    // The button is still down when Escape ends the drag, so its release arrives afterwards and
    // must change nothing.
    WidgetInput::Release(vp(), corner + QPoint(40, 30));
    EXPECT_EQ(rect->GetBounds(), QRectF(20, 20, 40, 30));
    // A cancelled drag leaves no undo step.
    EXPECT_FALSE(doc.CanUndo());
    // The right button cancels too.
    WidgetInput::Press(vp(), corner);
    WidgetInput::Move(vp(), corner + QPoint(40, 30));
    WidgetInput::Press(vp(), corner + QPoint(40, 30), Qt::RightButton);
    EXPECT_FALSE(view->IsTracking());
    EXPECT_EQ(rect->GetBounds(), QRectF(20, 20, 40, 30));
}

TEST_F(TrackerDragTest, ResizeSnapsAndShiftKeepsTheAspect)
{
    CPTRect *rect = addRect(20, 20, 40, 20);
    view->Select(rect, true);
    view->Redraw();
    WidgetInput::Press(vp(), px(60, 40));
    // The target lies slightly off the grid and snaps to 80, 50, which makes the size 60 by 30.
    WidgetInput::Move(vp(), px(80.3f, 50.2f));
    WidgetInput::Release(vp(), px(80.3f, 50.2f));
    QRectF b = rect->GetBounds();
    // A pixel is about 0.26 mm, so placing the mouse on whole pixels can be off by half of that.
    EXPECT_NEAR(b.width(), 60, 0.15);
    EXPECT_NEAR(b.height(), 30, 0.15);
    EXPECT_TRUE(doc.CanUndo());

    // Width : height stays 2 : 1 with Shift.
    view->Redraw();
    WidgetInput::Press(vp(), px(80, 50));
    // Without Shift this point would make the size 100 by 35, far from 2 : 1. The modifier has to
    // be on both the move and the release, since the release also sets the final size.
    WidgetInput::Send(vp(), QEvent::MouseMove, px(120, 55), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    WidgetInput::Send(vp(), QEvent::MouseButtonRelease, px(120, 55), Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    b = rect->GetBounds();
    EXPECT_NEAR(b.width() / b.height(), 2.0, 0.02);
}

TEST_F(TrackerDragTest, RubberBandEndsWhereTheMouseWasReleased)
{
    CPTRectTracker tracker;
    tracker.BeginRubberBand(QPoint(203, 207), view.get());
    tracker.TrackMove(QPoint(261, 289), false);
    // The release point differs from the last move by two pixels, and the rectangle must end at
    // the release.
    EXPECT_TRUE(tracker.EndTrack(QPoint(263, 291), false));
    EXPECT_EQ(tracker.m_rect, (Rect{203, 207, 263, 291}));
    EXPECT_FALSE(tracker.IsRubberBand());
}

TEST_F(TrackerDragTest, RubberBandSelectsWhatLiesWhollyInside)
{
    CPTRect *inside = addRect(20, 20, 10, 10);
    // This one begins inside the band but reaches to 75, 75, past the band's end at 50, 35, so it
    // is not selected.
    addRect(25, 25, 50, 50);
    CPTRect *alsoInside = addRect(40, 20, 5, 5);
    view->Redraw();
    WidgetInput::Press(vp(), px(15, 15));
    WidgetInput::Move(vp(), px(50, 35));
    WidgetInput::Release(vp(), px(50, 35));
    EXPECT_EQ(doc.m_selection, (std::vector<CPTBase *>{inside, alsoInside}));
    // A click on nothing empties the selection.
    WidgetInput::Click(vp(), px(150, 100));
    EXPECT_TRUE(doc.m_selection.empty());
}

TEST_F(TrackerDragTest, MovingTheBorderMovesTheWholeSelection)
{
    CPTRect *a = addRect(20, 20, 20, 20);
    CPTRect *b = addRect(60, 20, 20, 20);
    view->Select(a, true);
    // With false the object joins the selection; with true, as above, it replaces it.
    view->Select(b, false);
    view->Redraw();
    const QPoint border = px(20, 23) + QPoint(1, 0);   // the band, clear of the side handle
    WidgetInput::Press(vp(), border);
    WidgetInput::Move(vp(), border + QPoint(38, 19));
    WidgetInput::Release(vp(), border + QPoint(38, 19));
    // 38 x 19 pixels are 10.05 x 5.03 mm: snapped to whole millimetres.
    EXPECT_EQ(a->GetBounds(), QRectF(30, 25, 20, 20));
    EXPECT_EQ(b->GetBounds(), QRectF(70, 25, 20, 20));
    // One undo step brings both rectangles back, so the move of a whole selection counts as a
    // single action.
    doc.OnEditUndo();
    EXPECT_EQ(a->GetBounds(), QRectF(20, 20, 20, 20));
    EXPECT_EQ(b->GetBounds(), QRectF(60, 20, 20, 20));
}

TEST_F(TrackerDragTest, CtrlAndShiftClicksChangeTheSelectionOnly)
{
    CPTRect *a = addRect(20, 20, 10, 10);
    CPTRect *b = addRect(40, 20, 10, 10);
    view->Redraw();
    WidgetInput::Click(vp(), px(25, 25));
    // The plain click helper is replaced by single events here because they have to carry the
    // modifier key.
    WidgetInput::Send(vp(), QEvent::MouseButtonPress, px(45, 25), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    WidgetInput::Send(vp(), QEvent::MouseButtonRelease, px(45, 25), Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    EXPECT_EQ(doc.m_selection, (std::vector<CPTBase *>{a, b}));
    // Ctrl makes it the reference object without changing the set.
    WidgetInput::Send(vp(), QEvent::MouseButtonPress, px(45, 25), Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    WidgetInput::Send(vp(), QEvent::MouseButtonRelease, px(45, 25), Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    // The reference object is the first in the selection, so b moves to the front and a stays
    // selected.
    EXPECT_EQ(doc.m_selection, (std::vector<CPTBase *>{b, a}));
    // A plain click without moving makes it the only selection.
    WidgetInput::Click(vp(), px(45, 25));
    EXPECT_EQ(doc.m_selection, std::vector<CPTBase *>{b});
    // The clicks moved nothing, so they must not leave undo steps.
    EXPECT_FALSE(doc.CanUndo());
}

TEST_F(TrackerDragTest, ArrowKeysNudgeInSeparateUndoSteps)
{
    CPTRect *a = addRect(20, 20, 10, 10);
    view->Select(a, true);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(view.get(), Qt::Key_Right);
    // Each key press moves by 0.5 mm, so five make 2.5. One undo takes back the last half
    // millimetre only, which gives 22.
    EXPECT_EQ(a->GetBounds(), QRectF(22.5, 20, 10, 10));
    EXPECT_EQ(doc.UndoDepth(), 5);
    doc.OnEditUndo();
    EXPECT_EQ(a->GetBounds(), QRectF(22, 20, 10, 10));
}

TEST_F(TrackerDragTest, UndoDuringADragCancelsItFirst)
{
    CPTRect *a = addRect(20, 20, 40, 30);
    // Recorded as newly added, the rectangle leaves the template when this step is undone. A drag
    // that went on would then work on an object the template no longer has.
    doc.PushUndo(new CPTUndoNew(&doc, a));
    view->Select(a, true);
    view->Redraw();
    const QPoint corner = px(60, 50);
    WidgetInput::Press(vp(), corner);
    WidgetInput::Move(vp(), corner + QPoint(40, 30));
    view->OnEditUndo();   // takes the object out of the template
    EXPECT_FALSE(view->IsTracking());
    WidgetInput::Release(vp(), corner + QPoint(40, 30));
    EXPECT_TRUE(doc.m_objects.empty());
    // The one step has been used up and the cancelled drag added none.
    EXPECT_FALSE(doc.CanUndo());
}
