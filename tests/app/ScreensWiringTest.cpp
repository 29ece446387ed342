/*
 * Starts the application with a simulated instrument model and checks that frame, screens,
 * document and command object are joined up as that model needs. The model decides whether the
 * centre shows a table or a chart, and whether a tray picture or an operation pane lies below the
 * chart. Menu actions go from the frame to the pane or the batch dialog and end as calls on the
 * command object or as entries in the document's queue. The enabled state of an action is
 * refreshed with UpdateCommandUI before it is checked or triggered.
 */
#include "AppFixture.h"

#include "app/CDockingViewBar.h"
#include "app/FrameCommands.h"
#include "brontil/ChartPaint.h"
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
#include "screens/CFlatView.h"
#include "screens/CGroupInputDlg.h"
#include "screens/IScreenHost.h"
#include "screens/RecordViewHelpers.h"
#include "support/RenderingPath.h"
#include "support/ScreenSize.h"
#include "widgets/ViewFactory.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

namespace {

// A command object that records what the screens and the document ask of it.
struct ScreenCmd : CCmd
{
    // Each recorded call is one line of text, the name followed by its arguments, which the tests
    // look up literally.
    QStringList calls;
    ScreenCmd() : CCmd(false) {}
    void Connect(int) override {}
    void Mix(int) override {}
    void AddSample(int) override {}
    void CleanNeedle(int) override {}
    void Clean(int p, bool capillary, bool) override { calls << QString("Clean %1 %2").arg(p).arg(int(capillary)); }
    // The code is written in hexadecimal without a prefix: 0x10001 at position 0 becomes
    // "StartTest 10001 0".
    void StartTest(quint32 code, int p) override { calls << QString("StartTest %1 %2").arg(code, 0, 16).arg(p); }
    bool RunTest(CPointArray *, quint32, CSendTest *, QString *) override { return true; }
    void Enqueue(int p) override { calls << QString("Enqueue %1").arg(p); }
    bool WriteParamsToInstrument() override { return true; }
    bool LoadParamsFromInstrument() override { return true; }
};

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
        // ASSERT_TRUE contains a bare return, which does not compile in a function returning a
        // reference, so it is wrapped in a lambda without a result.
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
    frame.Pane(ID_VIEW_TASKS)->show();   // the pane makes its view when first shown
    EXPECT_NE(qobject_cast<CItemListView *>(frame.Pane(ID_VIEW_TASKS)->pView.data()), nullptr);
    EXPECT_NE(frame.Pane(ID_VIEW_TASKS)->pViewBar.data(), nullptr);   // its tool bar on top
    ASSERT_NE(app.Document(), nullptr);
    EXPECT_NE(app.Document()->pScreens, nullptr);
    EXPECT_EQ(ScreenHost::Get()->MainWindow(), &frame);

