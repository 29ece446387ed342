// Writes renderings of the main frame and its small windows into <build>/renderings/.
#include "AppFixture.h"
#include "FakeDocument.h"

#include "app/CAboutDlg.h"
#include "app/CDockingViewBar.h"
#include "app/CSplashWnd.h"
#include "model/AppSettings.h"
#include "model/ModelTable.h"
#include "support/RenderingPath.h"
#include "widgets/CInputDlg.h"
#include "widgets/CWaitDlg.h"
#include "widgets/ViewFactory.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QToolButton>
#include <QVariant>

namespace {

// A failed ASSERT leaves this helper but not the test that called it, so the remaining pictures
// are still written. The file is read back to make sure that it really is an image.
void Save(QWidget &widget, const QString &name)
{
    const QString path = RenderingPath(name);
    ASSERT_TRUE(widget.grab().save(path)) << name.toStdString();
    EXPECT_FALSE(QImage(path).isNull());
}

// Stand-ins for the screens that come later: a framed label naming the class.
const char *const kLabelledViews[] = {"CTestGridView", "CTestContainView", "CQueryContainerView", "CItemListView"};

class Renderings : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, 0);
        // Registered before a test starts its application, so that the frame finds these names
        // when it creates its views. The lambda keeps a pointer into the static array, which stays
        // valid for the whole run.
        for (const char *name : kLabelledViews) {
            ViewFactory::Register(name, [name](QWidget *parent) {
                auto *label = new QLabel(QString::fromLatin1(name), parent);
                label->setAlignment(Qt::AlignCenter);
                label->setFrameShape(QFrame::StyledPanel);
                label->setAutoFillBackground(true);
                label->setBackgroundRole(QPalette::Base);
                return label;
            });
        }
    }
    void TearDown() override
    {
        for (const char *name : kLabelledViews)
            ViewFactory::Unregister(name);
        AppFixture::TearDown();
    }
};

} // namespace

TEST_F(Renderings, MainWindowsOfAnAutosamplerAndASinglePositionModel)
{
    struct Case
    {
        const char *model;
        const char *file;
        int pane;
    };
    // One model for each kind of main view: the autosampler gets "CTestGridView" and the other
    // "CTestContainView". A different pane is opened for each, so both panes appear in the
    // pictures.
    const Case cases[] = {{"DelmoPlus", "frame_autosampler.png", ID_VIEW_TASKS},
                          {"Avrel", "frame_single_position.png", ID_VIEW_SEARCH}};
    for (const Case &c : cases) {
        // Declared before app, which is given its address, so that the document is destroyed last.
        FakeDocument doc;
        doc.temperature = 36.96f;
        doc.liquid = 1u;   // cleaning solution 1 low, the waste bottle full
        TestApp app;
        app.document = &doc;
        app.shiftHeld = true;
        ASSERT_TRUE(app.InitInstance({"/Type", c.model}));
        CMainFrame &frame = *app.MainFrame();
        // A maximised window would not take the size set next, and a fixed size keeps the pictures
        // comparable between runs.
        frame.setWindowState(Qt::WindowNoState);
        frame.resize(1100, 640);
        frame.CreateView(GetCurrentModel()->bAutoSampler ? "CTestGridView" : "CTestContainView");
        // Triggered just when the pane is hidden, so that one already open is left open.
        if (frame.Pane(c.pane)->isHidden())
            frame.Action(c.pane)->trigger();
        // Called directly instead of waiting for the timer, so the frame takes up the temperature
        // and liquid state set above before the picture is taken.
        frame.OnStatusTimer();
        frame.UpdateCommandUI();
        // Runs the event loop for a moment, so that pending layout and paint events are done
        // before the grab.
        QTest::qWait(20);
        Save(frame, c.file);
    }
}

TEST_F(Renderings, MaintenanceDropDownOpen)
{
    FakeDocument doc;
    TestApp app;
    app.document = &doc;
    ASSERT_TRUE(app.InitInstance({"/Type", "Bexani"}));
    QToolButton *maintain = app.MainFrame()->MaintainButton();
    ASSERT_NE(maintain, nullptr);
    QMenu *menu = maintain->menu();
    // popup() returns at once, where exec() would block until the menu closed. The position is the
    // lower left corner of the button, where a drop-down belongs.
    menu->popup(maintain->mapToGlobal(QPoint(0, maintain->height())));
    QTest::qWait(20);
    Save(*menu, "frame_maintenance_menu.png");
    menu->hide();
}

TEST_F(Renderings, SplashAboutWaitAndInput)
{
    ASSERT_TRUE(CSplashWnd::Picture("Version: 1.09").save(RenderingPath("splash.png")));

    FakeDocument doc;
    CAboutDlg about(&doc);
    about.show();
    Save(about, "about.png");

    QWidget owner;
    owner.show();
    CWaitDlg wait;
    ASSERT_TRUE(wait.Create(&owner));
    // Position 150 in a range from 0 to 200 is 75%, which is the text checked below.
    wait.SetRange(0, 200);
    wait.SetStatus("正在清洗...");
    wait.SetPos(150);
    EXPECT_EQ(wait.PercentShown(), "75%");
    Save(wait, "wait_75.png");
    wait.DestroyWindow();

    // The dialog gets a pointer to this value, so it is declared first and outlives the dialog.
    // The text "abc" is there just for the picture; the dialog is not accepted.
    QVariant minutes = QVariant::fromValue(20);
    CInputDlg input(&minutes, "请输入强力维护时的浸泡时间(分钟):");
    input.show();
    input.valueEdit()->setText("abc");
    Save(input, "input.png");
}
