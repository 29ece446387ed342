#include "AppFixture.h"
#include "FakeDocument.h"

#include "app/CAboutDlg.h"
#include "app/CDockingViewBar.h"
#include "app/CSplashWnd.h"
#include "app/CToolBarCustomizeDlg.h"
#include "model/AppSettings.h"
#include "platform/CMailbox.h"
#include "platformgui/LockKeys.h"
#include "support/RenderingPath.h"
#include "widgets/ViewFactory.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// A view that may replace itself from inside one of its own commands.
class FakeView : public QWidget, public ICommandTarget
{
public:
    explicit FakeView(QWidget *parent) : QWidget(parent) {}
    // While this is empty, OnCommand declines ID_DRAIN although OnUpdateCommand still enables it.
    std::function<void()> onCommand;
    bool OnCommand(int id) override
    {
        if (id != ID_DRAIN || !onCommand)
            return false;
        onCommand();
        // Still running inside the replaced view: it must be alive.
        touched = objectName() + QStringLiteral(" ran");
        return true;
    }
    bool OnUpdateCommand(int id, CommandState &state) override
    {
        if (id != ID_DRAIN)
            return false;
        state.enabled = true;
        return true;
    }
    // Written only after onCommand has returned, so a value here shows that the object's members
    // could still be used. With the object name "first" it becomes "first ran".
    QString touched;
};

// SetUp and TearDown both walk this list, which keeps registering and unregistering in step. A
// name that is not registered makes CreateView return null, as CNoSuchView does below.
const char *const kViews[] = {"CTestGridView", "CTestContainView", "CStringGridView", "CQCView",
                              "CItemListView", "CQueryContainerView", "CQCFormView"};

class MainFrame : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, 0);
        // Each name yields the same C++ type, so the tests tell views apart with
        // ViewFactory::ClassOf and not with a cast.
        for (const char *name : kViews)
            ViewFactory::Register(name, [](QWidget *parent) { return new FakeView(parent); });
        app.document = &doc;
    }
    void TearDown() override
    {
        // The views go before the base class tears down, the reverse of the order in SetUp.
        for (const char *name : kViews)
            ViewFactory::Unregister(name);
        AppFixture::TearDown();
    }
    // Starts the fixture's application for one model. ASSERT_TRUE contains a plain return, which a
    // function returning a reference cannot have, so it sits in a lambda and leaves only that
    // lambda. The frame belongs to app.
    CMainFrame &start(const char *model)
    {
        [&] { ASSERT_TRUE(app.InitInstance({"/Type", model})); }();
        return *app.MainFrame();
    }
    // Gives the bar's captions from first to last, so that comparing two lists also compares the
    // order. Separators and combo boxes add nothing, and neither does the last action.
    static QStringList toolTexts(CMainFrame &frame)
    {
        QStringList texts;
        for (QAction *a : frame.ToolBar()->actions()) {
            if (a == frame.ToolBar()->actions().last())
                continue;   // the customise button
            // A button with a drop-down menu is read from the widget itself; an ordinary button
            // falls through to its action's icon text.
            if (auto *button = qobject_cast<QToolButton *>(frame.ToolBar()->widgetForAction(a));
                button && button->menu())
                texts << button->text();
            else if (!a->isSeparator() && !frame.ToolBar()->widgetForAction(a)->inherits("QComboBox"))
                texts << a->iconText();
        }
        return texts;
    }
    // Looks one level deep: an action that sits only in a submenu is not found.
    static bool inMenus(CMainFrame &frame, int id)
    {
        for (QAction *top : frame.menuBar()->actions()) {
            if (top->menu() && top->menu()->actions().contains(frame.Action(id)))
                return true;
        }
        return false;
    }

    // Declared before app because members are destroyed in reverse order: the application goes
    // first, while the document it points to still exists.
    FakeDocument doc;
    TestApp app;
};

} // namespace

