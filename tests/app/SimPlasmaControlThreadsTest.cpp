// "/Sim" reaches the plasma control run through its command (32923) on a model with both
// measuring places, and the run goes through the simulated analyser inside the dialog.
#include "AppFixture.h"

#include "app/FrameCommands.h"
#include "document/CHemraDoc.h"
#include "document/DocumentCommands.h"
#include "model/AppSettings.h"
#include "pages/CPlasmVerifyDlg.h"
#include "platform/Clock.h"
#include "support/RenderingPath.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

// The fixture gives each test its own workstation on a virtual clock starting at 0; the prompt
// setting is written before the test starts the app, and the app exits before the base fixture is
// torn down.
class SimPlasmaControl : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, 0);
    }
    void TearDown() override
    {
        app.ExitInstance();
        AppFixture::TearDown();
    }

    // Members are built in this order and destroyed in reverse, so the clock override is in place
    // before app exists and outlasts it.
    VirtualClock clock{0};
    ClockOverride useClock{clock};
    TestApp app;
};

} // namespace

TEST_F(SimPlasmaControl, CommandOpensTheDialogAndRunsAPosition)
{
    // The document's own new-document step: it connects.
    app.onNewDocument = [this] { return app.BaseNewDocument(); };
    ASSERT_TRUE(app.InitInstance({"/Sim", "/Type", "BexanPlus"}));
    CMainFrame &frame = *app.MainFrame();
    CHemraDoc &doc = *app.Document();
    ASSERT_NE(doc.pCmd, nullptr);
    ASSERT_NE(doc.pCalibration, nullptr);
    int listed = -1;
    bool plateShown = false;
    // Any other dialog is rejected, which leaves listed at -1 and plateShown false, so the checks
    // below fail.
    app.onDialog = [&](QDialog &dialog) {
        auto *plasma = dynamic_cast<CPlasmVerifyDlg *>(&dialog);
        if (!plasma)
            return int(QDialog::Rejected);
        // A widget inside a hidden dialog never counts as visible, so the dialog is shown before
        // the box is asked.
        plasma->show();
        plateShown = plasma->UsePlateBox()->isVisible();
        plasma->UsePlateBox()->setChecked(true);
        // First and last are both 2, a range of one position, hence the single list row expected
        // below.
        plasma->Edit(CPlasmVerifyDlg::IDC_FIRST)->setText("2");
        plasma->Edit(CPlasmVerifyDlg::IDC_LAST)->setText("2");
        plasma->OnRun();
        listed = plasma->List()->topLevelItemCount();
        plasma->grab().save(RenderingPath("plasma-control-sim.png"));
        plasma->reject();
        return plasma->result();
    };
    prompter().clear();   // the start's notice of a fresh folder without calibration
    // Triggering a disabled action does nothing, so the enabled state is refreshed and asserted
    // first.
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.Action(ID_PLASMA_VERIFY)->isEnabled());
    frame.Action(ID_PLASMA_VERIFY)->trigger();
    EXPECT_EQ(app.dialogs, QStringList{"牛顿质控"});
    EXPECT_TRUE(plateShown);
    EXPECT_EQ(listed, 1);
    // Position 2 is index 1 here; the control run must leave that hole's state at 0.
    EXPECT_EQ(doc.holes[1].nState, 0);
    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join(",").toStdString();
}
