/*
 * Checks how a dockable bar answers layout requests, how dragging its edge resizes it, and how the
 * explorer variant stacks child widgets in bands. The layout cases run on bare bars without a
 * frame; the drag cases need a bar docked in a shown, active window, which the fixture builds
 * before each test. Drags are sent as synthetic mouse events and read back first from
 * m_sizeCurrent, then from the widget's real width once the frame has laid itself out again.
 */
#include "brontil/CControlBarEx.h"
#include "brontil/CExplorerBar.h"

#include "support/WidgetInput.h"

#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace WidgetInput;

namespace {

struct LayoutCase
{
    const char *name;
    int length;
    unsigned mode;
    QSize result;
    // The stored m_sizeCurrent after the call; it differs from the returned size when stretching.
    QSize current;
};

TEST(ControlBarTest, LayoutRequestsFollowTheDockedAndFloatingSizes)
{
    using B = CControlBarEx;
    // A length replaces one side of the initial 200 by 100: LM_HORZDOCK takes it as the width,
    // LM_VERTDOCK with LM_LENGTHY as the height, and LM_VERTDOCK alone as the width, where 20 is
    // raised to 50. A length of 0 and the floating request with 300 leave the size alone.
    const LayoutCase cases[] = {
        {"stretch across", 0, B::LM_STRETCH | B::LM_HORZ, {32767, 100}, {200, 100}},
        {"stretch down", 0, B::LM_STRETCH, {200, 32767}, {200, 100}},
        {"docked width", 150, B::LM_HORZDOCK, {150, 100}, {150, 100}},
        {"docked height", 70, B::LM_VERTDOCK | B::LM_LENGTHY, {200, 70}, {200, 70}},
        {"too short a length", 20, B::LM_VERTDOCK, {50, 100}, {50, 100}},
        {"no length", 0, B::LM_HORZDOCK, {200, 100}, {200, 100}},
        {"floating", 300, B::LM_MRUWIDTH, {200, 100}, {200, 100}},
    };
    for (const LayoutCase &c : cases) {
        // Docked requests overwrite m_sizeCurrent, so each case needs a new bar.
        CControlBarEx bar;
        EXPECT_EQ(bar.CalcDynamicLayout(c.length, c.mode), c.result) << c.name;
        EXPECT_EQ(bar.m_sizeCurrent, c.current) << c.name;
    }
    CControlBarEx bar;
    bar.m_sizeCurrent = {90, 40};
    EXPECT_EQ(bar.CalcDynamicLayout(0, CControlBarEx::LM_COMMIT), QSize(90, 40));
    EXPECT_EQ(bar.m_sizeFloat, QSize(90, 40));
}

class DockedBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame.setCentralWidget(new QTextEdit(&frame));
        frame.resize(800, 600);
        bar = new CControlBarEx(&frame);
        bar->setWidget(new QLabel("pane", bar));
        ASSERT_TRUE(bar->Create(&frame, 0xE900, Qt::LeftDockWidgetArea, "Bar", QSize(200, 100)));
        ASSERT_TRUE(ShowActive(&frame));
    }

    // A point on the bar's right edge, in the bar's coordinates.
    QPoint RightEdge() const { return QPoint(bar->width() - 2, bar->height() / 2); }

    QMainWindow frame;
    CControlBarEx *bar = nullptr;
};

TEST_F(DockedBarTest, DraggingTheRightEdgeWidensALeftBar)
{
    const int before = bar->width();
    EXPECT_EQ(bar->HitTest(bar->mapToGlobal(RightEdge())), CControlBarEx::HTRIGHT);
    EXPECT_EQ(bar->HitTest(bar->mapToGlobal(QPoint(10, 10))), CControlBarEx::HTCLIENT);
    // QRect::right() is the last pixel inside, so the content must end exactly m_nEdgeWidth pixels
    // before the bar's own last pixel.
    EXPECT_EQ(bar->widget()->geometry().right(), bar->width() - 1 - bar->m_nEdgeWidth);

    Press(bar, RightEdge());
    // The width follows the total distance from the press point, so the second move gives 60, not
    // 30 + 60; the vertical part is ignored.
    Move(bar, RightEdge() + QPoint(30, 40));
    Move(bar, RightEdge() + QPoint(60, -10));
    Release(bar, RightEdge() + QPoint(60, -10));
    EXPECT_EQ(bar->m_sizeCurrent.width(), 200 + 60);
    // The frame applies the new size later through its layout, hence the polling for up to a
    // second.
    QTRY_COMPARE_WITH_TIMEOUT(bar->width(), before + 60, 1000);
}

TEST_F(DockedBarTest, EscapeOrTheRightButtonCancelsTheDrag)
{
    Press(bar, RightEdge());
    Move(bar, RightEdge() + QPoint(60, 0));
    QTest::keyClick(bar, Qt::Key_Escape);
    Release(bar, RightEdge() + QPoint(60, 0));
    EXPECT_EQ(bar->m_sizeCurrent.width(), 200);

    Press(bar, RightEdge());
    Move(bar, RightEdge() + QPoint(60, 0));
    // The left button is still down here; the second button alone has to drop the drag.
    Press(bar, RightEdge() + QPoint(60, 0), Qt::RightButton);
    EXPECT_EQ(bar->m_sizeCurrent.width(), 200);
}

TEST_F(DockedBarTest, AFloatingBarHasNoResizingEdge)
{
    bar->setFloating(true);
    EXPECT_EQ(bar->HitTest(bar->mapToGlobal(RightEdge())), CControlBarEx::HTCLIENT);
    EXPECT_EQ(bar->contentsMargins(), QMargins());
}

TEST(ExplorerBarTest, StacksBandsUnderACaptionThatClosesTheBar)
{
    QMainWindow frame;
    auto *bar = new CExplorerBar(&frame);
    ASSERT_TRUE(bar->Create(&frame, 0xE901, Qt::LeftDockWidgetArea, "Explorer", QSize(220, 100)));
    EXPECT_EQ(bar->m_nEdgeWidth, 3);

    auto *first = new QLabel("first");
    EXPECT_TRUE(bar->AddBar(first, "Title"));
    QWidget *view = bar->CreateView(
        [](QWidget *parent) {
            auto *made = new QWidget(parent);
            (new QWidget(made))->setObjectName("toolbar");
            return made;
        },
        0xE902);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(bar->BandCount(), 4); // title line, first, the view's toolbar, the view
    // A factory that returns null adds no band, which the count of 2 below confirms.
    EXPECT_EQ(bar->CreateView([](QWidget *) { return nullptr; }, 1), nullptr);

    // Removing a band takes its title line along and hands the widget back without a parent, so
    // the caller must delete it.
    bar->RemoveBar(first);
    EXPECT_EQ(bar->BandCount(), 2);
    EXPECT_EQ(first->parent(), nullptr);
    delete first;

    bar->setWindowTitle("Renamed");
    EXPECT_TRUE(bar->findChild<QLabel *>() != nullptr);
    bool captionRenamed = false;
    for (QLabel *label : bar->findChildren<QLabel *>())
        captionRenamed |= label->text() == "Renamed";
    EXPECT_TRUE(captionRenamed);

    // isVisible() is false for a child of a hidden window, so the frame must be shown before the
    // close button can be tested.
    ASSERT_TRUE(ShowActive(&frame));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->CloseButton()->toolTip(), "关闭");
    bar->CloseButton()->click();
    EXPECT_FALSE(bar->isVisible());
}

} // namespace
