/*
 * Checks that CItemListView mirrors the document's queue and lets the operator reorder it, by
 * command or by dragging. Tests queue positions through the document, act on the tree, then
 * compare the queue itself with the positions the tree's items carry, since both must change
 * together. The nState of a position decides what may happen to it: waiting ones move, while those
 * already started keep their place. Mouse input goes to the tree's viewport and uses live item
 * rectangles, so the tree has to be shown first.
 */
#include "ScreenFixture.h"

#include "screens/CItemListView.h"
#include "support/WidgetInput.h"
#include "widgets/ViewFactory.h"

#include <QToolBar>
#include <QVBoxLayout>

class QueueTree : public ScreenFixture
{
protected:
    // Sets the two number sequences to 10 and 20, so the number in an item's text shows which kind
    // of test was queued.
    TestDoc &ready(const char *model)
    {
        TestDoc &d = makeDoc(model);
        d.bInitDone = true;
        d.nNextSerial[0] = 10;
        d.nNextSerial[1] = 20;
        return d;
    }
    static QStringList texts(const CItemListView &tree)
    {
        QStringList list;
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            list << tree.topLevelItem(i)->text(0);
        return list;
    }
    // Takes the position from the item itself and not from its text, so the order can be compared
    // directly with queued().
    static QList<int> positions(const CItemListView &tree)
    {
        QList<int> list;
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            list << CItemListView::PositionOf(tree.topLevelItem(i));
        return list;
    }
    QList<int> queued() const
    {
        QList<int> list;
        for (int i = 0; i < doc->queue.GetSize(); ++i)
            list << int(doc->queue[i]);
        return list;
    }
    // ASSERT_NE leaves only this helper, not the test that called it. If the item is missing, the
    // test goes on with the old selection.
    void select(CItemListView &tree, int p)
    {
        QTreeWidgetItem *item = tree.FindItem(p);
        ASSERT_NE(item, nullptr);
        tree.setCurrentItem(item);
    }
};

TEST_F(QueueTree, ItemsFollowTheQueueThroughTheHints)
{
    TestDoc &d = ready("Delmo");
    CItemListView tree(nullptr, &d);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    // A sample number of -1 takes the next one of the kind's sequence, while the 55 below is used
    // as given. The text shows the position counted from 1 with two digits, so index 7 reads 孔08.
    d.QueueTest(7, 0, -1, false, true);
    d.QueueTest(2, 1, -1, false, true);
    d.QueueTest(30, 0, 55, false, true);
    EXPECT_EQ(texts(tree), (QStringList{"孔08 (10)", "孔03 (20)", "孔31 (55)"}));
    EXPECT_EQ(tree.topLevelItem(1)->data(0, Qt::UserRole).toInt(), 2);

    // A new sample number (hint 4) shows in the text.
    d.holes[2].nSerial = 21;
    // Writing to holes directly tells no view about it, so the test sends the hint itself.
    d.UpdateAllViews(nullptr, CHemraDoc::HINT_SERIAL_CHANGED, IDocumentView::IndexPayload(2));
    EXPECT_EQ(tree.topLevelItem(1)->text(0), "孔03 (21)");

    // Done: the item goes.
    d.holes[7].nState = 6;
    d.UpdateAllViews(nullptr, CHemraDoc::HINT_POSITION_STATE, IDocumentView::IndexPayload(7));
    EXPECT_EQ(positions(tree), (QList<int>{2, 30}));

    // A view made after the queue shows it at once.
    CItemListView late(nullptr, &d);
    late.OnInitialUpdate();
    EXPECT_EQ(positions(late), (QList<int>{2, 30}));
}