TEST_F(MainFrame, ToolBarAndMenusFollowTheModel)
{
    struct Case
    {
        const char *model;
        QStringList buttons;
        // Serves for ID_MANUAL_TEST as well, which is expected in the menus of the same models.
        bool alarmLimitsMenu;
        // Empty when MaintainButton() is null or its menu has no entries. BexanM is such a case
        // although its bar does show 维护.
        QStringList maintainMenu;
    };
    // The part common to the four models, always in front. With it Avrel has 6 captions, BexanM
    // 11, Bexani 12 and DelmoPlus 14.
    const QStringList views{"打印", "测试", "搜索", "录入", "质控", "暂停"};
    const Case cases[] = {
        {"Avrel", views, false, {}},
        {"BexanM", views + QStringList{"报警确认", "清洗毛细管", "维护", "复位", "毛细管标定"}, true, {}},
        {"Bexani", views + QStringList{"报警确认", "清洗针", "清洗池", "排干", "维护", "复位"}, true,
         {"普通维护", "强力维护", "浸泡时间"}},
        {"DelmoPlus",
         views + QStringList{"报警确认", "清洗针", "清洗池", "排干", "清洗毛细管", "维护", "复位", "毛细管标定"},
         true, {"普通维护", "强力维护", "浸泡时间"}},
    };
    for (const Case &c : cases) {
        // A fresh application for each model, gone at the end of the pass. The fixture's own app
        // is not started here; the document is shared.
        TestApp one;
        one.document = &doc;
        ASSERT_TRUE(one.InitInstance({"/Type", c.model}));
        CMainFrame &frame = *one.MainFrame();
        EXPECT_EQ(toolTexts(frame), c.buttons) << c.model;
        EXPECT_EQ(frame.ToolBar()->windowTitle(), "工具栏");
        EXPECT_EQ(inMenus(frame, ID_ALARM_LIMITS), c.alarmLimitsMenu) << c.model;
        EXPECT_EQ(inMenus(frame, ID_MANUAL_TEST), c.alarmLimitsMenu) << c.model;
        // Stays empty without a maintenance button, so the comparison below also covers models
        // that have none.
        QStringList drop;
        if (QToolButton *maintain = frame.MaintainButton()) {
            EXPECT_EQ(maintain->popupMode(), QToolButton::InstantPopup);
            for (QAction *a : maintain->menu()->actions())
                drop << a->text();
        }
        EXPECT_EQ(drop, c.maintainMenu) << c.model;
        // Panes and the date bar start hidden; the status panes are in place.
        for (int pane : {ID_VIEW_TASKS, ID_VIEW_QC})
            EXPECT_TRUE(frame.Pane(pane)->isHidden());
        EXPECT_TRUE(frame.DateBar()->isHidden());
        // The text before any status tick. Once OnStatusTimer has run, a reading appears without
        // the plus sign.
        EXPECT_EQ(frame.Indicator(ID_INDICATOR_TEMPERATURE)->text(), "+37.0");
        EXPECT_EQ(frame.Indicator(ID_INDICATOR_WASTE)->text(), "废液瓶满");
    }
}

// "选项(&O)..." and "调整加样量(&J)..." stand under "设置(&C)", the wizard only on an
// autosampler model; "仪器(&I)" holds neither.
TEST_F(MainFrame, ServiceEntriesStandUnderSettings)
{
    for (const char *model : {"Bexani", "Avrel"}) {
        TestApp one;
        one.document = &doc;
        ASSERT_TRUE(one.InitInstance({"/Type", model}));
        CMainFrame &frame = *one.MainFrame();
        const QList<QAction *> menus = frame.menuBar()->actions();
        // The menus are taken by position, so their titles are asserted before anything is
        // concluded from their contents.
        QMenu *settingsMenu = menus[2]->menu();
        QMenu *analyser = menus[3]->menu();
        ASSERT_EQ(settingsMenu->title(), "设置(&C)");
        ASSERT_EQ(analyser->title(), "仪器(&I)");
        const bool autoSampler = QByteArray(model) == "Bexani";
        EXPECT_TRUE(settingsMenu->actions().contains(frame.Action(ID_OPTIONS))) << model;
        EXPECT_EQ(settingsMenu->actions().contains(frame.Action(ID_ADJUST_VOLUME)), autoSampler) << model;
        EXPECT_EQ(frame.Action(ID_OPTIONS)->text(), "选项(&O)...");
        EXPECT_FALSE(analyser->actions().contains(frame.Action(ID_OPTIONS))) << model;
        EXPECT_FALSE(analyser->actions().contains(frame.Action(ID_ADJUST_VOLUME))) << model;
    }
}

