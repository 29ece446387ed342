/*
 * Tests a grid of texts with an in-place line editor, from sparse storage to the moment an edit is
 * committed. A click or key moves the focus and opens the editor over the cell; typed text stays
 * in the editor until a commit offers it to OnSave, which can accept, rewrite or refuse it. Key
 * events go to the editor, which handles some and passes others on as focus moves, so the tests
 * watch the focus, the stored text and the list of save calls together.
 */
#include "brontil/CCustomStringView.h"

#include "support/WidgetInput.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace WidgetInput;

namespace {

struct SaveCall
{
    int row;
    int col;
    QString text;
};

// A text grid that records what OnSave is offered and can refuse or rewrite it.
class RecordingStringView : public CCustomStringView
{
public:
    std::vector<SaveCall> saves;
    bool refuse = false;
    QString rewriteTo;

    bool OnSave(int row, int col, QString &text) override
    {
        // The text is recorded as offered, before any rewriting, so saves shows what was typed and
        // the cell shows what was kept.
        saves.push_back({row, col, text});
        if (!rewriteTo.isEmpty())
            text = rewriteTo;
        return !refuse;
    }
};

// 4 columns by 5 rows with a header row and a header column; cells hold "r<row>c<col>".
class StringViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.setFrameShape(QFrame::NoFrame);
        view.SetCols(4);
        view.SetRows(5);
        view.SetFixedRows(1);
        view.SetFixedCols(1);
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 4; ++col)
                view.SetCellText(row, col, QStringLiteral("r%1c%2").arg(row).arg(col));
        view.resize(400, 200);
        ASSERT_TRUE(ShowActive(&view));
        vp = view.viewport();
    }

    QPoint Centre(int row, int col) { return view.LPtoDP(view.GetCellRect(row, col)).center(); }
    // Gives null when no editor has been created yet, since qobject_cast accepts a null pointer.
    QLineEdit *Editor() { return qobject_cast<QLineEdit *>(view.GetEditWnd()); }
    // An editor can exist but be hidden after a refused edit, so a non-null pointer alone does not
    // mean that one is open.
    bool EditorOpen() { return Editor() && !Editor()->isHidden(); }

    RecordingStringView view;
    QWidget *vp = nullptr;
};

TEST_F(StringViewTest, ContentIsSparseAndReadsEmptyWhereNothingWasSet)
{
    CCustomStringView grid;
    grid.SetCols(2);
    grid.SetRows(2);
    EXPECT_EQ(grid.GetCellText(1, 1), QString());
    EXPECT_EQ(grid.GetCellData(1, 1), 0u);
    EXPECT_EQ(grid.GetCellText(50, 70), QString()); // beyond the grid too

    // Content may lie outside the 2 by 2 grid. Storing at row 6 grows the row list to seven
    // entries, and the rows skipped on the way stay null.
    grid.SetCellData(6, 3, 0xDEADBEEF);
    EXPECT_EQ(grid.GetCellData(6, 3), 0xDEADBEEFu);
    EXPECT_EQ(grid.GetCellText(6, 3), QString()); // values allocate no texts
    EXPECT_EQ(grid.m_rowTexts.size(), 0u);
    ASSERT_EQ(grid.m_rowData.size(), 7u);
    EXPECT_EQ(grid.m_rowData[5], nullptr);

    // Reading past the end is harmless, but a negative index throws for reading and writing alike.
    EXPECT_THROW(grid.SetCellText(-1, 0, "x"), std::out_of_range);
    EXPECT_THROW(grid.GetCellData(0, -1), std::out_of_range);
}

