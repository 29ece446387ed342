/*
 * Drives a scrollable cell grid through mouse, keyboard and direct calls, and checks focus,
 * selection, cell sizes, scrolling and tooltips. A derived grid records the hook calls, which come
 * before a change is stored and can alter it. The fixture fixes the viewport size so that pixel
 * positions can be worked out from 80-pixel columns and 22-pixel rows. Coordinates come in two
 * orders: method arguments are row then column, while CGridCood holds column then row and
 * CGridRect holds left, top, right, bottom.
 */
#include "brontil/CCustomGridView.h"

#include "support/WidgetInput.h"

#include <QHelpEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace WidgetInput;

namespace {

// A grid that records every hook call and answers tooltips with the cell's name.
class RecordingGrid : public CCustomGridView
{
public:
    std::vector<std::pair<int, int>> widthChanges;
    std::vector<std::pair<CGridCood, CGridCood>> focusChanges;
    std::vector<std::pair<CGridRect, CGridRect>> selectChanges;
    // Focus changes the hook redirects: requested cell -> cell to use instead.
    std::optional<std::pair<CGridCood, CGridCood>> redirect;

    void OnColWidthChange(int col, int width) override { widthChanges.push_back({col, width}); }
    void OnFocusCellChange(CGridCood *oldFocus, CGridCood *newFocus) override
    {
        focusChanges.push_back({*oldFocus, *newFocus});
        if (redirect && *newFocus == redirect->first)
            *newFocus = redirect->second;
    }
    void OnSelectChange(CGridRect *oldSelection, CGridRect *newSelection) override
    {
        // The hook runs before the change is stored.
        EXPECT_EQ(*oldSelection, m_selection);
        selectChanges.push_back({*oldSelection, *newSelection});
    }
    void GetCellTip(int row, int col, QString &tip) override
    {
        // Row 3 gives a text of 100 characters, long enough to show where the tooltip is cut.
        tip = row == 3 ? QString(100, QLatin1Char('x')) : QStringLiteral("r%1c%2").arg(row).arg(col);
    }
};

// 6 columns of 80 by 10 rows of 22 pixels, one header row and one header column, in a
// viewport of 300 by 120 pixels, so both directions scroll.
class GridViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        grid.setFrameShape(QFrame::NoFrame);
        // Scroll bars that are always on keep the viewport at a constant size; bars that came and
        // went would shift the edge positions the tests rely on.
        grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        grid.SetCols(6);
        grid.SetRows(10);
        grid.SetFixedRows(1);
        grid.SetFixedCols(1);
        const int bar = grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // The bar extent depends on the style, so it is added to the outer size and the viewport
        // comes out at 300 by 120 under any style.
        grid.resize(300 + bar, 120 + bar);
        ASSERT_TRUE(ShowActive(&grid));
        ASSERT_EQ(grid.viewport()->size(), QSize(300, 120));
        vp = grid.viewport();
    }

    // The client point in the middle of a cell.
    QPoint Centre(int row, int col) { return grid.LPtoDP(grid.GetCellRect(row, col)).center(); }

    RecordingGrid grid;
    QWidget *vp = nullptr;
};

struct HitCase
{
    QPoint point;
    int result;
    int row;
    int col;
};

