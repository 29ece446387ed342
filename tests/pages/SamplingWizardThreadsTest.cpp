// The wizard as the command layer opens it (CCmdPimbra::AdjustSamplingWizard, installed at
// start-up), with the real test transfer on the simulated analyser: the plasma run takes
// its volume from the wizard's copy, not from the unit's block.
#include "document/CmdFixture.h"

#include "ServiceFixture.h"

#include "analyser/CCmdPimbra.h"
#include "analyser/ServiceDialogs.h"
#include "pages/AdjustStepDialog.h"
#include "pages/ServiceDialogsInstall.h"

class SamplingWizardLine : public CmdFixture
{
protected:
    ServicePageHost pages;

    SamplingWizardLine()
    {
        PageHost::Set(&pages);
        InstallServiceDialogs();
    }
    ~SamplingWizardLine() override
    {
        ServiceDialogs::SetSheetRunner({});
        ServiceDialogs::SetWizardRunner({});
        PageHost::Set(nullptr);
    }
};

TEST_F(SamplingWizardLine, PlasmaRunUsesTheCopies)
{
    TestDoc &d = makeDoc("Bexan", false);
    auto &cmd = attach<CCmdPimbra>(d, options, factory());
    cmd.Connect();
    cmd.bNeedleRinseDue = false;
    cmd.bAirCushionHeld = true;
    CPumpParams &p = cmd.PumpUnit()->PumpParams();
    p.aspirateUlPerStep = p.dispenseUlPerStep = p.samplingUlPerStep = 0.5f;
    p.sampleVolume = 800;   // what the wizard's copy takes
    d.holes[0].nState = 3;
    sim.clearJournal();

    const auto press = [](int id, std::function<void(QDialog &)> before = {}) {
        return [id, before](QDialog &dlg) {
            if (before)
                before(dlg);
            static_cast<AdjustStepDialog &>(dlg).Press(id);
            return dlg.result();
        };
    };
    int zBefore = 0;
    pages.answers = {
        press(1129),   // step 1: "下一步" with nothing chosen
        press(1129, [&](QDialog &) {
            // The unit's block changes; the run still reads the copy.
            p.sampleVolume = 500;
            zBefore = int(sim.requests('C', 'L').size());
        }),
        press(2),      // step 3: cancelled
    };
    cmd.AdjustSamplingWizard();

    EXPECT_EQ(pages.shown, (QStringList{"IDD_221", "IDD_222", "IDD_223"}));
    const QList<SimRequest> moves = sim.requests('C', 'L');
    ASSERT_GE(moves.size(), zBefore + 2);
    // (800 + 200) / 0.5 = 2000 steps aspirated, 800 / 0.5 = 1600 dispensed.
    const auto z = [&](int i) { return qint32(moves[i].data.mid(18, 8).toUInt(nullptr, 16)); };
    EXPECT_EQ(z(zBefore) - (zBefore > 0 ? z(zBefore - 1) : 0), 2000);
    EXPECT_EQ(z(zBefore) - z(zBefore + 1), 1600);
    EXPECT_EQ(d.holes[0].nState, 0);
    EXPECT_EQ(d.holes[0].nCode, SampleCode(1));
    settle();
    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join('|').toStdString();
    cmd.Shutdown();
}