TEST_F(QueueTree, UpDownAndDelete)
{
    TestDoc &d = ready("Delmo");
    CItemListView tree(nullptr, &d);
    for (int p : {0, 1, 2, 3})
        d.QueueTest(p, 0, -1, false, true);
    // The first two have been taken into the run: nothing moves ahead of them.
    d.holes[0].nState = 2;
    d.holes[1].nState = 2;

    select(tree, 3);
    tree.OnCommand(CItemListView::ID_MOVE_UP);
    EXPECT_EQ(queued(), (QList<int>{0, 1, 3, 2}));
    EXPECT_EQ(positions(tree), queued());
    // The moved position stays selected, and the next command relies on that: it acts on position
    // 3 again without a new select().
    EXPECT_EQ(tree.currentItem(), tree.FindItem(3));
    tree.OnCommand(CItemListView::ID_MOVE_UP);   // would go ahead of a started one
    EXPECT_EQ(queued(), (QList<int>{0, 1, 3, 2}));

    select(tree, 2);
    tree.OnCommand(CItemListView::ID_MOVE_DOWN);   // the last stays last
    EXPECT_EQ(queued(), (QList<int>{0, 1, 3, 2}));
    select(tree, 3);
    tree.OnCommand(CItemListView::ID_MOVE_DOWN);
    EXPECT_EQ(queued(), (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(positions(tree), queued());

    // "向上" on the first item does nothing.
    d.holes[0].nState = 1;
    d.holes[1].nState = 1;
    select(tree, 0);
    tree.OnCommand(CItemListView::ID_MOVE_UP);
    EXPECT_EQ(queued(), (QList<int>{0, 1, 2, 3}));

    select(tree, 2);
    // Goes through the tool bar's action instead of OnCommand, which also proves that the button
    // is connected.
    tree.ToolAction(CItemListView::ID_DELETE)->trigger();
    EXPECT_EQ(queued(), (QList<int>{0, 1, 3}));
    EXPECT_EQ(positions(tree), queued());

    tree.clearSelection();
    // Qt keeps the current item apart from the selection, and clearSelection leaves it set, so
    // both have to be cleared.
    tree.setCurrentItem(nullptr);
    tree.OnCommand(CItemListView::ID_DELETE);   // no selection: nothing
    EXPECT_EQ(queued(), (QList<int>{0, 1, 3}));
}

TEST_F(QueueTree, ToolBarForThePane)
{
    ready("Bexan");
    CItemListView tree(nullptr, doc.get());
    QWidget *bar = ViewFactory::ChildWithId(&tree, ViewFactory::kViewToolBarId);
    ASSERT_EQ(bar, tree.ToolBar());
    QStringList buttons;
    // Writes a separator as "|", so that its place between the buttons is compared too.
    for (QAction *action : tree.ToolBar()->actions())
        buttons << (action->isSeparator() ? QStringLiteral("|") : action->text());
    EXPECT_EQ(buttons, (QStringList{"向上", "向下", "|", "删除"}));
}

TEST_F(QueueTree, DragsMoveWaitingPositionsOnly)
{
    TestDoc &d = ready("Delmo");
    CItemListView tree(nullptr, &d);
    tree.resize(200, 300);
    for (int p : {0, 1, 2, 3, 4})
        d.QueueTest(p, p % 2, -1, false, true);
    ASSERT_TRUE(WidgetInput::ShowActive(&tree));
    QWidget *viewport = tree.viewport();
    // Works out the rectangle at every call, because each drop changes which row a position is on.
    auto centre = [&](int p) { return tree.visualItemRect(tree.FindItem(p)).center(); };

    // Position 4 dropped on position 1: before it.
    WidgetInput::Press(viewport, centre(4));
    // Ten pixels with the button held are enough to turn the press into a drag.
    WidgetInput::Move(viewport, centre(4) - QPoint(0, 10));
    EXPECT_EQ(tree.DraggedPosition(), 4);
    WidgetInput::Move(viewport, centre(1));
    EXPECT_EQ(tree.DropHighlight(), tree.FindItem(1));
    WidgetInput::Release(viewport, centre(1));
    EXPECT_EQ(tree.DraggedPosition(), -1);
    EXPECT_EQ(tree.DropHighlight(), nullptr);
    EXPECT_EQ(queued(), (QList<int>{0, 4, 1, 2, 3}));
    EXPECT_EQ(positions(tree), queued());
    {
        // As the docking pane shows it: the tool bar above the tree.
        QWidget pane;
        auto *layout = new QVBoxLayout(&pane);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        QToolBar *bar = tree.ToolBar();
        bar->setParent(&pane);
        layout->addWidget(bar);
        // The tree is a local object and a QWidget deletes its children. Tree and tool bar must
        // therefore leave the pane before this block ends, or the tree would be destroyed twice.
        QWidget *oldParent = tree.parentWidget();
        tree.setParent(&pane);
        layout->addWidget(&tree, 1);
        pane.resize(220, 300);
        tree.setCurrentItem(tree.FindItem(4));
        Render(pane, "queue-tree");
        layout->removeWidget(&tree);
        tree.setParent(oldParent);
        bar->setParent(&tree);
    }
    // Changing a widget's parent hides it, so the tree has to be shown again before it can take
    // more mouse input.
    ASSERT_TRUE(WidgetInput::ShowActive(&tree));

    // Right button, below the last item: to the end of the queue.
    const QPoint below(20, tree.visualItemRect(tree.FindItem(3)).bottom() + 30);
    WidgetInput::Press(viewport, centre(0), Qt::RightButton);
    WidgetInput::Move(viewport, centre(0) + QPoint(0, 10), Qt::RightButton);
    WidgetInput::Move(viewport, below, Qt::RightButton);
    WidgetInput::Release(viewport, below, Qt::RightButton);
    EXPECT_EQ(queued(), (QList<int>{4, 1, 2, 3, 0}));

    // Dropping on the item right below the dragged one changes nothing.
    WidgetInput::Press(viewport, centre(2));
    WidgetInput::Move(viewport, centre(3));
    WidgetInput::Release(viewport, centre(3));
    EXPECT_EQ(queued(), (QList<int>{4, 1, 2, 3, 0}));

    // A position being worked on cannot be dragged.
    d.holes[4].nState = 3;
    WidgetInput::Press(viewport, centre(4));
    WidgetInput::Move(viewport, centre(0));
    EXPECT_EQ(tree.DraggedPosition(), -1);
    WidgetInput::Release(viewport, centre(0));
    EXPECT_EQ(queued(), (QList<int>{4, 1, 2, 3, 0}));

    // A drag that loses its grab ends without moving anything.
    WidgetInput::Press(viewport, centre(3));
    WidgetInput::Move(viewport, centre(1));
    ASSERT_EQ(tree.DraggedPosition(), 3);
    // Sent straight to the tree to stand for the window losing activation in the middle of a drag.
    // If the release below still counted as a drop, 3 would land before 1 and the queue would read
    // 4, 3, 1, 2, 0.
    QFocusEvent lost(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&tree, &lost);
    EXPECT_EQ(tree.DraggedPosition(), -1);
    WidgetInput::Release(viewport, centre(1));
    EXPECT_EQ(queued(), (QList<int>{4, 1, 2, 3, 0}));
}