TEST_F(MainFrame, PanesSwitchByTheirCommands)
{
    CMainFrame &frame = start("Bexani");
    EXPECT_TRUE(frame.Pane(ID_VIEW_SEARCH)->isHidden());   // autosampler: no search pane at start
    // A hidden pane makes its view when it is first shown, and keeps it.
    for (int id : {ID_VIEW_TASKS, ID_VIEW_SEARCH, ID_VIEW_QC})
        EXPECT_EQ(frame.Pane(id)->pView, nullptr) << id;

    // The queue pane shows only with Shift; the test screen comes in either case.
    frame.Action(ID_VIEW_TASKS)->trigger();
    EXPECT_TRUE(frame.Pane(ID_VIEW_TASKS)->isHidden());
    // Kept to show that the second press, with Shift, opens the pane without replacing the central
    // view.
    QWidget *screen = frame.centralWidget();
    EXPECT_EQ(ViewFactory::ClassOf(screen), "CTestGridView");
    // Stays set for the rest of the test, so the later commands run with Shift held too.
    app.shiftHeld = true;
    frame.Action(ID_VIEW_TASKS)->trigger();
    EXPECT_FALSE(frame.Pane(ID_VIEW_TASKS)->isHidden());
    // A QPointer turns null if the view is deleted, so the later comparison proves that the same
    // object has survived, not just that the pane has some view.
    QPointer<QWidget> tasks = frame.Pane(ID_VIEW_TASKS)->pView;
    ASSERT_NE(tasks, nullptr);
    EXPECT_EQ(ViewFactory::ClassOf(tasks), "CItemListView");
    EXPECT_EQ(frame.centralWidget(), screen);
    frame.UpdateCommandUI();
    EXPECT_TRUE(frame.Action(ID_VIEW_TASKS)->isChecked());
    // Pressed again while visible: nothing changes.
    frame.Action(ID_VIEW_TASKS)->trigger();
    EXPECT_FALSE(frame.Pane(ID_VIEW_TASKS)->isHidden());

    // Showing one pane hides the other: the queue pane goes as the search pane comes.
    frame.Action(ID_VIEW_SEARCH)->trigger();
    EXPECT_FALSE(frame.Pane(ID_VIEW_SEARCH)->isHidden());
    EXPECT_TRUE(frame.Pane(ID_VIEW_TASKS)->isHidden());
    // The whole list is compared, so this also shows that the queue pane presses above sent no
    // hint.
    EXPECT_EQ(doc.hints, QList<int>{IFrameDocument::HINT_SHOW_QUERY});
    EXPECT_NE(frame.Pane(ID_VIEW_SEARCH)->pView, nullptr);
    // A second press hides this pane, unlike the queue pane, which stays open. Hiding sends no
    // hint, so the count remains 1.
    frame.Action(ID_VIEW_SEARCH)->trigger();
    EXPECT_TRUE(frame.Pane(ID_VIEW_SEARCH)->isHidden());
    EXPECT_EQ(doc.hints.size(), 1);

    frame.Action(ID_VIEW_QC)->trigger();
    EXPECT_FALSE(frame.Pane(ID_VIEW_QC)->isHidden());
    EXPECT_EQ(ViewFactory::ClassOf(frame.centralWidget()), "CQCView");
    EXPECT_EQ(doc.hints.last(), IFrameDocument::HINT_SHOW_QC);

    frame.Action(ID_VIEW_ENTRY)->trigger();
    EXPECT_TRUE(frame.Pane(ID_VIEW_QC)->isHidden());
    EXPECT_EQ(frame.Pane(ID_VIEW_TASKS)->pView, tasks);   // kept while hidden
    EXPECT_FALSE(frame.DateBar()->isHidden());
    frame.UpdateCommandUI();
    EXPECT_TRUE(frame.Action(ID_VIEW_ENTRY)->isChecked());

    frame.Action(ID_VIEW_GRAPHIC)->trigger();
    EXPECT_EQ(ViewFactory::ClassOf(frame.centralWidget()), "CTestContainView");
    // The default of -1 tells a stored 0 from a setting that was never written.
    EXPECT_EQ(settings.GetProfileInt(AppSettings::kSettings, AppSettings::kGridView, -1), 0);
}

TEST_F(MainFrame, SinglePositionModelOnAWideScreenShowsTheSearchPane)
{
    // Set before start() so that the frame is also created with Shift held.
    app.shiftHeld = true;
    CMainFrame &frame = start("Avrel");
    EXPECT_FALSE(frame.Pane(ID_VIEW_SEARCH)->isHidden());
    // Shift or not, the queue pane stays away on a single-position model.
    frame.Action(ID_VIEW_TASKS)->trigger();
    EXPECT_TRUE(frame.Pane(ID_VIEW_TASKS)->isHidden());
    EXPECT_TRUE(frame.Pane(ID_VIEW_SEARCH)->isHidden());
    EXPECT_EQ(ViewFactory::ClassOf(frame.centralWidget()), "CTestContainView");
}