TEST_F(GridViewTest, HitTestFindsCellsAndBorderZones)
{
    grid.SetColWidth(3, 0); // columns 2 and 4 now meet at x = 240
    // A border zone covers four pixels, from two before the edge to one after it: for the edge at
    // x = 80 that is 78 to 81. The zone belongs to the column or row that ends there. Where a
    // zero-width column shares the edge, the hidden column is reported, so that it can be dragged
    // open again.
    const HitCase cases[] = {
        {{10, 10}, CCustomGridView::HitCell, 0, 0},
        {{77, 10}, CCustomGridView::HitCell, 0, 0},
        {{78, 10}, CCustomGridView::HitColBorder, 0, 0},  // two pixels before the edge
        {{81, 10}, CCustomGridView::HitColBorder, 0, 0},  // and into the next column
        {{82, 10}, CCustomGridView::HitCell, 0, 1},
        {{90, 20}, CCustomGridView::HitRowBorder, 0, 1},
        {{90, 30}, CCustomGridView::HitCell, 1, 1},
        {{239, 30}, CCustomGridView::HitColBorder, 1, 3}, // steps onto the hidden column
        {{242, 30}, CCustomGridView::HitCell, 1, 4},
    };
    for (const HitCase &c : cases) {
        // Neither -7 nor any other value left over from before could pass for an answer, since
        // HitTest has to write both outputs.
        int row = -7;
        int col = -7;
        EXPECT_EQ(grid.HitTest(c.point, row, col), c.result) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(row, c.row) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(col, c.col) << c.point.x() << "," << c.point.y();
    }

    CCustomGridView small;
    small.SetCols(1);
    small.SetRows(1);
    int row = 0;
    int col = 0;
    // The single column ends at x = 80, so the point lies right of the grid and both indexes
    // become -1.
    EXPECT_EQ(small.HitTest({200, 5}, row, col), CCustomGridView::HitNothing);
    EXPECT_EQ(row, -1);
    EXPECT_EQ(col, -1);
}

TEST_F(GridViewTest, ClickSelectsAndFocusesACellAndNotifies)
{
    QSignalSpy clicks(&grid, &CCustomGridView::clicked);
    Click(vp, Centre(2, 3));
    // The click was on row 2, column 3; the expected value reads column first.
    EXPECT_EQ(grid.m_focus, (CGridCood{3, 2}));
    EXPECT_EQ(grid.m_selection, (CGridRect{3, 2, 3, 2}));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(grid.hasFocus());
    ASSERT_EQ(grid.focusChanges.size(), 1u);
    EXPECT_EQ(grid.focusChanges[0].first, (CGridCood{-1, -1}));
}

TEST_F(GridViewTest, ClickOnABorderWithResizingOffSelectsNothing)
{
    QSignalSpy clicks(&grid, &CCustomGridView::clicked);
    // Focus is taken away first so that the last check shows the click bringing it back, even
    // though it selected nothing.
    grid.clearFocus();
    Click(vp, QPoint(159, 30)); // within 2 pixels of column 1's right edge
    EXPECT_EQ(grid.m_focus, (CGridCood{-1, -1}));
    EXPECT_EQ(grid.m_selection, (CGridRect{}));
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_TRUE(grid.hasFocus());
}

TEST_F(GridViewTest, DraggingSelectsABlockOnlyWithMultiSelect)
{
    Press(vp, Centre(1, 1));
    Move(vp, Centre(2, 2));
    Move(vp, Centre(3, 2));
    Release(vp, Centre(3, 2));
    // Without multi-select the selection follows the pointer as a single cell instead of growing
    // from the pressed one.
    EXPECT_EQ(grid.m_selection, (CGridRect{2, 3, 2, 3}));
    EXPECT_EQ(grid.m_focus, (CGridCood{2, 3}));

    grid.EnableMultiSelect(true);
    Press(vp, Centre(3, 2));
    Move(vp, Centre(1, 1));
    Release(vp, Centre(1, 1));
    // The drag runs up and left from column 2, row 3, yet the block is stored with its smaller
    // column and row first; the focus goes to the cell under the pointer.
    EXPECT_EQ(grid.m_selection, (CGridRect{1, 1, 2, 3}));
    EXPECT_EQ(grid.m_focus, (CGridCood{1, 1}));
}

TEST_F(GridViewTest, DraggingPastTheEdgeScrollsTheGrid)
{
    grid.EnableMultiSelect(true);
    Press(vp, Centre(2, 2));
    // The pointer stays at the last pixel column; repeated move events at the same place are
    // enough to scroll on.
    for (int i = 0; i < 5; ++i)
        Move(vp, QPoint(299, 60));
    Release(vp, QPoint(299, 60));
    EXPECT_GT(grid.GetScrollPosition().x(), 0);
    // The pressed column stays the anchor while the right side follows the scrolling.
    EXPECT_EQ(grid.m_selection.left, 2);
    EXPECT_GE(grid.m_selection.right, 3);
}

