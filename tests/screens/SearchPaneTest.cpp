/*
 * Drives the search form, the result list and the record editor over a real document and database.
 * Tests insert records, open a query on doc and then act through clicks, keys or command ids. They
 * check the list's cells, the tables themselves or what search has logged. The list and the editor
 * share doc and its pQuery, so moving in one moves the record in the other. The editor is made
 * when the host is asked for it through search.central, which is why tests assert that it exists
 * before using it.
 */
#include "SearchFixture.h"

#include "screens/CQueryAdvanceView.h"
#include "screens/CQueryContainerView.h"
#include "screens/CQueryResultEditView.h"
#include "screens/CQueryView.h"
#include "screens/RawDataWindow.h"
#include "screens/CGroupView.h"
#include "platform/CSettingsStore.h"
#include "platform/DaoException.h"
#include "support/ScreenSize.h"
#include "support/WidgetInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <sqlite3.h>

namespace {

class SearchPaneTest : public SearchFixture
{
protected:
    void SetUp() override
    {
        SearchFixture::SetUp();
        pane = std::make_unique<CQueryContainerView>(nullptr, doc.get());
        pane->resize(300, 500);
        // Builds the editor on the first request and returns the same one afterwards, so its state
        // lasts through a test. The fixture keeps ownership; callers get a bare pointer. Other
        // class names get nullptr.
        search.central = [this](const QString &className, int) -> QWidget * {
            if (className != "CQueryResultEditView")
                return nullptr;
            if (!editor) {
                editor = std::make_unique<CQueryResultEditView>(nullptr, doc.get());
                editor->resize(500, 400);
                editor->OnInitialUpdate();
            }
            return editor.get();
        };
    }
    void TearDown() override
    {
        // Both views were built on doc, so they go before the base fixture is torn down.
        editor.reset();
        pane.reset();
        SearchFixture::TearDown();
    }
    CQueryResultView &list() { return *pane->List(); }
    // Every record found, in the list.
    void searchAll()
    {
        doc->OpenQuery(QString());
    }
    QList<QString> column(int c)
    {
        QList<QString> cells;
        for (int row = 0; row < list().RowCount(); ++row)
            cells << list().CellText(row, c);
        return cells;
    }
    // Changes the selection alone: the current index, and with it the current record, stays where
    // it was. Tests use this to tell commands on the selected rows from those on the current one;
    // focus below moves both.
    void select(std::initializer_list<int> rows)
    {
        list().clearSelection();
        for (int row : rows)
            list().selectionModel()->select(list().model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void focus(int row)
    {
        list().selectionModel()->setCurrentIndex(list().model()->index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Needs an editor with a record in it. After a new search ShownRecord is null, so test that
    // first.
    int shownSerial() { return editor->ShownRecord()->GetFieldInt(QStringLiteral("序号")); }
    // Three records of one day found, the first shown in the record editor.
    void showFirstOfThree()
    {
        for (int serial : {1, 2, 3})
            addRecord(serial, QDate(2024, 5, 3), QStringLiteral("患者%1").arg(serial));
        searchAll();
        list().show();
        focus(0);
        // The test may have switched search.central off, in which case there is no editor to show.
        if (editor)
            editor->show();
    }

    std::unique_ptr<CQueryContainerView> pane;
    std::unique_ptr<CQueryResultEditView> editor;
};

TEST_F(SearchPaneTest, HintsSwitchBetweenFormAndList)
{
    const QDate today = QDate::currentDate();
    addRecord(2, today, QStringLiteral("张三"));
    addRecord(1, today, QStringLiteral("李四"));
    addRecord(3, today.addDays(-3), QStringLiteral("王五"));
    EXPECT_FALSE(pane->IsListShown());
    // "立即查询" with the defaults: today's records.
    pane->Form()->findChild<QPushButton *>("1049")->click();
    EXPECT_TRUE(pane->IsListShown());
    // Serial 2 was inserted before serial 1, so this order comes from the query and not from
    // insertion. Serial 3 is three days old and falls outside the form's default day.
    EXPECT_EQ(column(1), (QList<QString>{"1", "2"}));
    EXPECT_EQ(column(2), (QList<QString>{"李四", "张三"}));
    EXPECT_EQ(pane->CountText(), "共 2 条记录");
    Render(*pane, "search-list");
    doc->UpdateAllViews(nullptr, CHemraDoc::HINT_SHOW_QUERY);
    EXPECT_FALSE(pane->IsListShown());
    // Going back to the form also empties the list and its count; the list shown again by
    // ID_SHOW_LIST is not the old result.
    EXPECT_EQ(list().RowCount(), 0);
    EXPECT_EQ(pane->CountText(), "共 0 条记录");
    pane->OnCommand(CQueryContainerView::ID_SHOW_LIST);
    EXPECT_TRUE(pane->IsListShown());
}

TEST_F(SearchPaneTest, FormEnablesByItsBoxesAndShowsTheExtraGrid)
{
    CQueryView &form = *pane->Form();
    pane->show();
    EXPECT_TRUE(form.Control(1054)->isEnabled());
    EXPECT_FALSE(form.Control(1026)->isEnabled());
    EXPECT_FALSE(form.Control(1007)->isEnabled());
    // 1051 switches 1026 on, but both depend on the date box 1023. With that box off, 1026 is
    // disabled although 1051 was chosen just before.
    form.Control<QAbstractButton>(1051)->click();
    EXPECT_TRUE(form.Control(1026)->isEnabled());
    form.Control<QAbstractButton>(1023)->click();   // the date box off
    EXPECT_FALSE(form.Control(1051)->isEnabled());
    EXPECT_FALSE(form.Control(1026)->isEnabled());
    form.Control<QAbstractButton>(1033)->click();
    EXPECT_TRUE(form.Control(1007)->isEnabled());

    auto *advanced = form.Control<QPushButton>(CQueryView::IDC_ADVANCED);
    advanced->click();
    EXPECT_EQ(advanced->text(), "高级<<");
    CQueryAdvanceView &grid = *form.AdvanceGrid();
    EXPECT_TRUE(grid.isVisible());
    // The extra grid does not offer the name as a field, while the department is on offer.
    EXPECT_FALSE(grid.OfferedFields().contains("姓名"));
    EXPECT_TRUE(grid.OfferedFields().contains("科别"));
    // Saving into the last row adds an empty one; showing the grid again starts over.
    QString text = QStringLiteral("  科别 ");
    // The blanks around the text are trimmed on saving. The grid had one row, the save fills it
    // and a second, empty row follows.
    grid.OnSave(0, 0, text);
    EXPECT_EQ(grid.GetCellText(0, 0), "科别");
    EXPECT_EQ(grid.GetRows(), 2);
    grid.SetFocusCell(0, 1);
    Render(*pane, "search-form-extra-grid");
    advanced->click();
    EXPECT_EQ(advanced->text(), "高级>>");
    advanced->click();
    EXPECT_EQ(grid.GetRows(), 1);
    EXPECT_TRUE(grid.GetCellText(0, 0).isEmpty());
}

// The serials, names and days are chosen so that each column gives a different order. As text the
// serials would run 10, 100, 2, 5, 7; by value they run 2, 5, 7, 10, 100. By Unicode 张 would come
// before 李 and 王, but by GBK it comes last.
TEST_F(SearchPaneTest, SortsByTheFieldsStoredType)
{
    const QDate day(2024, 5, 3);
    addRecord(100, day, QStringLiteral("张三"));
    addRecord(2, day.addDays(1), QStringLiteral("10"));
    addRecord(10, day.addDays(2), QStringLiteral("李四"));
    addRecord(5, day.addDays(3), QStringLiteral("2"));
    addRecord(7, day.addDays(4), QStringLiteral("王五"));
    searchAll();
    list().SortByColumn(1);   // a number: by value
    EXPECT_EQ(column(1), (QList<QString>{"2", "5", "7", "10", "100"}));
    list().SortByColumn(2);   // a text: by its GBK bytes, digits first, then pinyin
    EXPECT_EQ(column(2), (QList<QString>{"10", "2", "李四", "王五", "张三"}));
    list().SortByColumn(2);   // a second click keeps the order
    EXPECT_EQ(column(2), (QList<QString>{"10", "2", "李四", "王五", "张三"}));
    list().SortByColumn(0);
    // Column 0 is the date. The records were added on rising days, so sorting by it restores the
    // order of insertion.
    EXPECT_EQ(column(1), (QList<QString>{"100", "2", "10", "5", "7"}));
}

// A long list sorts in one read of the column, not one statement a row.
TEST_F(SearchPaneTest, SortingReadsTheColumnOnceAndKeepsTheSelectionWithItsRecords)
{
    const QDate day(2024, 5, 3);
    constexpr int kRows = 300;
    for (int serial = 1; serial <= kRows; ++serial)
        addRecord(serial, day, QStringLiteral("患者%1").arg(kRows - serial, 3, 10, QLatin1Char('0')));
    // Names alike in their first eight GBK bytes.
    addRecord(kRows + 1, day, QStringLiteral("患者1501乙"));
    addRecord(kRows + 2, day, QStringLiteral("患者1501甲"));
    addRecord(kRows + 3, day, QStringLiteral("患者1501"));
    doc->OpenQuery(QStringLiteral("日期 = ?"), {DaoValue(day)});
    // A record added after the search, outside its condition, sorts with the others.
    doc->pQuery->AddNew();
    // A sort that read its keys through the search condition alone would find none for this row.
    // Its name belongs after the three 1501 names, since the digit 1 is lower than the letter a.
    doc->pQuery->SetFieldValue(QStringLiteral("序号"), DaoValue(kRows + 4));
    doc->pQuery->SetFieldValue(QStringLiteral("姓名"), DaoValue(QStringLiteral("患者150a")));
    doc->pQuery->Update();
    list().Refill();
    select({0, 5});
    // NoUpdate moves the focus to row 5 and leaves both selected rows selected.
    list().selectionModel()->setCurrentIndex(list().model()->index(5, 0), QItemSelectionModel::NoUpdate);

    int statements = 0;
    sqlite3_trace_v2(
        data.handle(), SQLITE_TRACE_STMT,
        [](unsigned, void *count, void *, void *) {
            ++*static_cast<int *>(count);
            return 0;
        },
        &statements);
    list().SortByColumn(2);
    // Tracing ends before the cells are read, so those reads are not counted, and before the local
    // counter goes out of scope.
    sqlite3_trace_v2(data.handle(), 0, nullptr, nullptr);
    // One statement a row would give more than 300. The bound leaves room for a few fixed
    // statements without tying the test to their exact number.
    EXPECT_LT(statements, 10);

    // There are 300 numbered names, three alike and one added later, 304 rows in all, so the last
    // index is 303.
    const int last = kRows + 3;
    ASSERT_EQ(list().RowCount(), last + 1);
    EXPECT_EQ(list().CellText(0, 2), "患者000");
    EXPECT_EQ(list().CellText(last, 2), "患者299");
    QList<QString> middle;
    // Names 000 to 150 fill rows 0 to 150. The four extra names follow in rows 151 to 154 and push
    // 患者151 down to row 155.
    for (int row = 150; row <= 155; ++row)
        middle << list().CellText(row, 2);
    EXPECT_EQ(middle, (QList<QString>{"患者150", "患者1501", "患者1501甲", "患者1501乙", "患者150a", "患者151"}));
    // Serials 1 and 6 were selected, 6 focused: names 299 and 294, at the end now.
    EXPECT_EQ(list().SelectedRows(), (QList<int>{last - 5, last}));
    EXPECT_EQ(list().currentIndex().row(), last - 5);
}

TEST_F(SearchPaneTest, PrintsAndUploadsInListOrderAndComesBack)
{
    const QDate day(2024, 5, 3);
    // By name (pinyin): 丙 < 丁 < 甲 < 乙.
    addRecord(10, day, QStringLiteral("丁"));
    addRecord(20, day, QStringLiteral("甲"));
    addRecord(30, day, QStringLiteral("乙"));
    addRecord(40, day, QStringLiteral("丙"));
    searchAll();
    list().SortByColumn(2);
    ASSERT_EQ(column(1), (QList<QString>{"40", "10", "20", "30"}));
    // Puts the current record on serial 30. Printing walks the shared recordset over the selected
    // rows, so it has to return to this record afterwards.
    focus(3);
    const int before = doc->pQuery->GetFieldInt(QStringLiteral("序号"));
    select({0, 2, 3});
    list().OnCommand(CQueryResultView::ID_PRINT);
    // Rows 0, 2 and 3 of the sorted list. By insertion the same records would come as 20, 30, 40,
    // so this shows that the list's order is followed.
    EXPECT_EQ(search.printed, (QList<int>{40, 20, 30}));
    EXPECT_EQ(doc->pQuery->GetFieldInt(QStringLiteral("序号")), before);

    list().OnCommand(CQueryResultView::ID_UPLOAD);
    ASSERT_EQ(search.uploads.size(), 1);
    QList<int> serials;
    // Uploads carry TestDataID values, not serials, so each is looked up before the order is
    // compared.
    for (int id : search.uploads[0])
        serials << count(QStringLiteral("SELECT 序号 FROM TestData WHERE TestDataID = %1").arg(id));
    EXPECT_EQ(serials, (QList<int>{40, 20, 30}));
    search.uploaders = false;
    CommandState state;
    list().OnUpdateCommand(CQueryResultView::ID_UPLOAD, state);
    EXPECT_FALSE(state.enabled);

    select({1});
    // The host now has no central view to give; the export must work from the selected record
    // alone. Row 1 of the sorted list is serial 10.
    search.central = nullptr;
    prompter().answerFile("/tmp/record.svg");
    list().OnCommand(CQueryResultView::ID_EXPORT);
    EXPECT_EQ(search.exported, QStringList{"/tmp/record.svg#10"});
}

// The export's file dialog takes Qt's filter; a name given without ".svg" gets it.
TEST_F(SearchPaneTest, ExportOffersTheSvgFilterAndAddsTheExtension)
{
    addRecord(10, QDate(2024, 5, 3), QStringLiteral("丁"));
    searchAll();
    select({0});
    search.central = nullptr;
    prompter().answerFile("/tmp/record");
    // The answers are taken in the order given, one for each export. The second shows that an
    // extension in capitals counts as present and is not doubled.
    prompter().answerFile("/tmp/other.SVG");
    list().OnCommand(CQueryResultView::ID_EXPORT);
    list().OnCommand(CQueryResultView::ID_EXPORT);
    EXPECT_EQ(search.exported, (QStringList{"/tmp/record.svg#10", "/tmp/other.SVG#10"}));
    const auto calls = prompter().calls();
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.last().kind, CScriptedPrompter::Kind::SaveFile);
    EXPECT_EQ(calls.last().filter, QStringLiteral("SVG 图形 (*.svg)"));
}

TEST_F(SearchPaneTest, DeleteAsksUnlessShiftAndHonoursAllowDelete)
{
    const QDate day(2024, 5, 3);
    for (int serial : {1, 2, 3}) {
        const int id = addRecord(serial, day, QStringLiteral("患者"));
        addVisc(id, 1.0f, 10.0f);
        addVisc(id, 200.0f, 4.0f);
    }
    searchAll();
    list().show();
    select({0, 2});
    // Answering no must leave the rows in place; the message is checked too, as the Shift path
    // further down must not show it.
    prompter().answer(IDNO);
    list().OnCommand(CQueryResultView::ID_DELETE);
    EXPECT_EQ(prompter().messages(), QStringList{"确实要删除选择的记录吗?"});
    EXPECT_EQ(list().RowCount(), 3);

    search.allowDelete = false;
    CommandState state;
    list().OnUpdateCommand(CQueryResultView::ID_DELETE, state);
    EXPECT_FALSE(state.enabled);
    // The disabled command state does not stop a key press, so the key's own path has to respect
    // allowDelete as well.
    QTest::keyClick(&list(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(list().RowCount(), 3);

    search.allowDelete = true;
    prompter().clear();
    select({0, 2});
    QTest::keyClick(&list(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_TRUE(prompter().messages().isEmpty());
    EXPECT_EQ(column(1), QList<QString>{"2"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM TestData"), 1);
    // Three records with two Visc rows each make six; deleting two records must take four of these
    // along.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Visc"), 2);
    EXPECT_EQ(pane->CountText(), "共 1 条记录");

    // A record that cannot be deleted keeps its Visc rows; the error is shown.
    data.Execute("CREATE TRIGGER KeepRecords BEFORE DELETE ON TestData BEGIN SELECT RAISE(ABORT, 'kept'); END");
    select({0});
    prompter().clear();
    QTest::keyClick(&list(), Qt::Key_Delete, Qt::ShiftModifier);
    ASSERT_EQ(prompter().messages().size(), 1);
    EXPECT_TRUE(prompter().messages()[0].contains("kept"));
    EXPECT_EQ(list().RowCount(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Visc"), 2);
}

TEST_F(SearchPaneTest, VerifiesOnlyForALoggedInOperator)
{
    addRecord(1, QDate(2024, 5, 3), QStringLiteral("甲"));
    addRecord(2, QDate(2024, 5, 3), QStringLiteral("乙"));
    searchAll();
    select({1});
    search.guest = true;
    CommandState state;
    list().OnUpdateCommand(CQueryResultView::ID_VERIFY, state);
    EXPECT_FALSE(state.enabled);
    // The command is sent although its state is disabled, which shows that the handler checks for
    // a guest itself.
    list().OnCommand(CQueryResultView::ID_VERIFY);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TestData WHERE 核对医生 IS NOT NULL"), 0);
    search.guest = false;
    // Clears what was announced earlier, so the one entry expected below stems from this
    // verification.
    announced.clear();
    list().OnCommand(CQueryResultView::ID_VERIFY);
    Recordset rs(&data);
    rs.Open(Recordset::dbOpenSnapshot, "SELECT 核对医生, 核对日期 FROM TestData WHERE 序号 = 2");
    EXPECT_EQ(rs.GetFieldValue(0).text(), "张医生");
    // secsTo compares instants, so the current time is first put through wallClock to match the
    // stored value's form. Five seconds allow for a slow run.
    EXPECT_LE(qAbs(rs.GetFieldValue(1).dateTime().secsTo(DaoValue::wallClock(QDateTime::currentDateTime()))), 5);
    EXPECT_EQ(announced.size(), 1u);   // the verified record goes to the automatic uploads
    EXPECT_EQ(count("SELECT COUNT(*) FROM TestData WHERE 核对医生 IS NOT NULL"), 1);
}

TEST_F(SearchPaneTest, RepeatabilityAndRawData)
{
    // Packs two coefficients as consecutive floats. The viscosity at a shear rate is the square of
    // c0 + c1 / sqrt(rate): 1.5 and 2 at rate 1 give 3.5 squared, 12.25.
    auto model = [](float c0, float c1) {
        QByteArray bytes;
        CHemraRecordset::AppendFloat(bytes, c0);
        CHemraRecordset::AppendFloat(bytes, c1);
        return DaoValue(bytes);
    };
    QByteArray raw;
    // The raw values come in pairs of time and shear rate, which the window below lists as two
    // numbered lines.
    for (float v : {0.5f, 120.0f, 1.0f, 60.25f}) CHemraRecordset::AppendFloat(raw, v);
    addRecord(1, QDate(2024, 5, 3), "甲", true, {{"全血粘度数据", model(1.5f, 2.0f)}, {"ViscRaw", DaoValue(raw)}});
    addRecord(2, QDate(2024, 5, 3), "乙");
    addRecord(3, QDate(2024, 5, 3), "丙", true, {{"全血粘度数据", model(1.6f, 2.0f)}});
    searchAll();
    // The second record has no fitted model and is passed over. One record is left, and its spread
    // is zero at each rate.
    select({0, 1});
    list().OnCommand(CQueryResultView::ID_REPEATABILITY);
    EXPECT_EQ(search.repeatability,
              "重复性: \n  1: 0.00%     3: 0.00%\n  5: 0.00%    10: 0.00%\n 50: 0.00%   200: 0.00%\n");
    select({0, 1, 2});
    list().OnCommand(CQueryResultView::ID_REPEATABILITY);
    // c0 1.5 and 1.6, c1 2: at 1/s 12.25 and 12.96 mPa·s.
    EXPECT_EQ(search.repeatability,
              "重复性: \n  1: 3.98%     3: 5.23%\n  5: 5.78%    10: 6.48%\n 50: 7.71%   200: 8.35%\n");

    // The privileged menu carries the raw-data commands.
    QMenu *menu = list().BuildContextMenu();
    EXPECT_EQ(menu->actions().size(), 6);
    // The menu belongs to the caller. It is built anew after the level changes, because its
    // entries are chosen while it is built.
    delete menu;
    search.level = 1000;
    menu = list().BuildContextMenu();
    EXPECT_EQ(menu->actions().size(), 11);
    delete menu;

    focus(0);
    prompter().clear();
    // The record has whole-blood raw data only, so the plasma command ends in a message and opens
    // no window.
    list().OnCommand(CQueryResultView::ID_RAW_PLASMA);
    EXPECT_EQ(prompter().messages(), QStringList{"没有和该记录相关的原始数据."});
    list().OnCommand(CQueryResultView::ID_RAW_WHOLE_BLOOD);
    RawDataWindow *window = nullptr;
    // The command returns no window, so it is looked for among the application's top-level
    // widgets. The test deletes it below, or a later search could find it again.
    for (QWidget *w : qApp->topLevelWidgets()) {
        if (auto *r = qobject_cast<RawDataWindow *>(w))
            window = r;
    }
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Text(), "序号\t时间\t切变率\n1\t0.5\t120\n2\t1\t60.25\n");
    delete window;
}

TEST_F(SearchPaneTest, EditorStepsThroughTheListAndEmptiesOnANewSearch)
{
    showFirstOfThree();
    ASSERT_TRUE(editor);
    EXPECT_EQ(shownSerial(), 1);
    QTabWidget &tabs = *editor->Tabs();
    ASSERT_EQ(tabs.count(), 3);
    QWidget *page = tabs.currentWidget();
    QTest::keyClick(page, Qt::Key_PageDown);
    EXPECT_EQ(shownSerial(), 2);
    QTest::keyClick(page, Qt::Key_PageDown);
    QTest::keyClick(page, Qt::Key_PageDown);   // on the last row: nothing
    EXPECT_EQ(shownSerial(), 3);
    // Paging in the editor moves the list's selection as well, so both stay on the same record.
    EXPECT_EQ(list().SelectedRows(), QList<int>{2});
    QTest::keyClick(page, Qt::Key_PageUp);
    EXPECT_EQ(shownSerial(), 2);
    // The tabs wrap at both ends: back from the first of three to index 2, then forward from there
    // to 0.
    QTest::keyClick(page, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(tabs.currentIndex(), 2);
    QTest::keyClick(tabs.currentWidget(), Qt::Key_Tab);
    EXPECT_EQ(tabs.currentIndex(), 0);
    for (int tab = 0; tab < 3; ++tab) {
        tabs.setCurrentIndex(tab);
        Render(*editor, QStringLiteral("record-editor-tab%1").arg(tab));
    }
    CommandState state;
    editor->OnUpdateCommand(CQueryResultEditView::ID_PRINT, state);
    EXPECT_TRUE(state.enabled);
    editor->OnCommand(CQueryResultEditView::ID_PRINT);
    // Serial 2 is the record in the editor after the page up, and it alone is printed.
    EXPECT_EQ(search.printed, QList<int>{2});

    doc->OpenQuery(QStringLiteral("序号 = ?"), {DaoValue(3)});
    // The new search does find serial 3, but the editor stays empty until a row of the list is
    // focused. Its print command is off as long as it has no record.
    EXPECT_EQ(editor->ShownRecord(), nullptr);
    editor->OnUpdateCommand(CQueryResultEditView::ID_PRINT, state);
    EXPECT_FALSE(state.enabled);
}

// On a 1400x900 screen the record editor's item grid, in the editor's 11-point font, shows
// every text whole: "参考值" takes the width of its longest range with unit, and the fill
// stores no width as the operator's. The header row that takes the focus when the grid is
// shown keeps the header's face.
TEST_F(SearchPaneTest, TheItemGridShowsItsTextsWholeAndItsHeaderRowsInTheirFace)
{
    if (!RunOnScreen(QSize(1400, 900)))
        return;
    const int id = addRecord(1, QDate(2024, 5, 3), QStringLiteral("患者"), true, {{"压积", DaoValue(0.49f)}});
    for (float rate : {1.0f, 5.0f, 200.0f})
        addVisc(id, rate, 5.0f);
    searchAll();
    list().show();
    focus(0);
    ASSERT_TRUE(editor);
    editor->resize(760, 840);
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    CGroupView &grid = *editor->Page(0);
    ASSERT_EQ(grid.m_cellFont.pointSize(), 11);
    bool range = false;
    const QFontMetrics metrics(grid.m_cellFont);
    for (int row = 0; row < grid.GetRows(); ++row) {
        for (int col = 0; col < 3; ++col) {
            const QString text = grid.GetCellText(row, col);
            // Remembers that the longest range was met, since a grid without it would pass the
            // width check and prove nothing.
            range = range || text == QStringLiteral("14.50-22.00 mPa·s");
            // Drawn from 3 pixels into the cell's 1-pixel border.
            EXPECT_LE(metrics.horizontalAdvance(text) + 5, grid.GetColWidth(col)) << text.toStdString();
        }
    }
    EXPECT_TRUE(range);
    // The default of -1 comes back only if no width is stored for column 2. A stored one would be
    // taken for the operator's choice the next time.
    EXPECT_EQ(CSettingsStore(CSettingsStore::kWorkstation).GetProfileInt(grid.WidthSection(), "2", -1), -1);

    EXPECT_EQ(QPoint(grid.m_focus.col, grid.m_focus.row), QPoint(1, 0));
    ASSERT_EQ(grid.RowKindOf(0), CGroupView::kClassRow);
    // Grabs the viewport and looks at the middle of the focused header cell; LPtoDP turns the
    // cell's grid coordinates into those of the picture.
    const QImage picture = grid.viewport()->grab().toImage();
    EXPECT_EQ(picture.pixelColor(grid.LPtoDP(grid.GetCellRect(0, 1)).center()), QColor(200, 200, 255));
    Render(*editor, "item-grid-columns");
}

// The operator types a name into the record editor's grid and leaves the cell open.
TEST_F(SearchPaneTest, APendingEditStaysWithItsRecordWhenTheListMovesOrDeletes)
{
    showFirstOfThree();
    ASSERT_TRUE(editor);
    // Finds the name's row by its label and opens the cell for editing. The text is set but not
    // committed, so whether it is saved depends on what the test does next. An ASSERT in here
    // leaves the lambda, not the test.
    auto typeName = [&](const QString &text) {
        CGroupView &page = *editor->Page(0);
        int row = 0;
        while (row < page.GetRows() && page.GetCellText(row, 0) != "姓名")
            ++row;
        ASSERT_LT(row, page.GetRows());
        page.SetFocusCell(row, 1);
        auto *line = qobject_cast<QLineEdit *>(page.GetEditWnd());
        ASSERT_TRUE(line);
        line->setText(text);
    };
    // Reads from the database and not from the page, which could show an edit that was never
    // saved. A deleted record gives a marker, so it cannot be mistaken for an empty name.
    auto name = [&](int serial) {
        Recordset rs(&data);
        rs.Open(Recordset::dbOpenSnapshot, QStringLiteral("SELECT 姓名 FROM TestData WHERE 序号 = ?"), {DaoValue(serial)});
        return rs.IsEOF() ? QStringLiteral("<gone>") : rs.GetFieldValue(0).text();
    };

    // A click on another row of the list.
    typeName(QStringLiteral("改名一"));
    // The open edit must be written to record 1 before the editor moves on; written after the
    // move, it would land on record 2.
    focus(1);
    EXPECT_EQ(shownSerial(), 2);
    EXPECT_EQ(name(1), "改名一");
    EXPECT_EQ(name(2), "患者2");

    // Delete on the record being edited: its edit goes with it, the next record keeps its name.
    typeName(QStringLiteral("改名二"));
    select({1});
    // Record 3 moves up into the deleted row. An edit committed by row, or after the deletion,
    // would rename it.
    QTest::keyClick(&list(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(name(2), "<gone>");
    EXPECT_EQ(name(3), "患者3");
    EXPECT_EQ(name(1), "改名一");
}

TEST_F(SearchPaneTest, EditorTabsFollowTheTestedClasses)
{
    data.Execute("UPDATE Items SET Test = 0 WHERE Class = '生化结果'");
    // A class of its own with one tested item and a high order number has to appear, and to appear
    // last.
    data.Execute("INSERT INTO Items (Name, Class, Test, \"Order\") VALUES ('自定义项', '附加', 1, 999)");
    CQueryResultEditView classes(nullptr, doc.get());
    classes.OnInitialUpdate();
    EXPECT_FALSE(classes.ItemClasses().contains("生化结果"));
    EXPECT_EQ(classes.ItemClasses().last(), "附加");
    EXPECT_EQ(classes.ItemClasses().first(), "基本信息");

    data.Execute("UPDATE Items SET Test = 0");
    // Built now but filled only by OnInitialUpdate below, after the font is chosen, so it has to
    // pick the font up from where the first editor stored it. The first editor keeps its tabs, as
    // it read the classes earlier.
    CQueryResultEditView none(nullptr, doc.get());
    // The font chosen once is the pages' font in the next editor too.
    QFont chosen(QStringLiteral("Noto Sans CJK SC"));
    chosen.setPixelSize(20);
    screenHost.answer = nullptr;
    search.answer = [&](QDialog &dialog) {
        static_cast<QFontDialog &>(dialog).setCurrentFont(chosen);
        return int(QDialog::Accepted);
    };
    classes.OnCommand(CQueryResultEditView::ID_FONT);
    EXPECT_EQ(QFontInfo(classes.Page(0)->font()).pixelSize(), 20);
    none.OnInitialUpdate();
    // With no item tested there are no class tabs, and the result list is the one tab left.
    ASSERT_EQ(none.Tabs()->count(), 1);
    EXPECT_EQ(none.PageFont().family(), chosen.family());
    EXPECT_EQ(QFontInfo(none.Page(0)->font()).pixelSize(), 20);
    EXPECT_EQ(none.Tabs()->tabText(0), "结果列表");
}

} // namespace