TEST_F(MainFrame, CreateViewFromInsideTheViewItReplaces)
{
    CMainFrame &frame = start("Bexani");
    auto *first = qobject_cast<QWidget *>(frame.CreateView("CTestGridView"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(frame.CreateView("CTestGridView"), first);   // already of that class
    EXPECT_EQ(frame.CreateView("CNoSuchView"), nullptr);
    // Takes whatever view is current after the failed call, so the rest does not depend on the
    // earlier pointer.
    first = frame.CreateView("CTestGridView");
    auto *view = dynamic_cast<FakeView *>(first);
    ASSERT_NE(view, nullptr);
    view->setObjectName("first");
    QPointer<QWidget> old = first;
    // The replacement happens in the middle of the old view's OnCommand: trigger() enters the
    // view, this callback puts CQCView in its place, and control then returns into the old view,
    // which writes touched.
    view->onCommand = [&] { frame.CreateView("CQCView"); };
    frame.UpdateCommandUI();   // the view's rule enables the command
    frame.Action(ID_DRAIN)->trigger();
    ASSERT_FALSE(old.isNull());
    EXPECT_EQ(view->touched, "first ran");
    EXPECT_EQ(ViewFactory::ClassOf(frame.centralWidget()), "CQCView");
    // Carries out pending deleteLater() requests at once. No event loop runs here to do it, so the
    // old view would otherwise stay alive. Together with the check before it, this shows that the
    // view is deleted, but only later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
}

TEST_F(MainFrame, BurnInQueuesEveryPositionAndCancelsFromTheLast)
{
    settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, 0);
    CMainFrame &frame = start("Bexani");
    app.LoginAs("SYSTEM");
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.Action(ID_BURN_IN)->isEnabled());
    frame.Action(ID_BURN_IN)->trigger();
    EXPECT_TRUE(frame.bBurnIn);
    EXPECT_TRUE(frame.IsBurnInTimerActive());

    // While the queue still holds work, a tick adds nothing; a new round starts only when the
    // queue is empty.
    doc.queueEmpty = false;
    frame.OnBurnInTimer();
    EXPECT_TRUE(doc.queued.isEmpty());
    doc.queueEmpty = true;
    frame.OnBurnInTimer();
    ASSERT_EQ(doc.queued.size(), 45);
    // One round runs through positions 0 to 44 in order, each with code 0 and serial -1.
    for (int i = 0; i < 45; ++i) {
        const FakeDocument::Queued &q = doc.queued[i];
        EXPECT_TRUE(q.position == i && q.code == 0 && q.serial == -1 && q.openRecord && q.advance) << i;
    }
    doc.queued.clear();
    // Positions 0, 1 and 2 are accepted and position 3 is refused. The round stops there and does
    // not try the remaining ones, so 3 entries are left.
    doc.refuseFrom = 3;   // the first refusal ends the round
    frame.OnBurnInTimer();
    EXPECT_EQ(doc.queued.size(), 3);

    // The same command switches burn-in off. It cancels all 45 positions, from 44 down to 0,
    // although the last round queued only three.
    frame.Action(ID_BURN_IN)->trigger();
    EXPECT_FALSE(frame.bBurnIn);
    EXPECT_FALSE(frame.IsBurnInTimerActive());
    ASSERT_EQ(doc.cancelled.size(), 45);
    EXPECT_EQ(doc.cancelled.first(), 44);
    EXPECT_EQ(doc.cancelled.last(), 0);

    // Without a connected analyser burn-in cannot start.
    doc.hasCommand = false;
    frame.UpdateCommandUI();
    EXPECT_FALSE(frame.Action(ID_BURN_IN)->isEnabled());
}