TEST_F(StringViewTest, RowAndColumnChangesMoveTheContent)
{
    view.SetCellData(2, 2, 22);
    // Texts and values are stored apart, so both have to shift: the value 22 goes from column 2 to
    // 3 along with its text.
    view.InsertColAt(1);
    EXPECT_EQ(view.GetCellText(2, 1), QString());
    EXPECT_EQ(view.GetCellText(2, 2), "r2c1");
    EXPECT_EQ(view.GetCellData(2, 3), 22u);
    view.RemoveColAt(1);
    EXPECT_EQ(view.GetCellText(2, 1), "r2c1");

    view.InsertRowAt(1);
    EXPECT_EQ(view.GetCellText(1, 1), QString());
    EXPECT_EQ(view.GetCellText(3, 2), "r2c2");
    view.RemoveRowAt(1);
    EXPECT_EQ(view.GetCellText(2, 2), "r2c2");

    // Rows past the stored content hold nothing to shift and nothing fails.
    view.SetRows(9);
    view.InsertColAt(0);
    EXPECT_EQ(view.GetCellText(8, 0), QString());

    // Clears the content but keeps the dimensions, nine rows and the five columns left by the
    // insert.
    view.ResetContent();
    EXPECT_EQ(view.GetRows(), 9);
    EXPECT_EQ(view.GetCols(), 5);
    EXPECT_EQ(view.GetCellText(2, 2), QString());
}

TEST_F(StringViewTest, ClickOpensTheEditorAndTypingReplacesTheText)
{
    Click(vp, Centre(2, 2));
    ASSERT_TRUE(EditorOpen());
    EXPECT_EQ(Editor()->text(), "r2c2");
    // The whole text starts selected, which is why typing replaces it instead of adding to it.
    EXPECT_EQ(Editor()->selectedText(), "r2c2");
    EXPECT_TRUE(Editor()->hasFocus());
    // The editor sits one pixel inside the cell on each side.
    EXPECT_EQ(view.LPtoDP(view.GetCellRect(2, 2)).adjusted(1, 1, -1, -1), Editor()->geometry());

    QTest::keyClicks(Editor(), "abc");
    EXPECT_EQ(view.GetCellText(2, 2), "r2c2"); // nothing stored before a commit
    QTest::keyClick(Editor(), Qt::Key_Return);
    // OnSave must therefore tolerate being offered the same text twice for one edit.
    ASSERT_EQ(view.saves.size(), 2u); // the commit, then the move down commits again
    EXPECT_EQ(view.saves[0].text, "abc");
    EXPECT_EQ(view.saves[1].text, "abc");
    EXPECT_EQ(view.GetCellText(2, 2), "abc");
    EXPECT_EQ(view.m_focus, (CGridCood{2, 3}));
    ASSERT_TRUE(EditorOpen());
    EXPECT_EQ(Editor()->text(), "r3c2");
}

TEST_F(StringViewTest, KeysMoveTheEditorAndTypingEditsTheNewCell)
{
    Click(vp, Centre(1, 1));
    QTest::keyClick(Editor(), Qt::Key_Tab);
    EXPECT_EQ(view.m_focus, (CGridCood{2, 1}));
    QTest::keyClick(Editor(), Qt::Key_Down);
    EXPECT_EQ(view.m_focus, (CGridCood{2, 2}));
    QTest::keyClicks(Editor(), "typed");
    QTest::keyClick(Editor(), Qt::Key_Up); // leaving the cell commits it
    EXPECT_EQ(view.GetCellText(2, 2), "typed");
    EXPECT_EQ(view.m_focus, (CGridCood{2, 1}));
}

TEST_F(StringViewTest, ArrowsLeaveTheEditorOnlyAtItsEdges)
{
    Click(vp, Centre(2, 2));
    QLineEdit *editor = Editor();
    // Placing the caret also drops the initial selection, so the arrows start from a plain caret
    // at position 2.
    editor->setCursorPosition(2); // inside the text: the caret moves
    QTest::keyClick(editor, Qt::Key_Left);
    EXPECT_EQ(view.m_focus, (CGridCood{2, 2}));
    EXPECT_EQ(editor->cursorPosition(), 1);
    // This one takes the caret from 1 to 0; the next has no room left and moves to the
    // neighbouring cell.
    QTest::keyClick(editor, Qt::Key_Left);
    QTest::keyClick(editor, Qt::Key_Left); // at the start: the focus moves
    EXPECT_EQ(view.m_focus, (CGridCood{1, 2}));

    // Puts the caret behind the last character without selecting, so that a single Right leaves
    // the cell.
    Editor()->end(false);
    QTest::keyClick(Editor(), Qt::Key_Right);
    EXPECT_EQ(view.m_focus, (CGridCood{2, 2}));
    // The newly opened editor has its text selected, and Right first collapses that selection to
    // the end; the second press then leaves the cell.
    QTest::keyClick(Editor(), Qt::Key_Right); // all text selected: the caret moves first
    EXPECT_EQ(view.m_focus, (CGridCood{2, 2}));
    QTest::keyClick(Editor(), Qt::Key_Right);
    EXPECT_EQ(view.m_focus, (CGridCood{3, 2}));
}

