/*
 * Checks the position menu and the commands it runs on a document: which items a model gets, which
 * code and sample number a position is queued with, and how the batch dialogs turn a typed range
 * into queue changes. The commands go straight to the static RunPositionCommand, without opening
 * the menu, and the results are read from d.holes and d.queue. For the batch commands
 * screenHost.answer plays the operator: it receives the dialog, fills it in and closes it. Dialogs
 * count positions from 1, the document from 0.
 */
#include "ScreenFixture.h"

#include "model/ItemMenuEntry.h"
#include "screens/CGroupCancelDlg.h"
#include "screens/CGroupInputDlg.h"
#include "screens/CItemMenuEx.h"

#include <QLineEdit>
#include <QRadioButton>

class PositionMenu : public ScreenFixture
{
protected:
    // Starts the two number sequences far apart, so a position's nSerial shows which one it drew
    // from: whole blood takes 10 and plasma 20.
    TestDoc &ready(const char *model)
    {
        TestDoc &d = makeDoc(model);
        d.bInitDone = true;
        d.nNextSerial[0] = 10;
        d.nNextSerial[1] = 20;
        return d;
    }
    QList<int> queued(TestDoc &d) const
    {
        QList<int> list;
        for (int i = 0; i < d.queue.GetSize(); ++i)
            list << int(d.queue[i]);
        return list;
    }
};

TEST_F(PositionMenu, FiveStripsOrFourWithoutAConePlateCell)
{
    makeDoc("Bexan");
    CItemMenuEx menu;
    ASSERT_TRUE(menu.Build());
    EXPECT_EQ(menu.actions().size(), 5);
    EXPECT_EQ(menu.ItemWidth(), 100);
    EXPECT_EQ(menu.ItemHeight(), 29);
    // Style settings are normally applied when a widget is first shown; this applies them now, so
    // that the size hint already takes them into account.
    menu.ensurePolished();
    // Five strips of 29 make 145, which leaves no room for a frame or margins.
    EXPECT_EQ(menu.sizeHint(), QSize(100, 145));   // exactly the pictures
    menu.setActiveAction(menu.ActionFor(IDM_PLASMA_TEST));
    Render(menu, "position-menu");

    makeDoc("BexanM");
    CItemMenuEx four;
    ASSERT_TRUE(four.Build());
    ASSERT_EQ(four.actions().size(), 4);
    EXPECT_EQ(four.ActionFor(IDM_WHOLE_BLOOD_TEST), nullptr);
    // The remaining items still show their own strips: rows 1 to 4 of the table.
    QList<int> rows;
    for (QAction *action : four.actions())
        rows << CItemMenuEx::RowOf(action);
    EXPECT_EQ(rows, (QList<int>{1, 2, 3, 4}));
    four.setActiveAction(four.ActionFor(IDM_CANCEL_TEST));
    Render(four, "position-menu-no-100");
}

TEST_F(PositionMenu, PlasmaGoesToTheCapillaryUnlessShiftIsHeld)
{
    TestDoc &d = ready("BexanPlus");
    // The last argument stands for the Shift key: false gives plasma the capillary code 0x10001,
    // true the plain code 1.
    CItemMenuEx::RunPositionCommand(d, 3, IDM_PLASMA_TEST, false);
    EXPECT_EQ(d.holes[3].nCode, 0x10001u);
    EXPECT_EQ(d.holes[3].nSerial, 20);
    CItemMenuEx::RunPositionCommand(d, 4, IDM_PLASMA_TEST, true);
    EXPECT_EQ(d.holes[4].nCode, 1u);
    CItemMenuEx::RunPositionCommand(d, 5, IDM_WHOLE_BLOOD_TEST, false);
    EXPECT_EQ(d.holes[5].nCode, 0u);
    EXPECT_EQ(d.holes[5].nSerial, 10);
    EXPECT_EQ(d.nCurrentHole, 5);   // each single command makes its position current
    EXPECT_EQ(queued(d), (QList<int>{3, 4, 5}));

    CItemMenuEx::RunPositionCommand(d, 4, IDM_CANCEL_TEST, false);
    EXPECT_EQ(queued(d), (QList<int>{3, 5}));
    CItemMenuEx::RunPositionCommand(d, 3, 0, false);   // dismissed: nothing
    EXPECT_EQ(queued(d), (QList<int>{3, 5}));
}