TEST_F(MainFrame, StatusPanesShowTemperatureAndLiquids)
{
    CMainFrame &frame = start("Bexani");
    // One decimal with rounding: 36.96 becomes 37.0, where cutting off the digits would give 36.9.
    doc.temperature = 36.96f;
    frame.OnStatusTimer();
    EXPECT_EQ(frame.Indicator(ID_INDICATOR_TEMPERATURE)->text(), "37.0");
    EXPECT_TRUE(frame.Indicator(ID_INDICATOR_TEMPERATURE)->isEnabled());

    // Refreshes first, then reports liquid 1, liquid 2 and waste in that order.
    auto lit = [&] {
        frame.UpdateCommandUI();
        QList<bool> on;
        for (int id : {ID_INDICATOR_LIQUID1, ID_INDICATOR_LIQUID2, ID_INDICATOR_WASTE})
            on << frame.Indicator(id)->isEnabled();
        return on;
    };
    // No reading yet: nothing lit, the clear waste bit included.
    EXPECT_EQ(lit(), (QList<bool>{false, false, false}));
    // The waste pane works the other way round from the liquid panes: it lights while its bit is
    // clear. A reading of 0 therefore gives off, off, on.
    doc.liquid = 0u;
    EXPECT_EQ(lit(), (QList<bool>{false, false, true}));
    // With the three bits set, both liquids light and waste goes dark.
    doc.liquid = 7u;
    EXPECT_EQ(lit(), (QList<bool>{true, true, false}));
    // The reading is still 7, so it is the lost connection alone that darkens the panes,
    // temperature included.
    doc.hasCommand = false;
    EXPECT_EQ(lit(), (QList<bool>{false, false, false}));
    EXPECT_FALSE(frame.Indicator(ID_INDICATOR_TEMPERATURE)->isEnabled());
}

namespace {

// The keyboard the test sets; unreadable while state is empty.
class StandInLockKeys : public LockKeySource
{
public:
    explicit StandInLockKeys(std::optional<LockKeyState> *state) : m_state(state) {}
    std::optional<LockKeyState> Read() override { return *m_state; }

private:
    // Points at the test's own variable, so the test can change the keys after the frame has taken
    // ownership of the source. The variable must exist whenever Read() is called.
    std::optional<LockKeyState> *m_state;
};

} // namespace