    frame.Action(ID_VIEW_GRAPHIC)->trigger();
    auto *graphic = qobject_cast<CTestContainView *>(frame.centralWidget());
    ASSERT_NE(graphic, nullptr);
    EXPECT_NE(graphic->Left()->Child(), nullptr);   // the tray picture below the chart
    // Changing the screen replaces the central widget, so it is fetched again after the action and
    // the earlier pointer is not reused.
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

// On a 1400 x 900 screen the graphic test screen of an autosampler shows the live chart
// with its title, the plot and its top label and, below it, the whole tray picture:
// scaled down where the height is short.
TEST_F(ScreensWiring, GraphicTestScreenOfAnAutosamplerShowsChartAndTrayWhole)
{
    if (!RunOnScreen(QSize(1400, 900)))
        return;
    for (const char *model : {"Bexani", "Delmo"}) {
        // Each model gets its own application object, destroyed at the end of the pass, so the
        // second model starts without the first one's frame and document.
        TestApp one;
        ASSERT_TRUE(one.InitInstance({"/Sim", "/Type", model}));
        CMainFrame &frame = *one.MainFrame();
        frame.showMaximized();
        // The geometry below depends on the maximised size, so the window has to be on the screen
        // before the view is changed and measured.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        frame.Action(ID_VIEW_GRAPHIC)->trigger();
        QCoreApplication::processEvents();
        auto *graphic = qobject_cast<CTestContainView *>(frame.centralWidget());
        ASSERT_NE(graphic, nullptr) << model;
        CTestLeftView &left = *graphic->Left();
        auto *tray = qobject_cast<CFlatView *>(left.Child());
        ASSERT_NE(tray, nullptr) << model;
        const CTestLeftView::Layout &l = left.CurrentLayout();
        // The tray inside the view, below the chart, its picture whole within it.
        EXPECT_TRUE(left.rect().contains(tray->geometry())) << model << " " << tray->geometry().y();
        EXPECT_GE(tray->geometry().top(), l.chartHeight) << model;
        // The drawn size is the full picture times the scale: 800 x 400 at 0.5 is 400 x 200, which
        // has to fit the viewport in both directions, or part of the tray would need scrolling.
        const QSize drawn = (QSizeF(tray->FullSize()) * tray->Scale()).toSize();
        EXPECT_LE(drawn.height(), tray->viewport()->height()) << model;
        EXPECT_LE(drawn.width(), tray->viewport()->width()) << model;
        // The chart keeps a plot and the axis labels and read-out below it.
        EXPECT_GE(l.plotBottom - l.plotTop, CTestLeftView::kMinPlotHeight) << model;
        // A plot ending at 300 needs a chart at least 380 high.
        EXPECT_LE(l.plotBottom + 80, l.chartHeight) << model;
        EXPECT_GE(l.plotTop, 0) << model;
        // The title stands above the plot, and the top label "50", centred on the plot's top
        // line, inside the view.
        const QRect title = left.TitleRect();
        ASSERT_FALSE(title.isEmpty()) << model << " plot top " << l.plotTop;
        EXPECT_LT(title.bottom(), int(l.plotTop)) << model;
        // Half of the label's height lies above the line it is centred on: with a font 16 high,
        // the plot may not begin above 8.
        EXPECT_GE(l.plotTop - QFontMetricsF(ChartPaint::ChartFont(), &left).height() / 2, 0.0) << model;
        const QImage picture = left.grab().toImage();
        // Counts the pixels in the title's exact dark blue, with the alpha byte masked off.
        // Blended edge pixels do not match, so the limit asks for a modest number and not for a
        // full text shape.
        int titleInk = 0;
        for (int y = title.top(); y <= title.bottom(); ++y)
            for (int x = title.left(); x <= title.right(); ++x)
                titleInk += (picture.pixel(x, y) & 0xFFFFFF) == 0x000080;
        EXPECT_GT(titleInk, 20) << model;
        frame.grab().save(RenderingPath(QStringLiteral("frame-test-screen-graphic-%1-1400x900.png").arg(model)));
    }
}

// A text cut at its column's size is told in the main window's status bar.
TEST_F(ScreensWiring, ACutTextIsToldInTheStatusBar)
{
    CMainFrame &frame = start("Bexani");
    QLineEdit line(&frame);
    RecordViews::LimitInput(&line, 5);
    line.insert(QStringLiteral("1234567"));
    EXPECT_EQ(line.text(), "12345");
    EXPECT_EQ(frame.statusBar()->currentMessage(), "输入的文字超过了5个字符, 超出的部分已被截去。");
}

TEST_F(ScreensWiring, TheLiquidAlarmComesThroughTheDocumentsServicesAndIsAcknowledged)
{
    start("Bexani");
    CHemraDoc *doc = app.Document();
    ASSERT_NE(doc, nullptr);
    doc->nLiquid = 0b011;
    doc->pScreens->ShowLiquidAlarm();
    // A QPointer turns null when its object is destroyed, which lets the test tell a deleted alarm
    // from one that is merely hidden.
    QPointer<CLiquidAlarmDlg> alert = CLiquidAlarmDlg::Current();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->parentWidget(), app.MainFrame());
    alert->close();
    // The alarm is deleted some time after close(). processEvents alone does not promise to
    // deliver deferred deletes, so they are sent explicitly in each turn.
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

TEST_F(ScreensWiring, FunctionKeysRunTheOperationPaneOnSinglePositionModels)
{
    CMainFrame &frame = start("AvrelPlus");
    CHemraDoc &doc = *app.Document();
    // The reference is taken before ownership moves to the document, so the recorded calls stay
    // readable. It is valid until pCmd is reset at the end of the test, and is not used after
    // that.
    auto owned = std::make_unique<ScreenCmd>();
    ScreenCmd &cmd = *owned;
    doc.pCmd = std::move(owned);
    auto *pane = dynamic_cast<CPaneView *>(doc.pPane);
    ASSERT_NE(pane, nullptr);

    frame.UpdateCommandUI();
    // Triggering a disabled action does nothing, so this is asserted first: otherwise the failure
    // would only show later as a missing call.
    ASSERT_TRUE(frame.Action(ID_CAPILLARY_PLASMA_TEST)->isEnabled());
    EXPECT_EQ(frame.Action(ID_CAPILLARY_PLASMA_TEST)->shortcut(), QKeySequence(Qt::Key_F8));
    frame.Action(ID_CAPILLARY_PLASMA_TEST)->trigger();
    EXPECT_EQ(doc.nMode, 5);
    EXPECT_TRUE(cmd.calls.contains("StartTest 10001 0"));
    EXPECT_FALSE(pane->IsPaneEnabled());
    frame.UpdateCommandUI();
    EXPECT_FALSE(frame.Action(ID_CLEAN_CELL)->isEnabled());   // the pane is busy

    // The position state hint for index 0 releases the pane that the started test had made busy;
    // without it the next command would stay disabled.
    doc.UpdateAllViews(nullptr, CHemraDoc::HINT_POSITION_STATE, IDocumentView::IndexPayload(0));
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.Action(ID_CLEAN_CAPILLARY)->isEnabled());
    frame.Action(ID_CLEAN_CAPILLARY)->trigger();
    EXPECT_EQ(doc.nMode, 6);
    EXPECT_TRUE(cmd.calls.contains("Clean -1 1"));

