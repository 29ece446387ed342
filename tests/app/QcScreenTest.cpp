// The quality-control screen and the whole-blood control run as the workstation reaches
// them: "质控" (32900) puts the pane and the chart up, the pages open CVerifyDlg with the
// document's command object and calibration and the operator's level.
#include "AppFixture.h"

#include "analyser/CCmd.h"
#include "calibration/CCaliTesmar.h"
#include "app/CDockingViewBar.h"
#include "app/FrameCommands.h"
#include "document/CHemraDoc.h"
#include "model/AppSettings.h"
#include "model/CUser.h"
#include "pages/CPageDialogs.h"
#include "pages/CQCFormView.h"
#include "pages/CQCView.h"
#include "pages/CVerifyDlg.h"
#include "support/RenderingPath.h"
#include "support/ScreenSize.h"
#include "widgets/ViewFactory.h"

#include <QAction>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QListWidget>
#include <QPushButton>

namespace {

// A command object that takes no part: the dialog is only opened here.
struct IdleCmd : CCmd
{
    IdleCmd() : CCmd(true) {}
    void Connect(int) override {}
    void Mix(int) override {}
    void AddSample(int) override {}
    void CleanNeedle(int) override {}
    void Clean(int, bool, bool) override {}
    bool RunTest(CPointArray *, quint32, CSendTest *, QString *) override { return false; }
    bool WriteParamsToInstrument() override { return true; }
    bool LoadParamsFromInstrument() override { return true; }
};

class QcScreen : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, 0);
        ASSERT_TRUE(app.InitInstance({"/Type", "Bexan", "/Sim"}));
    }
    TestApp app;
};

} // namespace

TEST_F(QcScreen, PaneAndChartThroughTheirCommand)
{
    CMainFrame &frame = *app.MainFrame();
    frame.Action(ID_VIEW_QC)->trigger();
    auto *chart = dynamic_cast<CQCView *>(frame.centralWidget());
    ASSERT_NE(chart, nullptr);
    auto *pane = dynamic_cast<CQCFormView *>(frame.Pane(ID_VIEW_QC)->pView.data());
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(frame.Pane(ID_VIEW_QC)->isHidden());
    EXPECT_EQ(pane->ItemList()->count(), 4);
    // No batch yet: nothing selected, nothing to print.
    EXPECT_EQ(app.Document()->pQCSelection, nullptr);
    frame.UpdateCommandUI();
    EXPECT_FALSE(frame.Action(ID_FILE_PRINT)->isEnabled());
}

TEST_F(QcScreen, ControlRunOpensWithTheOperatorsLevel)
{
    CHemraDoc &doc = *app.Document();
    // The test application skips the document's start: it gets its parts here.
    if (!doc.pCmd)
        doc.SetCommand(std::make_unique<IdleCmd>());
    if (!doc.pCalibration)
        doc.pCalibration = std::make_unique<CCaliTesmar>();
    CPageDialogs pages;
    bool correctionShown = true;
    app.onDialog = [&](QDialog &dialog) {
        auto &verify = dynamic_cast<CVerifyDlg &>(dialog);
        verify.show();
        correctionShown = !verify.Button(CVerifyDlg::IDC_CORRECT)->isHidden();
        EXPECT_EQ(verify.m_pCmd, doc.pCmd.get());
        EXPECT_EQ(verify.m_pCali, doc.pCalibration.get());
        verify.reject();
        return int(QDialog::Rejected);
    };
    pages.RunWholeBloodControl();
    EXPECT_EQ(app.dialogs, QStringList{"非牛顿质控"});
    EXPECT_FALSE(correctionShown);   // the guest

    CUser system(QStringLiteral("qc"), QStringLiteral("pw"), 1000);
    app.SetCurrentUser(&system);
    pages.RunWholeBloodControl();
    EXPECT_TRUE(correctionShown);
    app.SetCurrentUser(nullptr);
}

// On a 1400x900 screen the maximised main window keeps its size and place while the QC
// pane is docked, and after it is gone again: the pane scrolls inside its dock.
TEST_F(QcScreen, PaneScrollsInsideItsDock)
{
    if (!RunOnScreen(QSize(1400, 900)))
        return;
    CMainFrame &frame = *app.MainFrame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QCoreApplication::processEvents();
    const QRect screen = frame.screen()->availableGeometry();
    const QRect before = frame.frameGeometry();
    ASSERT_TRUE(screen.contains(before)) << before.height();

    frame.Action(ID_VIEW_QC)->trigger();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    auto *pane = dynamic_cast<CQCFormView *>(frame.Pane(ID_VIEW_QC)->pView.data());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->isVisible());
    EXPECT_EQ(frame.frameGeometry(), before);
    EXPECT_TRUE(frame.isMaximized());
    // The dock can be as short as a few lines: what does not fit scrolls, however tall
    // the controls would be in another font.
    auto *scroll = pane->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_LT(frame.Pane(ID_VIEW_QC)->minimumSizeHint().height(), 300);
    EXPECT_GT(scroll->widget()->minimumSizeHint().height(), 300);
    EXPECT_TRUE(SaveRendering(frame, QStringLiteral("qc-pane-docked")));

    frame.Action(ID_VIEW_ENTRY)->trigger();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(frame.Pane(ID_VIEW_QC)->isHidden());
    EXPECT_EQ(frame.frameGeometry(), before);
}
