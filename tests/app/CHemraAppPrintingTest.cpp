// The application's side of the print templates: the library made at start with its
// default, the choice command, and a record printed with the main window as the host's.
#include "AppFixture.h"

#include "model/AppSettings.h"
#include "templates/CPTDoc.h"
#include "templates/CPTDocTemplate.h"
#include "templates/CPTFrame.h"
#include "templates/CPTSelTmpDlg.h"
#include "templates/TemplateHost.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>

namespace {

// Gives the tests a program folder that already holds two saved templates, Alpha and Beta, and a
// start without the login dialog, so that app.dialogs lists only what a test opens itself.
class CHemraAppPrinting : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, 0);
        for (const char *name : {"Alpha", "Beta"}) {
            CPTDoc doc;
            // Saved before a TestApp exists, because the library is filled from this folder during
            // InitInstance.
            ASSERT_TRUE(doc.OnSaveDocument(home() + name + ".ptp"));
        }
    }
    void TearDown() override
    {
        // The default name is static and outlives the app, so without this reset the next test
        // would begin with the style chosen in this one.
        CPTDocTemplate::SetDefaultTemplateName(QString());
        AppFixture::TearDown();
    }
};

} // namespace

TEST_F(CHemraAppPrinting, StartMakesTheLibraryWithTheStoredStyleOrTheFirstName)
{
    {
        // The block ends this app before the second one is made, so that the stored style is read
        // by a fresh start.
        TestApp app;
        ASSERT_TRUE(app.InitInstance({"/Type", "Bexan"}));
        ASSERT_TRUE(app.TemplateLibrary());
        EXPECT_EQ(app.TemplateLibrary()->Names().size(), 2);
        // No style is stored yet, so the first name in the list becomes the default.
        EXPECT_EQ(CPTDocTemplate::DefaultTemplateName(), app.TemplateLibrary()->Names().first());
        EXPECT_EQ(TemplateHost::instance().MainWindow(), app.MainWindow());
    }
    settings.WriteProfileString(AppSettings::kSettings, AppSettings::kReportStyle, QStringLiteral("Beta"));
    TestApp app;
    ASSERT_TRUE(app.InitInstance({"/Type", "Bexan"}));
    // Alpha still comes first in the list, so Beta can only have come from the stored setting.
    EXPECT_EQ(CPTDocTemplate::DefaultTemplateName(), QStringLiteral("Beta"));
}

TEST_F(CHemraAppPrinting, ChoosingAStyleAnnouncesItAndLeavesTheSettingAlone)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({"/Type", "Bexan"}));
    int announced = 0;
    QObject::connect(&app, &CHemraApp::TemplateListChanged, [&announced] { ++announced; });
    // The hook takes the place of the user: it receives the dialog that the command opens and
    // picks Beta in it.
    app.onDialog = [](QDialog &dialog) {
        return acceptAs<CPTSelTmpDlg>(dialog, [](CPTSelTmpDlg &choice) {
            choice.styleCombo()->setCurrentText(QStringLiteral("Beta"));
        });
    };
    app.CommandAction(ID_CHOOSE_TEMPLATE)->trigger();
    EXPECT_EQ(app.dialogs, QStringList{QStringLiteral("选择报告样式")});
    EXPECT_EQ(CPTDocTemplate::DefaultTemplateName(), QStringLiteral("Beta"));
    EXPECT_EQ(announced, 1);
    // The command changes the default for this run only. With the setting still empty, a new start
    // would fall back to the first name. A choice in the frame's own box does get stored, as the
    // next test shows.
    EXPECT_TRUE(settings.GetProfileString(AppSettings::kSettings, AppSettings::kReportStyle).isEmpty());
}