TEST_F(StringViewTest, DoubleClickEditsTheCell)
{
    DoubleClick(vp, Centre(3, 3));
    ASSERT_TRUE(EditorOpen());
    EXPECT_EQ(view.m_focus, (CGridCood{3, 3}));
    QTest::keyClicks(Editor(), "9");
    // The keypad's Enter has a key code of its own and must commit just as Return does.
    QTest::keyClick(Editor(), Qt::Key_Enter);
    EXPECT_EQ(view.GetCellText(3, 3), "9");
}

TEST_F(StringViewTest, EscapeRestoresTheStoredTextAndKeepsEditing)
{
    Click(vp, Centre(2, 2));
    QTest::keyClicks(Editor(), "changed");
    QTest::keyClick(Editor(), Qt::Key_Escape);
    ASSERT_TRUE(EditorOpen());
    EXPECT_EQ(Editor()->text(), "r2c2");
    EXPECT_EQ(Editor()->selectedText(), "r2c2");
    // Reverting happens inside the editor alone; OnSave is not asked.
    EXPECT_TRUE(view.saves.empty());
}

TEST_F(StringViewTest, EnterOnTheLastRowCommitsOnce)
{
    Click(vp, Centre(4, 1));
    QTest::keyClicks(Editor(), "last");
    QTest::keyClick(Editor(), Qt::Key_Return);
    // There is no row below, so the second commit that goes with a move does not happen, and the
    // editor stays on the same cell.
    EXPECT_EQ(view.saves.size(), 1u);
    EXPECT_EQ(view.m_focus, (CGridCood{1, 4}));
    EXPECT_TRUE(EditorOpen());
    EXPECT_EQ(view.GetCellText(4, 1), "last");
}

TEST_F(StringViewTest, ARefusedEditLeavesTheCellAndHidesTheEditor)
{
    view.refuse = true;
    Click(vp, Centre(2, 2));
    QTest::keyClicks(Editor(), "bad");
    // The commit is refused and hides the editor before the focus moves. Were it still open, the
    // move would offer the same text once more.
    QTest::keyClick(Editor(), Qt::Key_Return);
    EXPECT_EQ(view.GetCellText(2, 2), "r2c2");
    EXPECT_EQ(view.m_focus, (CGridCood{2, 3})); // the key still moved on
    // The move commits nothing from the hidden editor and opens a new one below.
    EXPECT_EQ(view.saves.size(), 1u);
    EXPECT_TRUE(EditorOpen());

    view.refuse = false;
    view.rewriteTo = "RW";
    QTest::keyClicks(Editor(), "ok");
    // Clicking another cell commits the open one, here with OnSave putting its own text in place
    // of "ok".
    Click(vp, Centre(1, 1));
    EXPECT_EQ(view.GetCellText(3, 2), "RW"); // OnSave may change the text it accepts
}

TEST_F(StringViewTest, FocusLeavingTheViewCommitsNothingButDeactivationDoes)
{
    // A child of the view that takes the keyboard focus away without the view itself being
    // deactivated.
    QLineEdit other(&view);
    other.setGeometry(0, 180, 50, 20);
    other.show();
    Click(vp, Centre(2, 2));
    QTest::keyClicks(Editor(), "draft");
    other.setFocus();
    EXPECT_EQ(view.GetCellText(2, 2), "r2c2");
    EXPECT_TRUE(view.saves.empty());

    // Deactivation commits and leaves the editor open, so the user can carry on in the same cell.
    view.OnActivateView(false);
    EXPECT_EQ(view.GetCellText(2, 2), "draft");
    EXPECT_TRUE(EditorOpen());

    // Coming back to the view hands the keyboard on to the open editor.
    view.setFocus();
    EXPECT_TRUE(Editor()->hasFocus());
}

