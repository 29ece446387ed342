/*
 * Runs the batch entry and batch cancel dialogs without a user. makeDoc has to come before a
 * dialog is built, because the model's tray and measuring units decide the ranges and which
 * controls can be used. OnInitDialog then moves the members into the controls, and accept checks
 * the controls and moves them back. A refused accept leaves its message with the scripted
 * prompter, where the tests read it.
 */
#include "ScreenFixture.h"

#include "screens/CGroupCancelDlg.h"
#include "screens/CGroupInputDlg.h"
#include "support/WidgetInput.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using BatchDialogs = ScreenFixture;

TEST_F(BatchDialogs, EntryRefusesAPositionOutsideTheModelsTray)
{
    makeDoc("Bexan");   // 45 positions
    CGroupInputDlg dlg;
    dlg.nFirstHole = 1;
    dlg.nLastHole = 45;
    dlg.OnInitDialog();
    dlg.Edit(CGroupInputDlg::IDC_LAST_HOLE)->setText("46");
    dlg.accept();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(prompter().messages(), QStringList{"请输入一个介于 1 和 45 之间的整数。"});
    EXPECT_EQ(dlg.nLastHole, 45);   // the members keep their values

    prompter().clear();
    // The last position is made valid again, so that the 0 in the first one is the only reason to
    // refuse.
    dlg.Edit(CGroupInputDlg::IDC_LAST_HOLE)->setText("45");
    dlg.Edit(CGroupInputDlg::IDC_FIRST_HOLE)->setText("0");
    dlg.accept();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(prompter().messages().size(), 1);

    prompter().clear();
    dlg.Edit(CGroupInputDlg::IDC_FIRST_HOLE)->setText("10");
    dlg.Edit(CGroupInputDlg::IDC_FIRST_SERIAL)->setText("x");
    dlg.accept();
    EXPECT_EQ(prompter().messages(), QStringList{"请输入一个整数。"});   // numbers have no range, but must be numbers
}

TEST_F(BatchDialogs, TheLastNumberFollowsEveryKeystroke)
{
    makeDoc("Delmo");
    CGroupInputDlg dlg;
    dlg.nFirstHole = 10;
    dlg.nLastHole = 90;
    dlg.nFirstSerial = 7;
    // The formula would give 7 + |90 - 10| = 87. The 1 stays visible until the first edit, which
    // shows that opening the dialog does not recompute it.
    dlg.nLastSerial = 1;   // the caller computes it; the exchange puts it in last
    dlg.OnInitDialog();
    QLineEdit *last = dlg.Edit(CGroupInputDlg::IDC_LAST_SERIAL);
    EXPECT_EQ(last->text(), "1");
    // End puts the cursor behind the digit so that Backspace has something to delete. An empty
    // number reads as 0, which gives 0 + 80 = 80.
    QTest::keyClick(dlg.Edit(CGroupInputDlg::IDC_FIRST_SERIAL), Qt::Key_End);
    QTest::keyClick(dlg.Edit(CGroupInputDlg::IDC_FIRST_SERIAL), Qt::Key_Backspace);   // "7" -> ""
    EXPECT_EQ(last->text(), "80");
    QTest::keyClick(dlg.Edit(CGroupInputDlg::IDC_FIRST_SERIAL), Qt::Key_7);
    EXPECT_EQ(last->text(), "87");

    QLineEdit *lastHole = dlg.Edit(CGroupInputDlg::IDC_LAST_HOLE);
    lastHole->clear();
    EXPECT_EQ(last->text(), "17");   // empty reads as 0: 7 + |0 - 10|
    QTest::keyClick(lastHole, Qt::Key_5);
    EXPECT_EQ(last->text(), "12");   // last position below the first: still |5 - 10|
    QLineEdit *serial = dlg.Edit(CGroupInputDlg::IDC_FIRST_SERIAL);
    serial->clear();
    // Now 10 + |5 - 10| = 15.
    QTest::keyClicks(serial, "10");
    EXPECT_EQ(last->text(), "15");
    // The first position becomes 1, so the last number is 10 + |5 - 1| = 14.
    QTest::keyClick(dlg.Edit(CGroupInputDlg::IDC_FIRST_HOLE), Qt::Key_Backspace);   // 10 -> 1
    EXPECT_EQ(last->text(), "14");

    dlg.accept();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.nFirstHole, 1);
    EXPECT_EQ(dlg.nLastHole, 5);
    EXPECT_EQ(dlg.nFirstSerial, 10);
    EXPECT_EQ(dlg.nLastSerial, 14);
    // The test never touches kind or capillary, so these are the dialog's defaults after passing
    // through the controls.
    EXPECT_EQ(dlg.nKind, 0);
    EXPECT_TRUE(dlg.bCapillary);
}