// The lock-key panes follow the status bar's order and show their text while the key is on.
TEST_F(MainFrame, LockKeyPanesShowTheKeysThatAreOn)
{
    CMainFrame &frame = start("Bexani");
    const QList<int> lockPanes{ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
    // Reads the texts and not the enabled state, because a lock key that is off is shown as an
    // empty pane.
    const auto shown = [&] {
        frame.UpdateCommandUI();
        QStringList texts;
        for (int id : lockPanes)
            texts << frame.Indicator(id)->text();
        return texts;
    };
    // The permanent panes in order: liquids, waste, temperature, then the lock keys.
    frame.show();
    QList<QLabel *> order;
    for (QLabel *label : frame.statusBar()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (label->isVisible())
            order << label;
    }
    // findChildren does not return labels by their place on screen, so they are sorted by their
    // left edge.
    std::sort(order.begin(), order.end(), [](QLabel *a, QLabel *b) { return a->x() < b->x(); });
    QList<QLabel *> expected;
    for (int id : {ID_INDICATOR_LIQUID1, ID_INDICATOR_LIQUID2, ID_INDICATOR_WASTE, ID_INDICATOR_TEMPERATURE,
                   ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL})
        expected << frame.Indicator(id);
    // Only the right-hand end is compared, as other visible labels may stand further left. With 9
    // labels and 7 expected, the comparison starts at index 2.
    EXPECT_EQ(order.mid(order.size() - expected.size()), expected);

    // Off X11 (here: offscreen) there is no source and the panes stay empty, keeping their width.
    EXPECT_EQ(shown(), (QStringList{"", "", ""}));
    EXPECT_GE(frame.Indicator(ID_INDICATOR_CAPS)->width(),
              frame.Indicator(ID_INDICATOR_CAPS)->fontMetrics().horizontalAdvance("大写"));

    // The fields stand for caps, num and scroll in that order, so this lights the first and the
    // last pane.
    std::optional<LockKeyState> keys = LockKeyState {true, false, true};
    frame.SetLockKeySource(std::make_unique<StandInLockKeys>(&keys));
    EXPECT_EQ(shown(), (QStringList{"大写", "", "滚动"}));
    keys = LockKeyState {false, true, false};
    EXPECT_EQ(shown(), (QStringList{"", "数字", ""}));
    keys.reset();   // unreadable: nothing lit
    EXPECT_EQ(shown(), (QStringList{"", "", ""}));

    keys = LockKeyState {true, true, false};
    doc.temperature = 36.96f;
    doc.liquid = 1u;
    frame.OnStatusTimer();
    frame.UpdateCommandUI();
    frame.resize(1100, 640);
    EXPECT_TRUE(SaveRendering(*frame.statusBar(), "statusbar_lock_keys"));
}

TEST_F(MainFrame, ModelWithoutSensorsLightsNoLiquidPane)
{
    CMainFrame &frame = start("Bexan");
    // A reading is present and the analyser is connected, so the dark panes come from the model
    // and not from missing data.
    doc.liquid = 3u;
    frame.UpdateCommandUI();
    for (int id : {ID_INDICATOR_LIQUID1, ID_INDICATOR_LIQUID2, ID_INDICATOR_WASTE})
        EXPECT_FALSE(frame.Indicator(id)->isEnabled()) << id;
}

TEST_F(MainFrame, WindowMessagesResumeTheQueueAndRefreshCommands)
{
    CMainFrame &frame = start("Bexani");
    const HWND handle = CMailbox::handleOf(&frame);
    // The result of 1 says only that the message was queued. Nothing is handled until
    // sendPostedEvents() below delivers both messages.
    EXPECT_EQ(PostMessage(handle, 0x510, 0, 0), 1);
    doc.hasCommand = false;
    app.LoginAs("SYSTEM");
    // Enabled by hand although the document has no analyser. Only a command refresh can turn it
    // off again, so the final check proves that one took place.
    frame.Action(ID_BURN_IN)->setEnabled(true);
    EXPECT_EQ(PostMessage(handle, 0x363, 1, 0), 1);
    QCoreApplication::sendPostedEvents(&frame);
    EXPECT_EQ(doc.kicks, 1);
    EXPECT_FALSE(frame.Action(ID_BURN_IN)->isEnabled());
}

TEST_F(MainFrame, ClosingAsksTheDocument)
{
    CMainFrame &frame = start("Bexani");
    doc.canClose = false;
    EXPECT_FALSE(frame.close());
    EXPECT_TRUE(frame.isVisible());
    doc.canClose = true;
    EXPECT_TRUE(frame.close());
    // One question for each close(), the refused one included.
    EXPECT_EQ(doc.closeQuestions, 2);
}

TEST_F(MainFrame, AboutBoxShowsNameVersionAndUnits)
{
    CMainFrame &frame = start("Bexani");
    QStringList units;
    QString name;
    // Has to be in place before the action is triggered. It copies the texts out, because the
    // checks run after the dialog call has returned.
    app.onDialog = [&](QDialog &d) {
        auto *about = dynamic_cast<CAboutDlg *>(&d);
        // Another kind of dialog is turned down and leaves name and units empty, so the
        // comparisons below then fail.
        if (!about)
            return int(QDialog::Rejected);
        name = about->NameText();
        for (int i = 0; i < about->UnitList()->count(); ++i)
            units << about->UnitList()->item(i)->text();
        EXPECT_TRUE(about->VersionText().contains("内部版本:"));
        return int(QDialog::Accepted);
    };
    frame.Action(ID_APP_ABOUT)->trigger();
    EXPECT_EQ(app.dialogs.last(), "关于");
    EXPECT_EQ(name, "Varnel自动血流变平台");
    EXPECT_EQ(units, doc.versions);

    doc.hasCommand = false;
    // Never shown: the unit list is settled in the constructor, and it stays empty without an
    // analyser.
    CAboutDlg offline(&doc);
    EXPECT_EQ(offline.UnitList()->count(), 0);
}

TEST_F(MainFrame, ReportStyleBoxStoresTheChosenStyle)
{
    CMainFrame &frame = start("Bexani");
    QComboBox *box = frame.ReportStyleBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 0);   // no print templates yet
    box->addItem("常规");
    // Adding an item does not raise this signal; Qt sends it when a user picks an entry, so the
    // test sends it itself. The choice must reach both the running application and the settings.
    emit box->textActivated("常规");
    EXPECT_EQ(app.strReportStyle, "常规");
    EXPECT_EQ(settings.GetProfileString(AppSettings::kSettings, AppSettings::kReportStyle), "常规");
}

TEST_F(MainFrame, SplashOnlyWithoutAnOwner)
{
    // Shown at the frame's creation and hidden once the frame is up.
    start("Bexani");
    // Current() is already null while the splash object is still a child of the frame, so the two
    // checks do not contradict each other.
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    EXPECT_EQ(app.MainFrame()->findChildren<CSplashWnd *>().size(), 1);   // closing

    TestApp owned;
    owned.document = &doc;
    ASSERT_TRUE(owned.InitInstance({"/Type", "Bexani", "/Owner", "4242", "1"}));
    EXPECT_TRUE(owned.MainFrame()->findChildren<CSplashWnd *>().isEmpty());
    EXPECT_TRUE(owned.MainFrame()->isVisible());
}

