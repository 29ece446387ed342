// The plasma control run on the simulated analyser over a pseudo-terminal: the dialog
// drives mixing, sampling, testing and cleaning through the command window, in the
// cone-plate cell or in the capillary.
#include "ControlRunFixture.h"

#include "analyser/CCmdQuenvaPlus.h"
#include "calibration/CCaliTesmar.h"
#include "pages/CPlasmVerifyDlg.h"
#include "platform/NumberText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

class PlasmVerifyRun : public ControlRunFixture
{
protected:
    void SetUp() override
    {
        ControlRunFixture::SetUp();
        quenva = &connect<CCmdQuenvaPlus>("BexanPlus");
    }
    std::unique_ptr<CPlasmVerifyDlg> open(int level, bool usePlate)
    {
        auto dlg = std::make_unique<CPlasmVerifyDlg>(doc.get(), doc->pCmd.get(), doc->pCalibration.get(), level);
        dlg->show();
        dlg->UsePlateBox()->setChecked(usePlate);
        return dlg;
    }
    static QStringList listed(const CPlasmVerifyDlg &dlg)
    {
        QStringList texts;
        for (int i = 0; i < dlg.List()->topLevelItemCount(); ++i)
            texts << dlg.List()->topLevelItem(i)->text(0);
        return texts;
    }

    OrderedCmd<CCmdQuenvaPlus> *quenva = nullptr;
};

// Positions 5 to 3 in the cone-plate cell run as 3, 4 and 5, each next one mixing while
// the one before is tested; every run is listed at 100 1/s and its position left idle.
// Calibrating twice from them gives the same p2. Dialog 237 is rendered with the results.
TEST_F(PlasmVerifyRun, PositionsFiveToThreeInTheCell)
{
    auto dlg = open(1000, true);
    dlg->Edit(CPlasmVerifyDlg::IDC_FIRST)->setText("5");
    dlg->Edit(CPlasmVerifyDlg::IDC_LAST)->setText("3");
    dlg->OnRun();
    ASSERT_TRUE(watchdog.isActive());
    EXPECT_EQ(order, (QStringList{"Mix 2", "AddSample 2", "Mix 3", "StartTest 2", "Clean 2", "AddSample 3", "Mix 4",
                                  "StartTest 3", "Clean 3", "AddSample 4", "StartTest 4", "Clean 4"}));
    EXPECT_EQ(quenva->codes, (QList<SampleCode>{1, 1, 1}));
    EXPECT_EQ(quenva->capillaryCleans, (QList<bool>{false, false, false}));
    ASSERT_EQ(dlg->m_runs.size(), 3u);
    QStringList expected;
    for (const auto &run : dlg->m_runs) {
        EXPECT_FALSE(CPlasmVerifyDlg::IsCapillaryRun(*run));
        expected << NumberText::format("%.2f", double(run->Evaluate(100)));
    }
    EXPECT_EQ(listed(*dlg), expected);
    for (int p : {2, 3, 4})
        EXPECT_EQ(doc->holes[size_t(p)].nState, 0) << p;
    EXPECT_TRUE(dlg->isEnabled());
    EXPECT_TRUE(dlg->Button(CPlasmVerifyDlg::IDC_CORRECT)->isEnabled());
    EXPECT_TRUE(doc->pCmd->runDeque.empty());
    EXPECT_TRUE(prompter().messages().isEmpty());
    dlg->Edit(CPlasmVerifyDlg::IDC_TARGET)->setText("5");
    dlg->Edit(CPlasmVerifyDlg::IDC_RANGE)->setText("0.5");
    dlg->BatchBox()->setEditText("P-2026-01");
    Render(*dlg, "dialog237");

    double sum = 0;
    for (const auto &run : dlg->m_runs)
        sum += run->Evaluate(100);
    const float p2 = 5.0f - float(sum / 3);
    dlg->OnCorrect();
    EXPECT_FLOAT_EQ(doc->pCalibration->GetParam(2), p2);
    dlg->OnCorrect();
    EXPECT_FLOAT_EQ(doc->pCalibration->GetParam(2), p2);
    EXPECT_EQ(listed(*dlg), expected);
}

// Without the cone-plate check each position is measured in the capillary (0x10001) and
// rinsed there, one after the other without overlapping mixing; the result is the map of
// the reading, and 校准 stays disabled.
TEST_F(PlasmVerifyRun, CapillaryRunsOneAtATime)
{
    units.setCapillaryReading(1500);
    auto dlg = open(1000, false);
    dlg->Edit(CPlasmVerifyDlg::IDC_FIRST)->setText("1");
    dlg->Edit(CPlasmVerifyDlg::IDC_LAST)->setText("2");
    dlg->OnRun();
    ASSERT_TRUE(watchdog.isActive());
    EXPECT_EQ(order, (QStringList{"Mix 0", "AddSample 0", "StartTest 0", "Clean 0", "Mix 1", "AddSample 1",
                                  "StartTest 1", "Clean 1"}));
    EXPECT_EQ(quenva->codes, (QList<SampleCode>{0x10001, 0x10001}));
    EXPECT_EQ(quenva->capillaryCleans, (QList<bool>{true, true}));
    const QString mapped = NumberText::format("%.2f", double(doc->pCalibration->MapCapillary(1500)));
    EXPECT_EQ(listed(*dlg), (QStringList{mapped, mapped}));
    EXPECT_EQ(doc->holes[0].nState, 0);
    EXPECT_EQ(doc->holes[1].nState, 0);
    EXPECT_TRUE(dlg->isEnabled());
    EXPECT_FALSE(dlg->Button(CPlasmVerifyDlg::IDC_CORRECT)->isEnabled());
}

// When the application closes during a run, the loop ends, the positions go back to idle
// and nothing is listed or stored.
TEST_F(PlasmVerifyRun, ClosingTheApplicationEndsTheRun)
{
    addBatch("P-1", 1);
    auto dlg = open(1000, true);
    dlg->Edit(CPlasmVerifyDlg::IDC_FIRST)->setText("1");
    dlg->Edit(CPlasmVerifyDlg::IDC_LAST)->setText("2");
    dlg->BatchBox()->setEditText("P-1");
    closeAtFirstSample(quenva->onAddSample);
    dlg->OnRun();
    expectEndedEmpty(*dlg, {0, 1});
    dlg->OnSave();
    EXPECT_TRUE(rows("SELECT * FROM Data").isEmpty());
    finishClosing(dlg);
}

// On a single-position model one press makes one run in the cone-plate cell, whatever the
// check says, then the cell is washed.
using PlasmVerifySingle = SingleControlRunFixture;

TEST_F(PlasmVerifySingle, OnePressOneRunInTheCell)
{
    connectSingle("AvrelPlus");
    CPlasmVerifyDlg dlg(doc.get(), doc->pCmd.get(), doc->pCalibration.get(), 1000);
    dlg.show();
    dlg.UsePlateBox()->setChecked(false);
    dlg.OnRun();
    ASSERT_EQ(dlg.m_runs.size(), 1u);
    EXPECT_FALSE(CPlasmVerifyDlg::IsCapillaryRun(*dlg.m_runs[0]));
    EXPECT_EQ(sim.requests('A', 'H').size(), 1);
    EXPECT_FALSE(sim.requests('C', 'L').isEmpty());   // the cell was washed
    EXPECT_TRUE(dlg.Button(CPlasmVerifyDlg::IDC_CORRECT)->isEnabled());
    doc->SetCommand(nullptr);
}