TEST_F(GridViewTest, DraggingAColumnBorderResizesIt)
{
    grid.EnableChangeWidth(true);
    // Widen column 1 from 80 to 110.
    Press(vp, QPoint(159, 30));
    Move(vp, QPoint(175, 30));
    Move(vp, QPoint(190, 30));
    Release(vp, QPoint(190, 30));
    // The new width is the pointer's x minus the column's left edge, 190 - 80 = 110. The pixel
    // between the grab point 159 and the edge 160 is not carried along, which would have given
    // 111.
    EXPECT_EQ(grid.GetColWidth(1), 110);
    // Two moves and a release report one width change, not one for each move.
    ASSERT_EQ(grid.widthChanges.size(), 1u);
    EXPECT_EQ(grid.widthChanges[0], std::make_pair(1, 110));

    // Dragging past the column's own left edge leaves it zero wide ...
    Press(vp, QPoint(189, 30));
    Move(vp, QPoint(20, 30));
    Release(vp, QPoint(20, 30));
    // 20 - 80 is negative, so the width stops at 0.
    EXPECT_EQ(grid.GetColWidth(1), 0);

    // ... and it is found again at its neighbour's border and widened.
    int row = 0;
    int col = 0;
    ASSERT_EQ(grid.HitTest(QPoint(79, 30), row, col), CCustomGridView::HitColBorder);
    EXPECT_EQ(col, 1);
    Press(vp, QPoint(79, 30));
    Move(vp, QPoint(130, 30));
    Release(vp, QPoint(130, 30));
    // Column 1 still starts at x = 80, so the release at 130 makes it 50 wide.
    EXPECT_EQ(grid.GetColWidth(1), 50);
}

TEST_F(GridViewTest, EscapeOrTheRightButtonCancelsAResize)
{
    grid.EnableChangeWidth(true);
    grid.EnableChangeHeight(true);
    Press(vp, QPoint(159, 30));
    Move(vp, QPoint(200, 30));
    // Escape goes to the grid itself, while the mouse events go to its viewport. The release that
    // follows must not apply the 120 pixels the pointer had reached.
    QTest::keyClick(&grid, Qt::Key_Escape);
    Release(vp, QPoint(200, 30));
    EXPECT_EQ(grid.GetColWidth(1), 80);

    Press(vp, QPoint(90, 43)); // bottom border of row 1
    Move(vp, QPoint(90, 80));
    Press(vp, QPoint(90, 80), Qt::RightButton);
    Release(vp, QPoint(90, 80));
    EXPECT_EQ(grid.GetRowHeight(1), 22);
    EXPECT_TRUE(grid.widthChanges.empty());
}

struct KeyCase
{
    const char *name;
    CGridCood from;
    int key;
    Qt::KeyboardModifiers modifiers;
    CGridCood to;
};

