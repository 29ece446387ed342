// "增加批号" on the delivered QC.mdb: the batch row, its targets as statistics, hint 21.
#include "PageFixture.h"
#include "QcHints.h"

#include "pages/CReagentDialog.h"

#include "widgets/DialogButtons.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>

// Drives the add-batch dialog without a modal loop: each test sets the batch type, shows and fills
// the dialog through type(), calls accept() directly, then reads the result from the Reagent and
// Statistic tables. The hint view is attached to the document before a dialog exists, so it
// records what accepting one sends. Members that choose the layout are set before type(), because
// showing the dialog runs its initial display.
class ReagentDialog : public PageFixture
{
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        makeDoc("Bexan");
        doc->AddView(&hints);
    }
    // Shows the dialog (its initial display runs then) and types the fields.
    void type(CReagentDialog &dlg, const QString &batchNo, bool specify, const QList<QPair<int, QString>> &edits = {})
    {
        dlg.show();
        dlg.Edit(CReagentDialog::IDC_BATCH)->setText(batchNo);
        // click() toggles, so this checks the box only because a new dialog starts unchecked.
        if (specify)
            dlg.SpecifyBox()->click();
        for (const auto &[id, text] : edits)
            dlg.Edit(id)->setText(text);
    }
    QcHintView hints;
};

// Unchecked: only the batch row, and the defaults stay for the caller.
TEST_F(ReagentDialog, UncheckedAddsOnlyTheBatch)
{
    CReagentDialog dlg(nullptr, nullptr, doc.get());
    dlg.m_type = 0;
    type(dlg, "B-100", false);
    dlg.DateEdit()->setDate(QDate(2026, 4, 2));
    EXPECT_FALSE(dlg.Edit(CReagentDialog::IDC_TARGET1)->isEnabled());
    EXPECT_TRUE(dlg.Edit(CReagentDialog::IDC_TARGET1)->text().isEmpty());
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The expected row is built from m_batch.m_ID, so the dialog must hand the new row's key back
    // to its caller.
    EXPECT_EQ(rows("SELECT ID, BatchNo, Date, Type FROM Reagent"), QStringList{QString("%1|B-100|2026-04-02|0").arg(dlg.m_batch.m_ID)});
    EXPECT_GT(dlg.m_batch.m_ID, 0);
    EXPECT_TRUE(rows("SELECT * FROM Statistic").isEmpty());
    EXPECT_EQ(hints.hints, QStringList{"21:B-100"});
    // The edits are empty here, yet the members still hold 22±3, 3±1 and 3.5±1.
    EXPECT_EQ(QList<float>({dlg.m_target1, dlg.m_tol1, dlg.m_target50, dlg.m_tol50, dlg.m_target200, dlg.m_tol200}),
              QList<float>({22.0f, 3.0f, 3.0f, 1.0f, 3.5f, 1.0f}));
}

// Checked: one specified statistic per item, SD half the tolerance; an empty target keeps
// the dialog open with nothing written.
TEST_F(ReagentDialog, TargetsBecomeStatistics)
{
    CReagentDialog bad(nullptr, nullptr, doc.get());
    // Only the first pair is typed; the targets for 50 and 200 stay empty and make accept()
    // refuse.
    type(bad, "B-1", true, {{CReagentDialog::IDC_TARGET1, "22"}, {CReagentDialog::IDC_TOL1, "3"}});
    bad.accept();
    EXPECT_NE(bad.result(), QDialog::Accepted);
    EXPECT_EQ(prompter().messages(), QStringList{"请输入一个数字。"});
    // No batch row either: the fields are checked before the first insert.
    EXPECT_TRUE(rows("SELECT * FROM Reagent").isEmpty());

    CReagentDialog dlg(nullptr, nullptr, doc.get());
    type(dlg, "B-2", true,
         {{CReagentDialog::IDC_TARGET1, "22"}, {CReagentDialog::IDC_TOL1, "3"}, {CReagentDialog::IDC_TARGET50, "4.5"},
          {CReagentDialog::IDC_TOL50, "1"}, {CReagentDialog::IDC_TARGET200, "3.5"}, {CReagentDialog::IDC_TOL200, "0.5"}});
    dlg.accept();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    const int id = dlg.m_batch.m_ID;
    // Tolerances 3, 1 and 0.5 are halved to SD 1.5, 0.5 and 0.25. Ordering by ID also pins the
    // insertion order, items 1 to 3.
    EXPECT_EQ(rows("SELECT ReagentID, ItemID, Average, SD, Specify FROM Statistic ORDER BY ID"),
              (QStringList{QString("%1|1|22|1.5|1").arg(id), QString("%1|2|4.5|0.5|1").arg(id),
                           QString("%1|3|3.5|0.25|1").arg(id)}));
}

// A plasma batch shows one target row without shear rate and stores only "Plasma"; an
// item missing from the database is skipped without a word.
TEST_F(ReagentDialog, PlasmaBatchAndMissingItem)
{
    CReagentDialog plasma(nullptr, nullptr, doc.get());
    plasma.m_type = 1;
    plasma.m_wholeBlood = 0;
    // The hidden targets stay empty and accept() still succeeds, so a plasma batch needs only the
    // first pair. Its tolerance 0.2 gives SD 0.1.
    type(plasma, "P-1", true, {{CReagentDialog::IDC_TARGET1, "1.3"}, {CReagentDialog::IDC_TOL1, "0.2"}});
    EXPECT_TRUE(plasma.Edit(CReagentDialog::IDC_TARGET1)->isVisible());
    // isVisible() is false for every child of a hidden dialog, so these checks mean something only
    // while it is shown.
    for (int id : {CReagentDialog::IDC_LABEL1, CReagentDialog::IDC_LABEL50, CReagentDialog::IDC_TARGET200,
                   CReagentDialog::IDC_PM50, CReagentDialog::IDC_UNIT200})
        EXPECT_FALSE(plasma.findChild<QWidget *>(ControlName(id))->isVisible()) << id;
    Render(plasma, "dialog110_plasma");
    plasma.accept();
    ASSERT_EQ(plasma.result(), QDialog::Accepted);
    EXPECT_EQ(rows("SELECT Type FROM Reagent"), QStringList{"1"});
    EXPECT_EQ(rows("SELECT ItemID, Average, SD FROM Statistic"), QStringList{"4|1.3|0.1"});

    qc.Execute("DELETE FROM Item WHERE Code = 'ViscMiddle'");
    // Removes the plasma row, so the last query sees only what the second dialog stores.
    qc.Execute("DELETE FROM Statistic");
    CReagentDialog dlg(nullptr, nullptr, doc.get());
    type(dlg, "B-3", true,
         {{CReagentDialog::IDC_TARGET1, "20"}, {CReagentDialog::IDC_TOL1, "2"}, {CReagentDialog::IDC_TARGET50, "5"},
          {CReagentDialog::IDC_TOL50, "1"}, {CReagentDialog::IDC_TARGET200, "3"}, {CReagentDialog::IDC_TOL200, "1"}});
    Render(dlg, "dialog110");
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Item 2 is the deleted one; its typed 5±1 is dropped while its neighbours are stored.
    EXPECT_EQ(rows("SELECT ItemID FROM Statistic ORDER BY ID"), (QStringList{"1", "3"}));
    EXPECT_TRUE(prompter().messages().isEmpty());
}
