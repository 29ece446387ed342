// "/Sim" on a capillary autosampler reaches "毛细管标定" through its command (32914): the
// dialog opens on the document's command object and measures both standards on the
// simulated analyser.
#include "AppFixture.h"

#include "app/FrameCommands.h"
#include "document/CHemraDoc.h"
#include "model/AppSettings.h"
#include "pages/CCalibrateCapillaryDlg.h"
#include "platform/Clock.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

class CapillarySim : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Written before InitInstance, so that the start does not stop at the login prompt.
        settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, 0);
    }
    void TearDown() override
    {
        // The application ends before the fixture is torn down. The members are destroyed later
        // still, so the virtual clock is in place during ExitInstance.
        app.ExitInstance();
        AppFixture::TearDown();
    }

    VirtualClock clock{0};
    // Must follow clock, which it installs, and precede app, so that app is destroyed while the
    // override still holds.
    ClockOverride useClock{clock};
    TestApp app;
};

} // namespace

TEST_F(CapillarySim, CommandOpensTheDialogThatMeasures)
{
    // The document's own new-document step: it connects.
    app.onNewDocument = [this] { return app.BaseNewDocument(); };
    ASSERT_TRUE(app.InitInstance({"/Sim", "/Type", "BexanPlus"}));
    CMainFrame &frame = *app.MainFrame();
    CHemraDoc &doc = *app.Document();
    ASSERT_NE(doc.pCmd, nullptr);
    // Stays -1 when the calibration dialog does not open, which fails the last check.
    int rows = -1;
    app.onDialog = [&](QDialog &dialog) {
        auto *dlg = dynamic_cast<CCalibrateCapillaryDlg *>(&dialog);
        if (!dlg)
            return int(QDialog::Rejected);
        dlg->show();
        EXPECT_EQ(dlg->Edit(CCalibrateCapillaryDlg::IDC_HOLE2)->text(), "45");
        dlg->Edit(CCalibrateCapillaryDlg::IDC_TIMES)->setText("1");
        dlg->OnStart();
        // Read as soon as OnStart returns: the test relies on the rows being in the list by then,
        // at least one for each of the two standards.
        rows = dlg->List()->topLevelItemCount();
        dlg->reject();
        return dlg->result();
    };
    // Refreshes the enabled state first, because trigger() on a disabled QAction does nothing.
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.Action(ID_CALIBRATE_CAPILLARY)->isEnabled());
    frame.Action(ID_CALIBRATE_CAPILLARY)->trigger();
    EXPECT_EQ(app.dialogs, QStringList{"毛细管标定"});
    EXPECT_GE(rows, 2);
}