    // Without a command object the commands are off.
    doc.UpdateAllViews(nullptr, CHemraDoc::HINT_POSITION_STATE, IDocumentView::IndexPayload(0));
    // The pane is released and the mode set back first, so that the missing command object is what
    // remains to turn the command off.
    doc.nMode = 0;
    doc.pCmd.reset();
    frame.UpdateCommandUI();
    EXPECT_FALSE(frame.Action(ID_WHOLE_BLOOD_TEST)->isEnabled());
}

TEST_F(ScreensWiring, TestCommandsOpenTheBatchEntryOnAutosamplerModels)
{
    CMainFrame &frame = start("Bexani");
    CHemraDoc &doc = *app.Document();
    doc.pCmd = std::make_unique<ScreenCmd>();
    doc.bInitDone = true;
    // The next number is kept per sample kind: index 1 matches the kind 1 that the dialog reports
    // below.
    doc.nNextSerial[1] = 40;
    int first = 0, last = 0, kind = -1, serial = 0;
    app.onDialog = [&](QDialog &dialog) {
        return acceptAs<CGroupInputDlg>(dialog, [&](CGroupInputDlg &entry) {
            // The values the dialog opened with are copied out before the two fields are
            // overwritten, so both the defaults and the effect of the new input can be checked.
            first = entry.nFirstHole;
            last = entry.nLastHole;
            kind = entry.nKind;
            serial = entry.nFirstSerial;
            entry.Edit(CGroupInputDlg::IDC_FIRST_HOLE)->setText("4");
            entry.Edit(CGroupInputDlg::IDC_LAST_HOLE)->setText("2");
        });
    };
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.Action(ID_PLASMA_TEST)->isEnabled());
    frame.Action(ID_PLASMA_TEST)->trigger();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 45);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(serial, 40);
    // From 4 down to 2, numbers counting up.
    ASSERT_EQ(doc.queue.GetSize(), 3);
    // The dialog counts positions from 1, the document from 0. Entering 4 to 2 therefore queues
    // indexes 3, 2 and 1, which get the numbers 40, 41 and 42 in that order.
    EXPECT_EQ(int(doc.queue[0]), 3);
    EXPECT_EQ(doc.holes[3].nSerial, 40);
    EXPECT_EQ(doc.holes[1].nSerial, 42);
    EXPECT_EQ(SampleKind(doc.holes[2].nCode), 1);
}
