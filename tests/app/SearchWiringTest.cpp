/*
 * Starts the workstation, puts records into its database with SQL, and drives the search pane from
 * the menu action through the form's button to the result list. The selection in that list then
 * decides which record the editor shows, which rows print and which pairs the system check
 * evaluates. One fixture holds the application and starts it on request, so settings and templates
 * a test needs at start are written first. Answers to prompts are queued before the command that
 * asks for them, and a printout is judged by the page count of its PDF.
 */
#include "AppFixture.h"

#include "app/CDockingViewBar.h"
#include "app/FrameCommands.h"
#include "document/CHemraDoc.h"
#include "model/AppSettings.h"
#include "pages/CRepeatPage.h"
#include "screens/CQueryContainerView.h"
#include "screens/CQueryResultEditView.h"
#include "screens/CQueryResultView.h"
#include "screens/CQueryView.h"
#include "screens/CReportDlg.h"
#include "support/RenderingPath.h"
#include "support/ScreenSize.h"
#include "templates/CPTDoc.h"
#include "templates/CPTDocTemplate.h"
#include "templates/CPTFrame.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Counts pages by scanning the raw bytes, so it relies on the PDF's dictionaries being
// uncompressed and spaced exactly like the marker. It returns -1 when the file cannot be opened,
// which keeps "nothing was printed" apart from a file with 0 pages.
int PdfPages(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    int pages = 0;
    // The marker is 11 characters long, so adding 11 resumes the scan just behind the last hit.
    for (qsizetype at = 0; (at = bytes.indexOf("/Type /Page", at)) >= 0; at += 11) {
        // The page tree's "/Type /Pages" contains the marker too, and the following "s" rules it
        // out. A file with one tree node and three pages gives four hits and a result of 3.
        if (bytes.mid(at + 11, 1) != "s")
            ++pages;
    }
    return pages;
}

class SearchWiring : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, 0);
    }
    CMainFrame &start()
    {
        // ASSERT_TRUE expands to a plain return, which does not compile in a function returning a
        // reference. The void lambda gives it a place to return from.
        [&] { ASSERT_TRUE(app.InitInstance({"/Sim", "/Type", "Bexani"})); }();
        return *app.MainFrame();
    }
    void TearDown() override
    {
        // The default template name is static and outlives this test's application, so it is
        // emptied here to keep one test's template from reaching the next.
        CPTDocTemplate::SetDefaultTemplateName(QString());
        AppFixture::TearDown();
    }
    // The workstation started with a default template, four records of today searched and
    // listed in the search pane.
    void listFourRecords(CQueryResultView *&list, bool withTemplate = true)
    {
        // Template file and setting must exist before start(). The setting holds the file's base
        // name: "Alpha" for Alpha.ptp.
        if (withTemplate) {
            CPTDoc page;
            ASSERT_TRUE(page.OnSaveDocument(home() + "Alpha.ptp"));
            settings.WriteProfileString(AppSettings::kSettings, AppSettings::kReportStyle, "Alpha");
        }
        CMainFrame &frame = start();
        for (int serial : {1, 2, 3, 4})
            app.pDataDb->Execute("INSERT INTO TestData (序号, 日期, 姓名) VALUES (?, ?, ?)",
                                 {DaoValue(serial), DaoValue(QDate::currentDate()), DaoValue(QStringLiteral("患者"))});
        frame.Action(ID_VIEW_SEARCH)->trigger();
        auto *search = qobject_cast<CQueryContainerView *>(frame.Pane(ID_VIEW_SEARCH)->pView.data());
        ASSERT_NE(search, nullptr);
        // Nothing is typed into the form, so its initial criteria have to match rows dated today.
        // The button is found by its object name.
        search->Form()->findChild<QPushButton *>("1049")->click();
        ASSERT_EQ(search->List()->RowCount(), 4);
        // Assigned last, because a failed ASSERT returns from this helper but not from the test
        // that called it. Callers start with a null pointer and check it to notice the failure.
        list = search->List();
    }
    TestApp app;
};