TEST_F(BatchDialogs, WithoutAConePlateCellOnlyCapillaryPlasmaCanBeEntered)
{
    makeDoc("BexanM");
    CGroupInputDlg dlg;
    // Both members ask for what this model cannot do; the dialog overrides them and accept hands
    // back plasma with capillary.
    dlg.nKind = 0;
    dlg.bCapillary = false;
    dlg.OnInitDialog();
    EXPECT_TRUE(dlg.PlasmaRadio()->isChecked());
    EXPECT_FALSE(dlg.WholeBloodRadio()->isEnabled());
    EXPECT_FALSE(dlg.PlasmaRadio()->isEnabled());
    // The dialog is never shown, so isVisible would be false for each child. isVisibleTo tells
    // whether the box would appear along with the dialog.
    EXPECT_FALSE(dlg.CapillaryCheck()->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.CapillaryCheck()->isEnabled());
    EXPECT_TRUE(dlg.CapillaryCheck()->isChecked());
    dlg.accept();
    EXPECT_EQ(dlg.nKind, 1);
    EXPECT_TRUE(dlg.bCapillary);

    // With both units the box is shown; with the cone-plate cell alone it stays hidden.
    makeDoc("BexanPlus");
    CGroupInputDlg both;
    both.OnInitDialog();
    EXPECT_TRUE(both.CapillaryCheck()->isVisibleTo(&both));
    makeDoc("Bexani");
    CGroupInputDlg conePlate;
    conePlate.OnInitDialog();
    EXPECT_FALSE(conePlate.CapillaryCheck()->isVisibleTo(&conePlate));
}

TEST_F(BatchDialogs, EnterMovesOnAsTabExceptOnPushButtons)
{
    makeDoc("Bexan");
    CGroupInputDlg dlg;
    dlg.OnInitDialog();
    // Keyboard focus only moves in a window that is shown and active.
    ASSERT_TRUE(WidgetInput::ShowActive(&dlg));
    QLineEdit *first = dlg.Edit(CGroupInputDlg::IDC_FIRST_HOLE);
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());   // not accepted
    EXPECT_EQ(QApplication::focusWidget(), dlg.Edit(CGroupInputDlg::IDC_LAST_HOLE));

    dlg.PlasmaRadio()->setFocus();
    // Key_Enter is the key on the number pad and Key_Return the main one; both have to move on.
    QTest::keyClick(dlg.PlasmaRadio(), Qt::Key_Enter);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_NE(QApplication::focusWidget(), dlg.PlasmaRadio());

    // On the OK button Enter works as usual.
    QPushButton *ok = nullptr;
    // The button is found by its caption, so changing that text breaks this test.
    for (QPushButton *button : dlg.findChildren<QPushButton *>())
        if (button->text() == "确定")
            ok = button;
    ASSERT_NE(ok, nullptr);
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(BatchDialogs, CancelRefusesOutOfRangeAndStartsOnTheWholeTray)
{
    makeDoc("Corin");   // 60 positions
    CGroupCancelDlg dlg;
    // The constructor already takes the range from the document, before OnInitDialog runs.
    EXPECT_EQ(dlg.nFirstHole, 1);
    EXPECT_EQ(dlg.nLastHole, 60);
    dlg.OnInitDialog();
    dlg.Edit(CGroupCancelDlg::IDC_FIRST_HOLE)->setText("61");
    dlg.accept();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(prompter().messages(), QStringList{"请输入一个介于 1 和 60 之间的整数。"});
    // The same dialog can be corrected and accepted after a refusal. The last position is still
    // 60.
    dlg.Edit(CGroupCancelDlg::IDC_FIRST_HOLE)->setText("12");
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.nFirstHole, 12);
}

TEST_F(BatchDialogs, DoModalGoesThroughTheHostAndRenders)
{
    makeDoc("DelmoPlus");
    CGroupInputDlg entry;
    entry.nFirstHole = 3;
    entry.nLastHole = 90;
    entry.nFirstSerial = 21;
    entry.nLastSerial = 108;
    // Stands in for the user while the host runs the dialog: it accepts at once and returns the
    // result, which DoModal turns into IDOK.
    screenHost.answer = [](QDialog &dialog) {
        dialog.accept();
        return dialog.result();
    };
    EXPECT_EQ(entry.DoModal(), IDOK);
    EXPECT_EQ(screenHost.modalRuns, 1);
    Render(entry, "batch-input");

    CGroupCancelDlg cancel;
    cancel.nFirstHole = 7;
    // Without an answer the host's run counts as cancelled.
    screenHost.answer = nullptr;
    EXPECT_EQ(cancel.DoModal(), IDCANCEL);
    Render(cancel, "batch-cancel");
}