TEST(SplashPicture, VersionIsBlackOverAWhiteCopyOnePixelUpAndLeft)
{
    // The same picture without a version text. Pixels equal in both images are background and are
    // skipped, so only what the text changed is counted.
    const QImage plain = CSplashWnd::Picture(QString());
    const QImage text = CSplashWnd::Picture("Version: 1.09");
    ASSERT_GE(plain.width(), 660);
    ASSERT_GE(plain.height(), 320);
    int white = 0, black = 0;
    for (int y = 290; y < 325; ++y) {
        for (int x = 538; x < plain.width(); ++x) {
            if (text.pixel(x, y) == plain.pixel(x, y))
                continue;
            const QRgb p = text.pixel(x, y);
            // A comparison adds 0 or 1. Blended pixels at the edges of the letters match neither
            // colour and are not counted.
            white += p == qRgb(255, 255, 255);
            black += p == qRgb(0, 0, 0);
        }
    }
    EXPECT_GT(black, 10);
    EXPECT_GT(white, 0);
}

TEST_F(MainFrame, FunctionKeysReachTheirCommands)
{
    // Avrel's bar has no 报警确认 or 清洗毛细管 button, so this model shows that the keys do not depend on
    // one.
    CMainFrame &frame = start("Avrel");
    const QPair<int, Qt::Key> keys[] = {
        {ID_WHOLE_BLOOD_TEST, Qt::Key_F5}, {ID_PLASMA_TEST, Qt::Key_F6},   {ID_ASSISTED_SAMPLING, Qt::Key_F7},
        {ID_CAPILLARY_PLASMA_TEST, Qt::Key_F8}, {ID_CLEAN_CELL, Qt::Key_F9}, {ID_CLEAN_CAPILLARY, Qt::Key_F10},
        {ID_ALARM_ACK, Qt::Key_F12},
    };
    for (const auto &[id, key] : keys) {
        ASSERT_NE(frame.Action(id), nullptr) << id;
        EXPECT_EQ(frame.Action(id)->shortcut(), QKeySequence(key)) << id;
        // Reachable wherever the focus is in the frame, also without a tool-bar button.
        EXPECT_TRUE(frame.actions().contains(frame.Action(id))) << id;
    }
    // Compared with the platform's standard print key and not with a fixed combination.
    EXPECT_EQ(frame.Action(ID_FILE_PRINT)->shortcut(), QKeySequence(QKeySequence::Print));
}

TEST(CDockingViewBar, ViewToolBarGoesAcrossThePaneTop)
{
    ViewFactory::Register("CBarView", [](QWidget *parent) {
        auto *view = new QWidget(parent);
        auto *bar = new QToolBar(view);
        bar->addAction("刷新");
        // The id marks this bar as the one for the pane to take over. CreateView moves it out of
        // the view, which is why its parent is no longer the view.
        ViewFactory::SetId(bar, ViewFactory::kViewToolBarId);
        return view;
    });
    CDockingViewBar pane("任务列表", ID_VIEW_TASKS);
    QWidget *view = pane.CreateView("CBarView", ID_VIEW_TASKS);
    // Done before the asserts, since a failing one leaves the test at once and would keep the name
    // registered for later tests.
    ViewFactory::Unregister("CBarView");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(pane.pViewBar, nullptr);
    EXPECT_EQ(pane.pView, view);
    EXPECT_NE(pane.pViewBar->parentWidget(), view);
    EXPECT_GT(pane.nViewBarHeight, 0);
    pane.resize(250, 250);
    pane.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(pane.pViewBar->y(), 0);
    EXPECT_GE(view->y(), pane.nViewBarHeight);
    EXPECT_EQ(pane.pViewBar->width(), view->width());
    EXPECT_EQ(pane.CreateView("CNoSuchView", 1), nullptr);
}

