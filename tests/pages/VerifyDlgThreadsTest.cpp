// The whole-blood control run on the simulated analyser over a pseudo-terminal: the
// dialog drives mixing, sampling, testing and cleaning through the command window.
#include "ControlRunFixture.h"
#include "QcHints.h"

#include "analyser/CCmdPimbra.h"
#include "pages/CVerifyDlg.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>


class VerifyRun : public ControlRunFixture
{
protected:
    void SetUp() override
    {
        ControlRunFixture::SetUp();
        pimbra = &connect<CCmdPimbra>("Bexan");
        doc->AddView(&hints);
    }
    std::unique_ptr<CVerifyDlg> open(int level)
    {
        auto dlg = std::make_unique<CVerifyDlg>(doc.get(), doc->pCmd.get(), doc->pCalibration.get(), level);
        dlg->show();
        return dlg;
    }
    QStringList listed(const CVerifyDlg &dlg) const
    {
        QStringList texts;
        for (int i = 0; i < dlg.List()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = dlg.List()->topLevelItem(i);
            texts << item->text(0) + " " + item->text(1) + " " + item->text(2);
        }
        return texts;
    }

    OrderedCmd<CCmdPimbra> *pimbra = nullptr;
    QcHintView hints;
};

// Positions 3 to 1 run as 1, 2 and 3; position 2 mixes while 1 is tested; each run is
// listed, its position left idle, and the command layer's own handlers never run. The
// correction then changes every listed run. Dialog 210 is rendered after the runs.
TEST_F(VerifyRun, ThreePositionsInOrder)
{
    auto dlg = open(1000);
    dlg->Edit(CVerifyDlg::IDC_FIRST)->setText("3");
    dlg->Edit(CVerifyDlg::IDC_LAST)->setText("1");
    dlg->OnRun();
    ASSERT_TRUE(watchdog.isActive());
    EXPECT_EQ(order, (QStringList{"Mix 0", "AddSample 0", "Mix 1", "StartTest 0", "Clean 0", "AddSample 1", "Mix 2",
                                  "StartTest 1", "Clean 1", "AddSample 2", "StartTest 2", "Clean 2"}));
    // One test start a run (a slow line may make the test unit try again).
    EXPECT_GE(units.requests('A', 'H').size(), 3);
    ASSERT_EQ(dlg->m_runs.size(), 3u);
    const QStringList before = listed(*dlg);
    ASSERT_EQ(before.size(), 3);
    for (const auto &run : dlg->m_runs) {
        EXPECT_FALSE(run->IsEmpty());
        EXPECT_GT(run->Evaluate(1), run->Evaluate(200));
    }
    for (int p : {0, 1, 2})
        EXPECT_EQ(doc->holes[size_t(p)].nState, 0) << p;
    EXPECT_TRUE(dlg->isEnabled());
    EXPECT_TRUE(dlg->Button(CVerifyDlg::IDC_CORRECT)->isEnabled());
    EXPECT_TRUE(doc->pCmd->runDeque.empty());
    EXPECT_TRUE(prompter().messages().isEmpty());
    Render(*dlg, "dialog210");

    for (const auto &[id, text] : QList<QPair<int, QString>>{{CVerifyDlg::IDC_TARGET1, "12"},
                                                            {CVerifyDlg::IDC_TOL1, "3"},
                                                            {CVerifyDlg::IDC_TARGET50, "5"},
                                                            {CVerifyDlg::IDC_TOL50, "1"},
                                                            {CVerifyDlg::IDC_TARGET200, "5"},
                                                            {CVerifyDlg::IDC_TOL200, "1"}})
        dlg->Edit(id)->setText(text);
    dlg->OnCorrect();
    EXPECT_NE(doc->pCalibration->GetParam(1), 1.0f);
    const QStringList after = listed(*dlg);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(after[i], before[i]);
}

// When the application closes during a run, the loop ends, the positions go back to
// idle and nothing is listed.
TEST_F(VerifyRun, ClosingTheApplicationEndsTheRun)
{
    auto dlg = open(0);
    dlg->Edit(CVerifyDlg::IDC_FIRST)->setText("1");
    dlg->Edit(CVerifyDlg::IDC_LAST)->setText("2");
    closeAtFirstSample(pimbra->onAddSample);
    dlg->OnRun();
    expectEndedEmpty(*dlg, {0, 1});
    finishClosing(dlg);
}

// A test the operator aborts after its failed tries ends the run: nothing is listed, the
// position is idle again and the dialog usable.
TEST_F(VerifyRun, AbortedTestEndsTheRun)
{
    auto dlg = open(1000);
    dlg->Edit(CVerifyDlg::IDC_FIRST)->setText("5");
    dlg->Edit(CVerifyDlg::IDC_LAST)->setText("5");
    units.failTests(5);
    prompter().answer(IDABORT);
    dlg->OnRun();
    ASSERT_TRUE(watchdog.isActive());
    const QList<CScriptedPrompter::Call> calls = prompter().calls();
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const CScriptedPrompter::Call &c) {
        return (c.type & MB_TYPEMASK) == MB_ABORTRETRYIGNORE;
    }));
    EXPECT_TRUE(dlg->m_runs.empty());
    EXPECT_EQ(dlg->List()->topLevelItemCount(), 0);
    EXPECT_EQ(doc->holes[4].nState, 0);
    EXPECT_TRUE(dlg->isEnabled());
    EXPECT_FALSE(dlg->Button(CVerifyDlg::IDC_CORRECT)->isEnabled());
}

// On a single-position model one press makes one run in the cell, without tray positions:
// the test, then the cell's cleaning.
using VerifySingle = SingleControlRunFixture;

TEST_F(VerifySingle, OnePressOneRun)
{
    connectSingle("Avrel");
    CVerifyDlg dlg(doc.get(), doc->pCmd.get(), doc->pCalibration.get(), 0);
    dlg.show();
    EXPECT_TRUE(dlg.Edit(CVerifyDlg::IDC_FIRST)->isHidden());
    dlg.OnRun();
    EXPECT_EQ(dlg.m_runs.size(), 1u);
    EXPECT_EQ(dlg.List()->topLevelItemCount(), 1);
    EXPECT_EQ(sim.requests('A', 'H').size(), 1);
    EXPECT_FALSE(sim.requests('C', 'L').isEmpty());   // the cell was washed
    EXPECT_TRUE(dlg.isEnabled());
    doc->SetCommand(nullptr);
}
