/*
 * Starts the whole application and follows one patient name from the place where it is entered to
 * the places that show it. In the first test the name goes from the right pane's grid into the
 * document's current record and from there into the entry grid, which then changes with the date
 * bar. In the second a barcode typed into the entry grid calls a plug-in, whose answer fills the
 * same row. Settings, plug-ins and hooks are put in place before the application starts.
 */
#include "AppFixture.h"
#include "ModuleHostFixture.h"

#include "app/FrameCommands.h"
#include "document/CHemraDoc.h"
#include "model/AppSettings.h"
#include "screens/CEditGrid.h"
#include "screens/CGridItem.h"
#include "screens/CRecordEditView.h"
#include "screens/CStringGridView.h"
#include "screens/CTestContainView.h"
#include "screens/CTestRightView.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QToolBar>

namespace {

class RecordViewsWiring : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, 0);
    }
    TestApp app;
};

} // namespace

TEST_F(RecordViewsWiring, TheRightPaneEditsTheCurrentRecordAndTheEntryGridFollowsTheDateBar)
{
    // The hook has to be set before InitInstance, so that the new document is made by the
    // application's base routine.
    app.onNewDocument = [this] { return app.BaseNewDocument(); };
    ASSERT_TRUE(app.InitInstance({"/Sim", "/Type", "Avrel"}));
    CMainFrame &frame = *app.MainFrame();
    frame.show();
    auto *graphic = qobject_cast<CTestContainView *>(frame.centralWidget());
    ASSERT_NE(graphic, nullptr);
    auto *editor = qobject_cast<CRecordEditView *>(graphic->Right()->Editor());
    ASSERT_NE(editor, nullptr);
    CHemraDoc *doc = CHemraDoc::instance();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->nCurrentHole, 0);
    EXPECT_EQ(editor->Grid()->FindItem("序号")->Value(), QString::number(doc->holes[0].nSerial));

    // An edit makes today's record of the position, which the document takes.
    editor->Grid()->FindItem("姓名")->setText(1, "王医生的病人");
    // The document is read only after a few turns of the event loop, which give events queued by
    // the edit time to arrive.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(doc->pCurrent);
    EXPECT_EQ(doc->pCurrent->GetFieldText("姓名"), "王医生的病人");

    frame.Action(ID_VIEW_ENTRY)->trigger();
    auto *entry = qobject_cast<CStringGridView *>(frame.centralWidget());
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(frame.DateBar()->isHidden());
    EXPECT_EQ(frame.DatePicker()->date(), QDate::currentDate());
    EXPECT_EQ(entry->GetCellText(1, entry->ColumnOf("姓名")), "王医生的病人");
    // The record was made for today, so yesterday's view must not show it: the grid falls back to
    // two rows, numbered 0 and 1.
    frame.DatePicker()->setDate(QDate::currentDate().addDays(-1));
    EXPECT_EQ(entry->ViewDate(), QDate::currentDate().addDays(-1));
    EXPECT_EQ(entry->GetRows(), 2);

    frame.Action(ID_VIEW_GRAPHIC)->trigger();
    // Objects released with deleteLater go only when their deferred delete is delivered, so it is
    // sent by hand after the view change.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.DateBar()->isHidden());
}

namespace {

class EntryDownload : public ModuleHostFixture
{
};

} // namespace

TEST_F(EntryDownload, ABarcodeFillsTheRowThroughAPlugInsOwnConnection)
{
    installPlugIns({"fakeplugin_his"});
    settings.WriteProfileInt(AppSettings::kNetDevice, AppSettings::kNetDeviceCheckPrefix + "病人信息", 1);
    start();
    frame().Action(ID_VIEW_ENTRY)->trigger();
    auto *entry = qobject_cast<CStringGridView *>(frame().centralWidget());
    ASSERT_NE(entry, nullptr);
    const int col = entry->ColumnOf("条码");
    // The focus goes to the barcode cell first, so that GetEditWnd returns that cell's line edit.
    entry->SetFocusCell(1, col);
    auto *barcode = qobject_cast<QLineEdit *>(entry->GetEditWnd());
    ASSERT_NE(barcode, nullptr);
    barcode->setText("B42");
    entry->OnOK();
    EXPECT_TRUE(calls().contains("病人信息 Download 1 1")) << calls().join('\n').toStdString();
    EXPECT_EQ(entry->GetCellText(1, entry->ColumnOf("姓名")), "来自HIS");
    EXPECT_EQ(entry->GetCellText(1, col), "B42");
    EXPECT_EQ(entry->m_focus.row, 2);   // Enter in the barcode column moves down
}