// An owner that deletes the view without OnDestroy loses no edit: it is committed, through
// the derived OnSave, when the view's window closes or the view leaves its frame.
TEST(StringViewOwner, PendingEditIsCommittedWhenTheWindowClosesOrTheViewLeavesItsFrame)
{
    // Both ways must commit while the object is still whole: once the base destructor runs, a
    // virtual call no longer reaches the derived OnSave, and the edit would be lost or skip its
    // check.
    for (bool closeWindow : {true, false}) {
        SCOPED_TRACE(closeWindow ? "window closes" : "taken out of the frame");
        QMainWindow frame;
        auto *view = new RecordingStringView;
        view->SetCols(3);
        view->SetRows(3);
        frame.setCentralWidget(view);
        frame.resize(300, 150);
        ASSERT_TRUE(ShowActive(&frame));
        Click(view->viewport(), view->LPtoDP(view->GetCellRect(1, 1)).center());
        ASSERT_NE(view->GetEditWnd(), nullptr);
        QTest::keyClicks(view->GetEditWnd(), "kept");
        if (closeWindow) {
            frame.close();
        } else {
            // Ownership passes from the frame to the test here, so the delete below is the one
            // that frees the view.
            frame.takeCentralWidget();
            view->setParent(nullptr);
        }
        // The list belongs to the view and has to be read before the delete.
        ASSERT_EQ(view->saves.size(), 1u);
        EXPECT_EQ(view->saves[0].text, "kept");
        EXPECT_EQ(view->GetCellText(1, 1), "kept");
        delete view;
    }
}

TEST_F(StringViewTest, HeaderClickEditsTheFirstCellBelowIt)
{
    Click(vp, Centre(0, 2));
    // With editing on, a click on the header row lands in row 1 of the same column; without
    // editing the focus stays on the header cell itself.
    EXPECT_EQ(view.m_focus, (CGridCood{2, 1}));
    ASSERT_TRUE(EditorOpen());
    EXPECT_EQ(Editor()->text(), "r1c2");
}

TEST_F(StringViewTest, SettingTheFocusCellTextUpdatesTheEditor)
{
    Click(vp, Centre(2, 2));
    // The open editor has to follow, or a later commit would overwrite the new text with the old
    // one.
    view.SetCellText(2, 2, "from code");
    EXPECT_EQ(Editor()->text(), "from code");
    view.SetCellText(3, 2, "elsewhere");
    EXPECT_EQ(Editor()->text(), "from code");
}

TEST_F(StringViewTest, ResizingTheFocusColumnReloadsTheEditor)
{
    Click(vp, Centre(2, 2));
    QTest::keyClicks(Editor(), "typed");
    view.SetColWidth(2, 120);
    // The uncommitted "typed" is dropped, not saved.
    EXPECT_EQ(Editor()->text(), "r2c2"); // reopened with the stored text
    // The new width of 120 less one pixel on either side.
    EXPECT_EQ(Editor()->width(), 118);
}

TEST_F(StringViewTest, ANewFontSetsEveryRowHeight)
{
    QFont font = view.font();
    font.setPixelSize(12);
    view.setFont(font);
    for (int row = 0; row < view.GetRows(); ++row)
        EXPECT_EQ(view.GetRowHeight(row), 20);
    // Rows inserted later take the height set by the font, not the earlier default.
    view.InsertRowAt(2);
    EXPECT_EQ(view.GetRowHeight(2), 20);
    EXPECT_EQ(view.m_cellFont.pixelSize(), 12);
}

TEST_F(StringViewTest, WithoutEditingTheFocusMovesAndNoEditorOpens)
{
    view.EnableEdit(false);
    Click(vp, Centre(0, 2));
    EXPECT_EQ(view.m_focus, (CGridCood{2, 0}));
    // The editor is created on first use, so none exists yet; the keyboard focus stays with the
    // view.
    EXPECT_EQ(view.GetEditWnd(), nullptr);
    EXPECT_TRUE(view.hasFocus());
}

} // namespace