TEST_F(GridViewTest, KeysMoveTheFocusByTheGridRules)
{
    // Columns 1 to 5 and rows 1 to 9 lie outside the headers. Sideways moves wrap between rows at
    // these limits and stop at the first and last cell; up and down never wrap.
    const KeyCase cases[] = {
        {"right", {2, 2}, Qt::Key_Right, Qt::NoModifier, {3, 2}},
        {"right wraps to the next row", {5, 2}, Qt::Key_Right, Qt::NoModifier, {1, 3}},
        {"right stays in the last cell", {5, 9}, Qt::Key_Right, Qt::NoModifier, {5, 9}},
        {"left wraps to the previous row", {1, 3}, Qt::Key_Left, Qt::NoModifier, {5, 2}},
        {"left stops below the header row", {1, 1}, Qt::Key_Left, Qt::NoModifier, {1, 1}},
        {"up stops below the header row", {2, 1}, Qt::Key_Up, Qt::NoModifier, {2, 1}},
        {"down stops in the last row", {2, 9}, Qt::Key_Down, Qt::NoModifier, {2, 9}},
        {"tab moves right", {2, 2}, Qt::Key_Tab, Qt::NoModifier, {3, 2}},
        {"shift tab wraps left", {1, 3}, Qt::Key_Backtab, Qt::ShiftModifier, {5, 2}},
        {"a letter leaves a header row", {4, 0}, Qt::Key_A, Qt::NoModifier, {4, 1}},
        {"a letter in the header column wraps back", {0, 4}, Qt::Key_A, Qt::NoModifier, {5, 3}},
        {"zero-width column skipped", {1, 4}, Qt::Key_Right, Qt::NoModifier, {3, 4}},
        {"zero-height row skipped", {1, 5}, Qt::Key_Down, Qt::NoModifier, {1, 7}},
    };
    // Column 2 and row 6 are hidden for all the cases, not just for the two that name them; some
    // cases start in the hidden column and must still be able to leave it.
    grid.SetColWidth(2, 0);
    grid.SetRowHeight(6, 0);
    grid.widthChanges.clear();
    for (const KeyCase &c : cases) {
        // Setting the member directly skips the focus hook and leaves the selection as the
        // previous case left it.
        grid.m_focus = c.from;
        QTest::keyClick(&grid, Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(grid.m_focus, c.to) << c.name;
        // A key that moves nothing need not touch the selection, which may still belong to an
        // earlier case, so it is checked just after a real move.
        if (!(c.to == c.from)) {
            EXPECT_EQ(grid.m_selection, (CGridRect{c.to.col, c.to.row, c.to.col, c.to.row}))
                << c.name;
        }
    }

    // Keys do nothing while the focus lies outside the grid.
    grid.m_focus = CGridCood{2, 40};
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.m_focus, (CGridCood{2, 40}));
}

TEST_F(GridViewTest, HooksRunBeforeChangesAndMayRewriteThem)
{
    grid.redirect = std::make_pair(CGridCood{4, 4}, CGridCood{1, 1});
    grid.SetFocusCell(4, 4);
    EXPECT_EQ(grid.m_focus, (CGridCood{1, 1}));
    grid.SetFocusCell(1, 1); // already the focus: no hook call
    EXPECT_EQ(grid.focusChanges.size(), 1u);

    // A block reaching beyond the grid is limited to its last column and row.
    grid.SelectCell(CGridRect{7, 12, 2, 3});
    EXPECT_EQ(grid.m_selection, (CGridRect{2, 3, 5, 9}));
    grid.SelectCell(CGridRect{2, 3, 5, 9}); // unchanged: no hook call
    ASSERT_EQ(grid.selectChanges.size(), 1u);
    // A default rectangle clears the selection.
    grid.SelectCell(CGridRect{});
    EXPECT_EQ(grid.m_selection, (CGridRect{}));

    CCustomGridView empty;
    // With no cells at all, requests for cell 0, 0 leave focus and selection in their initial
    // state.
    empty.SetFocusCell(0, 0);
    empty.SelectCell(0, 0);
    EXPECT_EQ(empty.m_focus, (CGridCood{}));
    EXPECT_EQ(empty.m_selection, (CGridRect{}));
}

