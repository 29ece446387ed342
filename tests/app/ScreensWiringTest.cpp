#include "AppFixture.h"

#include "app/CDockingViewBar.h"
#include "app/FrameCommands.h"
#include "document/CHemraDoc.h"
#include "document/IGroupInputDlg.h"
#include "document/IScreenServices.h"
#include "model/AppSettings.h"
#include "screens/CItemListView.h"
#include "screens/CLiquidAlarmDlg.h"
#include "screens/CPaneView.h"
#include "screens/CTestContainView.h"
#include "screens/CTestGridView.h"
#include "screens/CTestLeftView.h"
#include "screens/IScreenHost.h"
#include "support/RenderingPath.h"
#include "widgets/ViewFactory.h"

#include <QCoreApplication>
#include <QToolBar>

namespace {

// The real document with its alarm sound recorded (its sound thread comes later).
class ScreensWiring : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, 0);
    }
    CMainFrame &start(const char *model)
    {
        [&] { ASSERT_TRUE(app.InitInstance({"/Sim", "/Type", model})); }();
        return *app.MainFrame();
    }
    TestApp app;
};

} // namespace

TEST_F(ScreensWiring, AutosamplerModelsShowTheTableLayoutAndTheQueueTree)
{
    CMainFrame &frame = start("Bexani");
    EXPECT_NE(qobject_cast<CTestGridView *>(frame.centralWidget()), nullptr);
    EXPECT_NE(qobject_cast<CItemListView *>(frame.Pane(ID_VIEW_TASKS)->pView.data()), nullptr);
    EXPECT_NE(frame.Pane(ID_VIEW_TASKS)->pViewBar.data(), nullptr);   // its tool bar on top
    ASSERT_NE(app.Document(), nullptr);
    EXPECT_NE(app.Document()->pScreens, nullptr);
    EXPECT_EQ(ScreenHost::Get()->MainWindow(), &frame);

    frame.Action(ID_VIEW_GRAPHIC)->trigger();
    auto *graphic = qobject_cast<CTestContainView *>(frame.centralWidget());
    ASSERT_NE(graphic, nullptr);
    EXPECT_NE(graphic->Left()->Child(), nullptr);   // the tray picture below the chart
    frame.Action(ID_VIEW_GRID)->trigger();
    EXPECT_NE(qobject_cast<CTestGridView *>(frame.centralWidget()), nullptr);

    frame.resize(1280, 900);
    frame.show();
    QCoreApplication::processEvents();
    frame.grab().save(RenderingPath("frame-test-screen-table.png"));
}

TEST_F(ScreensWiring, SinglePositionModelsShowTheChartWithTheOperationPane)
{
    CMainFrame &frame = start("AvrelPlus");
    auto *graphic = qobject_cast<CTestContainView *>(frame.centralWidget());
    ASSERT_NE(graphic, nullptr);
    auto *pane = qobject_cast<CPaneView *>(graphic->Left()->Child());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(app.Document()->pPane, pane);
    frame.resize(1280, 900);
    frame.show();
    QCoreApplication::processEvents();
    frame.grab().save(RenderingPath("frame-test-screen-graphic.png"));
}

TEST_F(ScreensWiring, TheLiquidAlarmComesThroughTheDocumentsServicesAndIsAcknowledged)
{
    start("Bexani");
    CHemraDoc *doc = app.Document();
    ASSERT_NE(doc, nullptr);
    doc->nLiquid = 0b011;
    doc->pScreens->ShowLiquidAlarm();
    QPointer<CLiquidAlarmDlg> alert = CLiquidAlarmDlg::Current();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->parentWidget(), app.MainFrame());
    alert->close();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(alert);
    EXPECT_EQ(CLiquidAlarmDlg::Current(), nullptr);

    auto dlg = doc->pScreens->NewGroupInputDlg();
    ASSERT_NE(dlg, nullptr);
    dlg->nFirstHole = 3;
    EXPECT_EQ(dlg->DoModal(), IDCANCEL);   // through the application's modal runner
    EXPECT_TRUE(app.dialogs.contains("批量输入"));
}