// "自定义(&C)..." at the tool bar's end: buttons hidden and moved stay so at the next start;
// "恢复默认" brings back the model's bar.
TEST_F(MainFrame, CustomizedToolBarIsKeptAndCanBeRestored)
{
    CMainFrame &frame = start("Bexani");
    const QStringList fresh = toolTexts(frame);
    const QList<int> defaults = frame.ToolBarLayout();
    EXPECT_EQ(defaults, frame.DefaultToolBarLayout());
    auto *customize = frame.ToolBar()->findChild<QToolButton *>("customizeButton");
    ASSERT_NE(customize, nullptr);
    ASSERT_EQ(customize->menu()->actions().size(), 1);
    EXPECT_EQ(customize->menu()->actions()[0]->text(), "自定义(&C)...");

    const auto row = [](CToolBarCustomizeDlg &dlg, const QString &text) {
        for (int i = 0; i < dlg.list()->count(); ++i) {
            if (dlg.list()->item(i)->text() == text)
                return i;
        }
        return -1;
    };
    app.onDialog = [&](QDialog &d) {
        return acceptAs<CToolBarCustomizeDlg>(d, [&](CToolBarCustomizeDlg &dlg) {
            EXPECT_EQ(dlg.windowTitle(), "自定义");
            // The unchecked entry keeps its row in the list, so it still counts when another entry
            // is moved past it.
            dlg.list()->item(row(dlg, "搜索"))->setCheckState(Qt::Unchecked);
            dlg.list()->setCurrentRow(row(dlg, "质控"));
            dlg.OnUp();
            dlg.OnUp();
            dlg.OnUp();   // above 录入, 搜索 and 测试: first after the separator
        });
    };
    customize->menu()->actions()[0]->trigger();
    EXPECT_EQ(app.dialogs.last(), "自定义");
    QStringList expected = fresh;
    expected.removeAll("搜索");
    // Without 搜索 the list begins 打印, 测试, 录入, 质控. Moving 质控 from index 3 to 1 gives 打印, 质控, 测试, 录入,
    // the result of the three steps up.
    expected.move(expected.indexOf("质控"), 1);
    EXPECT_EQ(toolTexts(frame), expected);
    EXPECT_TRUE(settings.HasValue("ToolBar", "Buttons"));
    EXPECT_EQ(frame.Action(ID_VIEW_SEARCH)->isVisible(), true);   // still in its menu

    // Restoring the default and cancelling changes nothing.
    const auto restore = [&](TestApp &which, bool ok) {
        // The handler stays in onDialog after restore() has returned, so ok is captured by value;
        // defaults lasts as long as the test.
        which.onDialog = [ok, &defaults](QDialog &d) {
            auto &dlg = dynamic_cast<CToolBarCustomizeDlg &>(d);
            dlg.OnRestore();
            EXPECT_EQ(dlg.Shown(), defaults);
            if (ok)
                dlg.accept();
            else
                dlg.reject();
            return dlg.result();
        };
        which.MainFrame()->OnCustomizeToolBar();
    };
    // Cancelled: the dialog showed the defaults, but the bar keeps the customised order.
    restore(app, false);
    EXPECT_EQ(toolTexts(frame), expected);

    // The next start shows the same bar; stored ids the model lacks are left out. Restoring
    // there brings back the model's bar and forgets the setting.
    settings.WriteProfileString("ToolBar", "Buttons",
                                settings.GetProfileString("ToolBar", "Buttons") + ",32911,abc,32900");
    {
        // Runs beside the first application and reads the same settings, which is how the stored
        // bar reaches it.
        TestApp again;
        again.document = &doc;
        ASSERT_TRUE(again.InitInstance({"/Type", "Bexani"}));
        EXPECT_EQ(toolTexts(*again.MainFrame()), expected);
        restore(again, true);
        EXPECT_EQ(toolTexts(*again.MainFrame()), fresh);
        // toolTexts() skips combo boxes, so the style box is checked separately: it must survive
        // the rebuilding and sit in the bar again.
        ASSERT_NE(again.MainFrame()->ReportStyleBox(), nullptr);
        EXPECT_EQ(again.MainFrame()->ReportStyleBox()->parentWidget(), again.MainFrame()->ToolBar());
    }
    EXPECT_FALSE(settings.HasValue("ToolBar", "Buttons"));

    // The dialog as an operator sees it, one button hidden.
    QList<CToolBarCustomizeDlg::Button> buttons;
    // These two entries are given fixed names here; the others take their action's icon text. An
    // id of 0 has no button and is left out.
    for (int id : defaults) {
        if (id == ID_REPORT_STYLE)
            buttons.append({id, "报告样式"});
        else if (id == ID_MAINTAIN)
            buttons.append({id, "维护"});
        else if (id != 0)
            buttons.append({id, frame.Action(id)->iconText()});
    }
    QList<int> shown = defaults;
    shown.removeAll(ID_VIEW_SEARCH);
    // Built directly and shown without blocking, so no onDialog handler takes part.
    CToolBarCustomizeDlg dlg(buttons, shown, defaults);
    dlg.resize(360, 420);
    dlg.show();
    EXPECT_TRUE(SaveRendering(dlg, "toolbar_customize"));
}