TEST_F(SearchWiring, SearchListsRecordsAndAClickShowsTheTabbedEditor)
{
    CMainFrame &frame = start();
    const QDate today = QDate::currentDate();
    for (int serial : {1, 2})
        app.pDataDb->Execute("INSERT INTO TestData (序号, 日期, 姓名) VALUES (?, ?, ?)",
                             {DaoValue(serial), DaoValue(today), DaoValue(QStringLiteral("患者%1").arg(serial))});
    frame.Action(ID_VIEW_SEARCH)->trigger();
    CDockingViewBar *pane = frame.Pane(ID_VIEW_SEARCH);
    ASSERT_FALSE(pane->isHidden());
    auto *search = qobject_cast<CQueryContainerView *>(pane->pView.data());
    ASSERT_NE(search, nullptr);
    EXPECT_NE(pane->pViewBar.data(), nullptr);   // its tool bar across the pane's top
    search->Form()->findChild<QPushButton *>("1049")->click();
    CQueryResultView &list = *search->List();
    ASSERT_EQ(list.RowCount(), 2);
    // Making a row current is what a click does, and the frame answers by putting the editor in
    // its centre. Row 1 is the second record, hence the expected 序号 of 2.
    list.selectionModel()->setCurrentIndex(list.model()->index(1, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    auto *editor = qobject_cast<CQueryResultEditView *>(frame.centralWidget());
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->ShownRecord(), nullptr);
    EXPECT_EQ(editor->ShownRecord()->GetFieldInt("序号"), 2);
    EXPECT_EQ(editor->Tabs()->count(), 3);

    // No plug-in is enabled: no upload; the guest verifies nothing.
    CommandState state;
    list.OnUpdateCommand(CQueryResultView::ID_UPLOAD, state);
    EXPECT_FALSE(state.enabled);
    list.OnUpdateCommand(CQueryResultView::ID_VERIFY, state);
    EXPECT_FALSE(state.enabled);

    frame.resize(1280, 900);
    frame.show();
    // Lets pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    frame.grab().save(RenderingPath("frame-search.png"));
}

TEST_F(SearchWiring, ThreeSelectedRecordsPrintOnePageEach)
{
    CQueryResultView *found = nullptr;
    listFourRecords(found);
    ASSERT_NE(found, nullptr);
    CQueryResultView &list = *found;
    // Row 1 is left out on purpose: a print of the whole list would give 4 pages and a print of
    // one record 1, so 3 proves that the selection counts.
    for (int row : {0, 2, 3})
        list.selectionModel()->select(list.model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QString pdf = RenderingPath("search-three-records.pdf");
    // A PDF left by an earlier run would otherwise be counted if this print produced nothing.
    QFile::remove(pdf);
    prompter().answerPrintToFile(pdf);
    list.OnCommand(CQueryResultView::ID_PRINT);
    EXPECT_EQ(PdfPages(pdf), 3);
}

// Ctrl+P with the result list focused prints its selected rows, as its own menu does, not
// the record the editor shows.
TEST_F(SearchWiring, CtrlPWithTheListFocusedPrintsItsSelectedRows)
{
    CQueryResultView *found = nullptr;
    listFourRecords(found);
    ASSERT_NE(found, nullptr);
    CQueryResultView &list = *found;
    CMainFrame &frame = *app.MainFrame();
    // The current row also becomes the record in the editor. With rows 2 and 3 added to the
    // selection, the list prints 3 pages where the editor's record would give 1.
    list.selectionModel()->setCurrentIndex(list.model()->index(0, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    for (int row : {2, 3})
        list.selectionModel()->select(list.model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    frame.show();
    frame.activateWindow();
    // Keyboard focus takes effect only in an active window, so the focus check below has to wait
    // for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    list.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &list);
    const QString pdf = RenderingPath("search-ctrl-p.pdf");
    QFile::remove(pdf);
    prompter().answerPrintToFile(pdf);
    QTest::keyClick(&list, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(PdfPages(pdf), 3);
}

// On a 1400x900 screen, after a start without any template: the first template saved in
// the designer is the style the box shows and the one chosen, and Ctrl+P prints with it.
TEST_F(SearchWiring, TheFirstTemplateSavedIsTheStyleShownAndPrinted)
{
    // On a false return the test ends here, before any of its checks.
    if (!RunOnScreen(QSize(1400, 900)))
        return;
    CQueryResultView *found = nullptr;
    listFourRecords(found, false);
    ASSERT_NE(found, nullptr);
    CMainFrame &frame = *app.MainFrame();
    QComboBox *box = frame.ReportStyleBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 0);

    QMenu *styles = nullptr;
    // The menu is looked up by its full title, in which the "&" of the shortcut letter is part of
    // the text.
    for (QMenu *menu : frame.findChildren<QMenu *>())
        if (menu->title() == QStringLiteral("编辑样式(&E)"))
            styles = menu;
    ASSERT_NE(styles, nullptr);
    // The menu is not really opened, so the signal is emitted by hand to let anything that
    // prepares it on opening run before its first action is taken.
    emit styles->aboutToShow();
    styles->actions().at(0)->trigger();   // "新建(&N)..."
    ASSERT_TRUE(app.Designer());
    // The base name of this file, 常规, is what the style box and the default template name must
    // show afterwards.
    prompter().answerFile(home() + QStringLiteral("常规.ptp"));
    ASSERT_TRUE(app.Designer()->Save());
    app.Designer()->close();
    // A deleteLater() issued while closing would otherwise wait for an event loop, so such
    // deletions are carried out now, before the frame is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(box->count(), 1);
    EXPECT_EQ(box->currentText(), QStringLiteral("常规"));
    EXPECT_EQ(CPTDocTemplate::DefaultTemplateName(), QStringLiteral("常规"));

    CQueryResultView &list = *found;
    list.selectionModel()->setCurrentIndex(list.model()->index(0, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    list.setFocus();
    const QString pdf = RenderingPath("first-template-ctrl-p.pdf");
    QFile::remove(pdf);
    // Drops what the designer steps left in the prompter, so the check for messages below speaks
    // for the print alone.
    prompter().clear();
    prompter().answerPrintToFile(pdf);
    QTest::keyClick(&list, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join('|').toStdString();
    EXPECT_EQ(PdfPages(pdf), 1);
}

TEST_F(SearchWiring, StatisticsAndReportCommandsOpenTheirDialogs)
{
    CMainFrame &frame = start();
    // Brings the enabled states up to date without waiting for the frame to do it by itself.
    frame.UpdateCommandUI();
    for (int id : {ID_STATISTICS, ID_REPORT_DAY, ID_REPORT_MONTH, ID_REPORT_DESIGN}) {
        ASSERT_NE(frame.Action(id), nullptr) << id;
        EXPECT_TRUE(frame.Action(id)->isEnabled()) << id;
        frame.Action(id)->trigger();
    }
    // Titles are recorded in opening order, so this list has to follow the order of the ids in the
    // loop.
    EXPECT_EQ(app.dialogs, (QStringList{"统计", "血液粘度日报表", "血液粘度月报表", "自定义报表"}));
}

} // namespace

// The record list's system check shows the repeatability page in the "系统检测" sheet: one
// row a selected record's whole-blood model, and the list's own result text.
TEST_F(SearchWiring, RepeatabilityOfSelectedRecordsShowsTheSystemCheckPage)
{
    CMainFrame &frame = start();
    // One pair a record. The pairs differ, which is what makes the variation checked at the end
    // greater than 0.
    const float models[3][2] = {{1.5f, 2.0f}, {1.6f, 2.0f}, {1.55f, 2.1f}};
    for (int serial : {1, 2, 3}) {
        QByteArray bytes;
        CHemraRecordset::AppendFloat(bytes, models[serial - 1][0]);
        CHemraRecordset::AppendFloat(bytes, models[serial - 1][1]);
        app.pDataDb->Execute("INSERT INTO TestData (序号, 日期, 全血粘度数据) VALUES (?, ?, ?)",
                             {DaoValue(serial), DaoValue(QDate::currentDate()), DaoValue(bytes)});
    }
    frame.Action(ID_VIEW_SEARCH)->trigger();
    auto *search = qobject_cast<CQueryContainerView *>(frame.Pane(ID_VIEW_SEARCH)->pView.data());
    ASSERT_NE(search, nullptr);
    search->Form()->findChild<QPushButton *>("1049")->click();
    CQueryResultView &list = *search->List();
    ASSERT_EQ(list.RowCount(), 3);
    for (int row : {0, 1, 2})
        list.selectionModel()->select(list.model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);

    QStringList rows;
    QString text;
    float cv3 = 0;
    // The page is read while the sheet is open and its results are copied into locals for the
    // checks after the command. Without the page, rows stays empty and the size check below fails.
    app.onDialog = [&](QDialog &sheet) {
        auto *page = sheet.findChild<CRepeatPage *>();
        if (!page)
            return int(QDialog::Rejected);
        for (int i = 0; i < page->List()->topLevelItemCount(); ++i)
            rows << page->List()->topLevelItem(i)->text(0) + " " + page->List()->topLevelItem(i)->text(1);
        text = page->ResultLabel()->text();
        cv3 = page->GetCV(3);
        sheet.resize(800, 500);
        sheet.grab().save(RenderingPath("system-check-records.png"));
        return int(QDialog::Rejected);
    };
    list.OnCommand(CQueryResultView::ID_REPEATABILITY);
    EXPECT_EQ(app.dialogs, QStringList{"系统检测"});
    ASSERT_EQ(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const CPointF pair{models[i][0], models[i][1]};
        // Expected texts come from the page's own Evaluate(), so this checks that the right pair
        // reaches the right row, not the formula itself.
        EXPECT_EQ(rows[i], QString::asprintf("%.3f %.3f", double(CRepeatPage::Evaluate(pair, 3)),
                                             double(CRepeatPage::Evaluate(pair, 200))));
    }
    EXPECT_GT(cv3, 0.0f);
    EXPECT_TRUE(text.startsWith("重复性: \n")) << text.toStdString();
    // GetCV() gives a fraction and the text a percentage: 0.05 would appear as "3: 5.00%", padded
    // to five characters before the sign.
    EXPECT_TRUE(text.contains(QString::asprintf("3:%5.2f%%", 100.0 * cv3))) << text.toStdString();
}