TEST_F(PositionMenu, BatchEntryFromTenToFiveQueuesFiveToTenAscending)
{
    TestDoc &d = ready("Bexan");
    int seenFirst = 0, seenLast = 0, seenSerial = 0, seenLastSerial = 0;
    // Runs while RunPositionCommand is still waiting for the dialog, so the captured locals are
    // alive. The cast below is unchecked and relies on IDM_BATCH_INPUT opening a CGroupInputDlg.
    screenHost.answer = [&](QDialog &dialog) {
        auto &entry = static_cast<CGroupInputDlg &>(dialog);
        seenFirst = entry.nFirstHole;
        seenLast = entry.nLastHole;
        seenSerial = entry.nFirstSerial;
        seenLastSerial = entry.nLastSerial;
        entry.Edit(CGroupInputDlg::IDC_FIRST_HOLE)->setText("10");
        entry.Edit(CGroupInputDlg::IDC_LAST_HOLE)->setText("5");
        entry.Edit(CGroupInputDlg::IDC_FIRST_SERIAL)->setText("31");
        entry.PlasmaRadio()->setChecked(true);
        entry.accept();
        return entry.result();
    };
    CItemMenuEx::RunPositionCommand(d, 9, IDM_BATCH_INPUT, false);
    // Opened on the clicked position to the end of the tray, numbers not advanced.
    EXPECT_EQ(seenFirst, 10);
    EXPECT_EQ(seenLast, 45);
    EXPECT_EQ(seenSerial, 10);
    // Positions 10 to 45 are 36 in number, and 36 samples counted from 10 end at 45; that it
    // equals the last position is a coincidence of these values.
    EXPECT_EQ(seenLastSerial, 45);
    EXPECT_EQ(queued(d), (QList<int>{4, 5, 6, 7, 8, 9}));
    // The typed 10 and 5 are put in order, and numbering starts at the lower end: index 4 gets 31
    // and index 9 gets 36.
    for (int p = 4; p <= 9; ++p) {
        EXPECT_EQ(d.holes[size_t(p)].nSerial, 31 + p - 4) << p;
        // The capillary box is ticked from construction (hidden on Bexan): code 0x10001.
        EXPECT_EQ(d.holes[size_t(p)].nCode, 0x10001u) << p;
    }
    EXPECT_EQ(d.nCurrentHole, 4);   // only the first is made current
}

TEST_F(PositionMenu, BatchEntryStopsAtTheFirstRefusal)
{
    TestDoc &d = ready("Bexan");
    d.pCmd.reset();   // not connected: the document refuses (and asks to connect: no)
    prompter().answer(IDNO);
    screenHost.answer = [](QDialog &dialog) {
        dialog.accept();
        return dialog.result();
    };
    // Index 40 opens the dialog on positions 41 to 45. Without the stop, each of the five would
    // ask to connect.
    CItemMenuEx::RunPositionCommand(d, 40, IDM_BATCH_INPUT, false);
    EXPECT_TRUE(d.queue.IsEmpty());
    EXPECT_EQ(prompter().messages().size(), 1);   // asked once, then the loop stopped
}

TEST_F(PositionMenu, BatchCancelCancelsTheRangeBothIncluded)
{
    TestDoc &d = ready("Bexan");
    for (int p : {2, 3, 4, 5, 6})
        CItemMenuEx::RunPositionCommand(d, p, IDM_WHOLE_BLOOD_TEST, false);
    int seenFirst = 0, seenLast = 0;
    screenHost.answer = [&](QDialog &dialog) {
        auto &cancel = static_cast<CGroupCancelDlg &>(dialog);
        seenFirst = cancel.nFirstHole;
        seenLast = cancel.nLastHole;
        cancel.Edit(CGroupCancelDlg::IDC_FIRST_HOLE)->setText("6");
        cancel.Edit(CGroupCancelDlg::IDC_LAST_HOLE)->setText("4");
        cancel.accept();
        return cancel.result();
    };
    CItemMenuEx::RunPositionCommand(d, 2, IDM_BATCH_CANCEL, false);
    // Index 2 appears in the dialog as position 3.
    EXPECT_EQ(seenFirst, 3);
    EXPECT_EQ(seenLast, 45);
    EXPECT_EQ(queued(d), (QList<int>{2, 6}));   // positions 4 to 6 (indices 3 to 5) cancelled

    screenHost.answer = nullptr;   // cancelled dialog: nothing
    CItemMenuEx::RunPositionCommand(d, 2, IDM_BATCH_CANCEL, false);
    EXPECT_EQ(queued(d), (QList<int>{2, 6}));
}
