// The whole-blood control run on the simulated analyser over a pseudo-terminal: the
// dialog drives mixing, sampling, testing and cleaning through the command window.
#include "LineFixture.h"
#include "QcHints.h"

#include "analyser/CCmdOstrel.h"
#include "analyser/CCmdPimbra.h"
#include "analyser/CDeviceMotor.h"
#include "analyser/CDevicePump.h"
#include "analyser/CMotorParams.h"
#include "analyser/CPumpParams.h"
#include "pages/CVerifyDlg.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <mutex>

namespace {

using Script = SimUnits::TestScript;

// The autosampler set on the line, with the order of the operations the dialog asks for.
struct OrderedPimbra : CCmdPimbra
{
    QStringList &order;
    std::function<void(int)> onAddSample;
    OrderedPimbra(const BusOptions &options, QStringList &log) : CCmdPimbra(options), order(log) {}
    void Mix(int p) override
    {
        order << QString("Mix %1").arg(p);
        CCmdPimbra::Mix(p);
    }
    void AddSample(int p) override
    {
        order << QString("AddSample %1").arg(p);
        CCmdPimbra::AddSample(p);
        if (onAddSample)
            onAddSample(p);
    }
    void StartTest(SampleCode code, int p) override
    {
        order << QString("StartTest %1").arg(p);
        CCmdPimbra::StartTest(code, p);
    }
    void Clean(int p, bool capillary, bool async) override
    {
        order << QString("Clean %1").arg(p);
        CCmdPimbra::Clean(p, capillary, async);
    }
};

} // namespace

class VerifyRun : public LineFixture
{
protected:
    VerifyRun() : LineFixture("ABC") {}
    void SetUp() override
    {
        LineFixture::SetUp();
        units.setTestScript(Script::cassonSample(2.0, 1.0, {200, 150, 120, 100, 80, 60, 45, 30, 20, 10}));
        makeDoc("Bexan", false);
        auto owned = std::make_unique<OrderedPimbra>(options, order);
        owned->Connect();
        pimbra = owned.get();
        doc->SetCommand(std::move(owned));
        doc->AddView(&hints);
        CPumpParams &p = pimbra->PumpUnit()->PumpParams();
        p.aspirateUlPerStep = p.dispenseUlPerStep = p.samplingUlPerStep = 0.5f;
        p.mixCount = 1;
        p.wholeBloodCleanRounds = 1;
        pimbra->MotorUnit()->MotorParams().plasmaUseSensor = 0;
        units.clearJournal();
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

    QStringList order;
    OrderedPimbra *pimbra = nullptr;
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
    // While the first sample goes into the cell, the application is told to close.
    pimbra->onAddSample = [](int) { QTimer::singleShot(0, [] { QCoreApplication::exit(0); }); };
    dlg->OnRun();
    EXPECT_TRUE(dlg->m_runs.empty());
    EXPECT_EQ(dlg->List()->topLevelItemCount(), 0);
    EXPECT_EQ(doc->holes[0].nState, 0);
    EXPECT_EQ(doc->holes[1].nState, 0);
    EXPECT_FALSE(dlg->IsRunning());
    // The application goes on closing: the dialog, then the command object.
    dlg.reset();
    doc->SetCommand(nullptr);
    // The event loops of the next tests run again.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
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
class VerifySingle : public PageFixture
{
};

TEST_F(VerifySingle, OnePressOneRun)
{
    makeDoc("Avrel", false);
    auto owned = std::make_unique<CCmdOstrel>(options, factory());
    owned->Connect();
    owned->PumpUnit()->PumpParams().wholeBloodCleanRounds = 1;
    doc->SetCommand(std::move(owned));
    sim.setTestScript(Script::cassonSample(2.0, 1.0, {200, 150, 120, 100, 80, 60, 45, 30, 20, 10}));
    sim.clearJournal();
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