// The frame's report-style box lists the templates with the default selected, follows the
// choice command, and its own choice becomes the default; the style menu lists them.
TEST_F(CHemraAppPrinting, TheFrameShowsTheLibrary)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({"/Type", "Bexan"}));
    auto *box = app.MainWindow()->findChild<QComboBox *>(QStringLiteral("reportStyle"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->currentText(), QStringLiteral("Alpha"));

    app.onDialog = [](QDialog &dialog) {
        return acceptAs<CPTSelTmpDlg>(dialog, [](CPTSelTmpDlg &choice) {
            choice.styleCombo()->setCurrentText(QStringLiteral("Beta"));
        });
    };
    app.CommandAction(ID_CHOOSE_TEMPLATE)->trigger();
    EXPECT_EQ(box->currentText(), QStringLiteral("Beta"));

    // QComboBox sends textActivated only for a choice made by the user, not for setCurrentText, so
    // the signal is emitted by hand to act as that choice.
    emit box->textActivated(QStringLiteral("Alpha"));
    EXPECT_EQ(CPTDocTemplate::DefaultTemplateName(), QStringLiteral("Alpha"));
    EXPECT_EQ(settings.GetProfileString(AppSettings::kSettings, AppSettings::kReportStyle), QStringLiteral("Alpha"));

    QMenu *styles = nullptr;
    for (QMenu *menu : app.MainWindow()->findChildren<QMenu *>())
        if (menu->title() == QStringLiteral("编辑样式(&E)"))
            styles = menu;
    ASSERT_NE(styles, nullptr);
    // The menu is not popped up here. Emitting aboutToShow gives it the same chance to fill its
    // list as opening it would.
    emit styles->aboutToShow();
    QStringList texts;
    for (QAction *action : styles->actions())
        texts << action->text();
    // "New" takes index 0 and the templates are numbered from 1, so the action at index 2 is "&2
    // Beta". The next test picks its entries by these positions.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("新建(&N)..."), QStringLiteral("&1 Alpha"), QStringLiteral("&2 Beta")}));
}

// "新建(&N)..." and a template entry of the style menu open the designer, one at a time.
TEST_F(CHemraAppPrinting, TheStyleMenuOpensTheDesigner)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({"/Type", "Bexan", "/Sim"}));
    QMenu *styles = nullptr;
    for (QMenu *menu : app.MainWindow()->findChildren<QMenu *>())
        if (menu->title() == QStringLiteral("编辑样式(&E)"))
            styles = menu;
    ASSERT_NE(styles, nullptr);
    emit styles->aboutToShow();
    styles->actions().at(0)->trigger();
    // A QPointer turns null when its object is destroyed, which lets the test see below that this
    // designer is really gone and not just hidden.
    QPointer<CPTFrame> fresh = app.Designer();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->windowTitle(), QStringLiteral("报表设计 - [无标题]"));
    EXPECT_TRUE(fresh->isVisible());

    styles->actions().at(2)->trigger();   // "&2 Beta"
    // deleteLater() only posts an event and no event loop runs in the test, so the pending
    // deletions have to be delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(fresh);
    ASSERT_TRUE(app.Designer());
    EXPECT_EQ(app.Designer()->windowTitle(), QStringLiteral("报表设计 - [Beta]"));
    app.Designer()->close();
}

// "新建" in the designer gives a new template with the page settings of the one shown.
TEST_F(CHemraAppPrinting, ANewTemplateKeepsThePageSettingsOfTheLast)
{
    {
        CPTDoc wide;
        // The checks below show the order of the values: orientation 2, paper size 0, length 2000
        // and width 1000 in tenths of a millimetre, then the page as 200 by 100 mm. The page is
        // the paper turned on its side, so the paper's length becomes the page's width.
        wide.SetPageSettings({2, 0, 2000, 1000, 200, 100});   // 100 x 200 mm, landscape
        ASSERT_TRUE(wide.OnSaveDocument(home() + "Wide.ptp"));
    }
    TestApp app;
    ASSERT_TRUE(app.InitInstance({"/Type", "Bexan", "/Sim"}));
    app.TemplateLibrary()->RefreshTemplateList();
    app.OpenDesigner(home() + "Wide.ptp");
    ASSERT_TRUE(app.Designer());
    app.Designer()->Command(ID_TEMPLATE_NEW)->trigger();
    // Delivers the deletions that replacing the designer leaves pending, so that what follows
    // looks at the settled state.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CPTFrame *fresh = app.Designer();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->windowTitle(), QStringLiteral("报表设计 - [无标题]"));
    const CPTDoc &doc = *fresh->Document();
    EXPECT_TRUE(doc.m_objects.empty());
    EXPECT_EQ(doc.m_orientation, 2);
    EXPECT_EQ(doc.m_paperSize, 0);
    EXPECT_EQ(doc.m_paperWidth, 1000);
    EXPECT_EQ(doc.m_paperLength, 2000);
    EXPECT_EQ(doc.m_pageWidth, 200.0f);
    EXPECT_EQ(doc.m_pageHeight, 100.0f);
    fresh->close();
}