TEST_F(GridViewTest, FixedCellsStayPinnedWhileTheRestScrolls)
{
    // Header cells ignore the offset in their pinned direction alone. Column 3 starts at 240 and
    // moves to 240 - 100 = 140 while its header stays at y = 0; row 5 starts at 110 and moves to
    // 110 - 44 = 66 while its header stays at x = 0.
    EXPECT_TRUE(grid.OnScrollBy(QSize(100, 44)));
    EXPECT_EQ(grid.GetScrollPosition(), QPoint(100, 44));
    EXPECT_EQ(grid.LPtoDP(grid.GetCellRect(0, 3)), QRect(140, 0, 80, 22));
    EXPECT_EQ(grid.LPtoDP(grid.GetCellRect(5, 0)), QRect(0, 66, 80, 22));
    EXPECT_EQ(grid.LPtoDP(grid.GetCellRect(0, 0)), QRect(0, 0, 80, 22));
    // Row 2 now spans y = 0 to 22, the strip the header row is pinned to, and still counts as the
    // first visible row.
    EXPECT_EQ(grid.GetFirstVisibleRow(), 2);
    EXPECT_EQ(grid.GetFirstVisibleCol(), 2);

    // Positions are limited to the scroll range; no change gives false.
    EXPECT_TRUE(grid.OnScrollBy(QSize(10000, 10000)));
    const QPoint end = grid.GetScrollPosition();
    // The range is the content size less the viewport: 480 by 220 pixels of cells in 300 by 120.
    EXPECT_EQ(end, QPoint(480 - 300, 220 - 120));
    EXPECT_FALSE(grid.OnScrollBy(QSize(50, 50)));

    // Moving the focus by key brings the cell into view past the header.
    grid.OnScrollBy(QSize(-10000, -10000));
    grid.SetFocusCell(1, 1);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(&grid, Qt::Key_Down);
    // Row 6 spans 132 to 154 in the content, so at least 34 pixels of scrolling are needed. Its
    // top must also stay below the 22-pixel header, or the pinned row would cover it.
    const QRect cell = grid.LPtoDP(grid.GetCellRect(6, 1));
    EXPECT_GE(cell.top(), 22);
    EXPECT_LE(cell.top() + cell.height(), 120);
    EXPECT_GT(grid.GetScrollPosition().y(), 0);
}

TEST_F(GridViewTest, TooltipsNameTheCellUnderThePointer)
{
    const QPoint point = Centre(4, 2);
    QRect cell;
    // The id packs the column into the high word and the row into the low word: column 2, row 4
    // gives 0x20004.
    EXPECT_EQ(grid.OnToolHitTest(point, &cell), 0x20004);
    EXPECT_EQ(cell, grid.LPtoDP(grid.GetCellRect(4, 2)));
    grid.SetCols(3); // 240 pixels wide: nothing right of it
    // -1 means no cell, and the rectangle argument can be left out.
    EXPECT_EQ(grid.OnToolHitTest(QPoint(290, 60)), -1);
    grid.SetCols(6);

    QString text;
    EXPECT_TRUE(grid.OnToolTipText(0x20004, text));
    EXPECT_EQ(text, "r4c2");
    EXPECT_TRUE(grid.OnToolTipText(0x10003, text));
    EXPECT_EQ(text.size(), 79); // cut to the tooltip buffer
    // Column 7 does not exist in a grid of six, so an id that has gone out of date is refused.
    EXPECT_FALSE(grid.OnToolTipText((7 << 16) | 1, text));

    QHelpEvent help(QEvent::ToolTip, point, vp->mapToGlobal(point));
    QApplication::sendEvent(vp, &help);
    EXPECT_EQ(QToolTip::text(), "r4c2");
    // The tooltip is shared by the whole application and would otherwise stay up into the next
    // test.
    QToolTip::hideText();
}

TEST_F(GridViewTest, DimensionChangesKeepSizesAndRejectBadIndexes)
{
    // Inserting at index 8 into six columns fills up indexes 6 to 8, which makes nine.
    grid.InsertColAt(8); // beyond the end: grows with default widths
    EXPECT_EQ(grid.GetCols(), 9);
    EXPECT_EQ(grid.GetColWidth(8), 80);
    grid.m_nDefRowHeight = 30;
    grid.InsertRowAt(0);
    EXPECT_EQ(grid.GetRowHeight(0), 30);
    EXPECT_EQ(grid.GetRows(), 11);
    grid.RemoveRowAt(11); // nothing there
    EXPECT_EQ(grid.GetRows(), 11);
    grid.SetColWidth(0, -5);
    EXPECT_EQ(grid.GetColWidth(0), 0);

    // Size access throws for a bad index, and so does a negative cell index. A row just past the
    // end gives an empty rectangle from GetCellRect instead.
    EXPECT_THROW(grid.GetColWidth(9), std::out_of_range);
    EXPECT_THROW(grid.SetRowHeight(-1, 10), std::out_of_range);
    EXPECT_THROW(grid.GetCellRect(-1, 0), std::out_of_range);
    EXPECT_EQ(grid.GetCellRect(11, 0), QRect(0, 0, 0, 0));
}

} // namespace
