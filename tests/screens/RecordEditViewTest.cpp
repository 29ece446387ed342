/*
 * Drives the record editor through its grid and checks the stored field, what the cell shows, and
 * the notices or messages an edit causes. A typical test puts the document on a sample number with
 * ready(), may hand it a record through SetCurrentRecord, and only then calls makeView(), which
 * builds the view on that document. type() plays the operator: it sets the cell's text and lets
 * the posted work run, so the record hand-over and the reload of the lines are finished when it
 * returns. stored() then reads the field back through the host, independently of the view.
 */
#include "RecordViewFixture.h"

#include "model/CViscSet.h"
#include "screens/CEditGrid.h"
#include "screens/CGridItemKinds.h"
#include "screens/CGridItemVisc.h"
#include "screens/CRecordEditView.h"
#include "widgets/ViewFactory.h"
#include "screens/RegisterScreens.h"
#include "support/ScreenSize.h"
#include "support/WidgetInput.h"

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTreeWidget>

namespace {

class RecordEditView : public RecordViewFixture
{
protected:
    // A single-position document with position 0 current at sample number serial.
    TestDoc &ready(int serial)
    {
        // Both values must be in place before makeView(): the sample number line shows nSerial
        // when there is no record, and an edit needs a current position before it can make one.
        TestDoc &d = makeDoc("Avrel");
        d.nCurrentHole = 0;
        d.holes[0].nSerial = serial;
        return d;
    }
    // The caller owns the view, which has no parent. No frame sends the initial update here, so it
    // is called by hand. The view is not shown; a test that opens a cell editor or scrolls does
    // that itself.
    std::unique_ptr<CRecordEditView> makeView()
    {
        auto v = std::make_unique<CRecordEditView>(nullptr, doc.get());
        v->resize(360, 700);
        v->OnInitialUpdate();
        return v;
    }
    // Commits a text into the line as the operator's edit does.
    static void type(CEditGrid &grid, const QString &item, const QString &text)
    {
        // Setting the text directly passes by the cell editor and its length limit, so texts
        // longer than an operator could type reach the view too. A failed ASSERT leaves only this
        // helper, and the calling test goes on.
        CGridItem *cell = grid.FindItem(item);
        ASSERT_TRUE(cell) << item.toStdString();
        // setText also works on a locked line, so the flag is checked to keep a test from making
        // an edit the operator could not make.
        ASSERT_TRUE(cell->flags() & Qt::ItemIsEditable) << item.toStdString();
        cell->setText(CPropertyGrid::kValueColumn, text);
        settle();
    }
    static QStringList names(const QList<QTreeWidgetItem *> &lines)
    {
        QStringList list;
        for (QTreeWidgetItem *line : lines)
            list << line->text(0);
        return list;
    }
};

TEST_F(RecordEditView, CategoriesInTheFixedOrderThenTheOthersAndCellKindsByNameFirst)
{
    ready(3);
    // One class lies outside the fixed five and must come last, the other must stay hidden. The
    // rows go in before the view is built so that its grid has them.
    data.Execute("INSERT INTO Items (Name, Unit, Class, Test, \"Order\", EditType) VALUES "
                 "('血型', '', '血库', 1, 0, ''), ('备注', '', '系统', 1, 1, '')");
    auto view = makeView();
    CEditGrid &grid = *view->Grid();
    EXPECT_EQ(ViewFactory::IdOf(&grid), 104);
    // "生化结果" has no test items; "系统" is never shown; others follow the fixed five.
    EXPECT_EQ(names(grid.Categories()), (QStringList{"基本信息", "测试结果", "换算结果", "其它结果", "血库"}));
    EXPECT_TRUE(grid.Categories().first()->isFirstColumnSpanned());
    EXPECT_TRUE(dynamic_cast<CGridItemID *>(grid.FindItem("序号")));
    EXPECT_TRUE(dynamic_cast<CGridItemDate *>(grid.FindItem("日期")));
    EXPECT_TRUE(dynamic_cast<CGridItemSex *>(grid.FindItem("性别")));
    EXPECT_TRUE(dynamic_cast<CGridItemTest *>(grid.FindItem("血浆粘度")));
    // Name rules come before the class rule.
    auto *visc = dynamic_cast<CGridItemVisc *>(grid.FindItem("全血粘度"));
    // The parent line is locked because the viscosities are held by its child lines.
    ASSERT_TRUE(visc);
    EXPECT_FALSE(visc->flags() & Qt::ItemIsEditable);
    // Without a record: one line a reference rate, no values; the position's number.
    ASSERT_EQ(visc->childCount(), 9);
    // Child 0 is the heading, so nine children are the heading and eight rates, with rate 200 last
    // at index 8.
    EXPECT_EQ(visc->child(0)->text(0), "切变率(1/s)");
    EXPECT_EQ(visc->child(0)->text(1), "粘度(mPa.s)");
    EXPECT_EQ(visc->child(8)->text(0), "200");
    EXPECT_EQ(visc->child(8)->text(1), "");
    EXPECT_EQ(grid.FindItem("序号")->Value(), "3");
    EXPECT_EQ(grid.FindItem("科别")->Value(), "");
    // Options: Lib names of the item's class; the sexes.
    EXPECT_EQ(CPropertyGrid::Options(grid.FindItem("科别")).first(), "内科");
    EXPECT_EQ(CPropertyGrid::Options(grid.FindItem("性别")), (QStringList{"女", "男"}));
    EXPECT_EQ(grid.FindItem("年龄")->unit, "岁");

    // A line with options is edited in an editable drop-down, any other in a line edit.
    view->show();
    // Qt puts an item's editor under the tree's viewport, which is why the combo box is searched
    // for there.
    grid.tree()->editItem(grid.FindItem("科别"), 1);
    auto *combo = grid.tree()->viewport()->findChild<QComboBox *>();
    ASSERT_TRUE(combo);
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->itemText(1), "心内科");
}

TEST_F(RecordEditView, LoginNamesAreReadOnlyWhilePromptLogIsOnTimeAndDateAlways)
{
    for (int promptLog : {1, 0}) {
        SCOPED_TRACE(promptLog);
        // The setting is written before the view is built, and each pass builds its own document
        // and view.
        setSetting(AppSettings::kPromptLog, promptLog);
        ready(1);
        auto view = makeView();
        CEditGrid &grid = *view->Grid();
        for (const char *name : {"检验医生", "核对医生"})
            EXPECT_EQ(bool(grid.FindItem(name)->flags() & Qt::ItemIsEditable), promptLog == 0) << name;
        for (const char *name : {"时间", "日期"})
            EXPECT_FALSE(grid.FindItem(name)->flags() & Qt::ItemIsEditable) << name;
        // An ordinary line stays editable in both passes, which shows that the locks belong to
        // single lines and not to the whole grid.
        EXPECT_TRUE(grid.FindItem("姓名")->flags() & Qt::ItemIsEditable);
        // The view was built on a plain pointer to the document, so it goes before the next pass
        // calls makeDoc again.
        view.reset();
    }
}

// On a 1400x900 screen a name pasted into the record editor keeps the column's 50
// characters, and the status bar says that the rest was cut; no box waits for an answer.
TEST_F(RecordEditView, APastedTextLongerThanItsColumnIsCutWithANote)
{
    if (!RunOnScreen(QSize(1400, 900)))
        return;
    ready(9);
    auto view = makeView();
    view->show();
    CEditGrid &grid = *view->Grid();
    // The real line edit is opened here because type() would set the cell's text without any paste
    // taking place.
    grid.tree()->editItem(grid.FindItem("姓名"), CPropertyGrid::kValueColumn);
    auto *line = grid.tree()->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(line);
    prompter().clear();
    // 60 characters are ten more than the column holds, so 50 must be left in the line.
    QGuiApplication::clipboard()->setText(QString(60, QChar(u'张')));
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(line->text(), QString(50, QChar(u'张')));
    EXPECT_EQ(host2.statusTexts, QStringList{"输入的文字超过了50个字符, 超出的部分已被截去。"});
    EXPECT_TRUE(prompter().messages().isEmpty());
}

TEST_F(RecordEditView, StoresTypedTextsIntoTheRecord)
{
    ready(4);
    // release() hands the record to the document, which keeps it as pCurrent.
    doc->SetCurrentRecord(makeRecord(4, {{"血浆粘度", DaoValue(1.5f)}, {"姓名", DaoValue("李四")}}).release());
    auto view = makeView();
    CEditGrid &grid = *view->Grid();
    EXPECT_EQ(grid.FindItem("血浆粘度")->Value(), "1.50 mPa·s");

    struct Case
    {
        const char *item;
        const char *typed;
        DaoValue expected;
    };
    // The cases run in order on one record, so a row may rest on the one before it: "abc" expects
    // the 1.85 stored just before. "nk" is replaced by the Lib name it stands for, while the text
    // after it matches no code and is stored as typed, quote and semicolon included. For the sex,
    // false is 女 and true is 男.
    const Case cases[] = {
        {"血浆粘度", "1.85 mPa·s", DaoValue(1.85f)},   // the number before a unit
        {"血浆粘度", "abc", DaoValue(1.85f)},          // no number: nothing changes
        {"血浆粘度", "", DaoValue()},                  // emptied: Null
        {"科别", "nk", DaoValue("内科")},              // a Lib code of the item's class
        {"科别", "xx'; DROP TABLE Lib; --", DaoValue("xx'; DROP TABLE Lib; --")},
        {"姓名", "", DaoValue()},
        {"性别", "女", DaoValue(false)},
        {"性别", "男", DaoValue(true)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.item) + " <- " + c.typed);
        const size_t before = announced.size();
        type(grid, c.item, c.typed);
        const DaoValue value = stored(4, c.item);
        EXPECT_EQ(value.isNull(), c.expected.isNull());
        if (!c.expected.isNull()) {
            EXPECT_EQ(VariantToText(value), VariantToText(c.expected));
        }
        // The cell shows the stored value again (after the edit notice reloads it).
        EXPECT_EQ(grid.FindItem(c.item)->Value(), grid.FindItem(c.item)->WithUnit(VariantToText(value)));
        // Only the text without a number goes unannounced. Emptying a field is a change as well
        // and must be announced.
        EXPECT_EQ(announced.size() > before, QString(c.typed) != "abc");
    }
    // The typed text with SQL in it was handled as a value, so the table is still there.
    EXPECT_TRUE(library.HasTable("Lib"));
}

TEST_F(RecordEditView, ANewSampleNumberSwitchesToThatRecordAndLeavesTheOldOne)
{
    ready(5);
    // The returned record object is dropped at once. Its row was already written by Update(), and
    // the view has to find it by number.
    makeRecord(7, {{"姓名", DaoValue("王五")}});
    doc->SetCurrentRecord(makeRecord(5, {{"姓名", DaoValue("赵六")}}).release());
    auto view = makeView();
    CEditGrid &grid = *view->Grid();
    type(grid, "序号", "7");
    EXPECT_EQ(doc->holes[0].nSerial, 7);
    ASSERT_TRUE(doc->pCurrent);
    EXPECT_EQ(doc->pCurrent->GetFieldInt("序号"), 7);
    EXPECT_EQ(view->Record(), doc->pCurrent.get());
    EXPECT_EQ(grid.FindItem("姓名")->Value(), "王五");
    // A typed sample number selects a record and does not renumber the current one: record 5 keeps
    // both its name and its number.
    EXPECT_EQ(VariantToText(stored(5, "姓名")), "赵六");
    EXPECT_EQ(stored(5, "序号").toInt64(), 5);

    // A number without a record: no record shown, the position keeps the number.
    type(grid, "序号", "8");
    // Unlike an edit in another line, a new number alone makes no record.
    EXPECT_FALSE(doc->pCurrent);
    EXPECT_EQ(doc->holes[0].nSerial, 8);
    EXPECT_EQ(grid.FindItem("序号")->Value(), "8");
    EXPECT_EQ(grid.FindItem("姓名")->Value(), "");
    // Not a number: the line shows the number again.
    type(grid, "序号", "x");
    EXPECT_EQ(grid.FindItem("序号")->Value(), "8");
}

TEST_F(RecordEditView, AnEditWithoutARecordMakesTodaysRecordOfThePosition)
{
    ready(12);
    auto view = makeView();
    CommandState print;
    ASSERT_TRUE(view->OnUpdateCommand(CRecordEditView::ID_FILE_PRINT, print));
    // There is nothing to print until a record exists; the same query after the edit must report
    // the command enabled.
    EXPECT_FALSE(print.enabled);
    type(*view->Grid(), "姓名", "张三");
    ASSERT_TRUE(doc->pCurrent);
    EXPECT_EQ(doc->pCurrent->GetFieldInt("序号"), 12);
    EXPECT_EQ(VariantToText(stored(12, "姓名")), "张三");
    EXPECT_EQ(view->Record(), doc->pCurrent.get());
    EXPECT_EQ(view->Grid()->FindItem("姓名")->Value(), "张三");
    ASSERT_TRUE(view->OnUpdateCommand(CRecordEditView::ID_FILE_PRINT, print));
    EXPECT_TRUE(print.enabled);
    ASSERT_TRUE(view->OnCommand(CRecordEditView::ID_FILE_PRINT));
    // The host is given the record's TestDataID, not the sample number 12 shown in the grid.
    EXPECT_EQ(host2.printed, QList<int>{doc->pCurrent->GetFieldInt("TestDataID")});

    // Without a current position nothing is written.
    doc->SetCurrentRecord(nullptr);
    doc->nCurrentHole = -1;
    type(*view->Grid(), "姓名", "无人");
    EXPECT_FALSE(doc->pCurrent);
}

TEST_F(RecordEditView, TheGridDroppedBeforeItsPostedRecordArrivesLeavesNothingBehind)
{
    ready(13);
    auto view = makeView();
    // type() is avoided because it would run the posted hand-over. The value is written to the
    // database at once, but the record reaches the document only through the queue, so the name is
    // stored while pCurrent stays empty.
    view->Grid()->FindItem("姓名")->setText(1, "孙七");
    view.reset();   // the queued hand-over goes with the grid
    settle();
    EXPECT_FALSE(doc->pCurrent);
    EXPECT_EQ(VariantToText(stored(13, "姓名")), "孙七");
}

// A value is being typed when the run selects the next position.
TEST_F(RecordEditView, AnEditUnderWayGoesIntoItsOwnRecordWhenTheCurrentRecordChanges)
{
    TestDoc &d = makeDoc("Bexan");
    d.bInitDone = true;
    // Positions 2 and 3 carry samples 12 and 13, so selecting the other position also changes the
    // current record.
    ASSERT_TRUE(d.QueueTest(2, 0, 12, false, false));
    ASSERT_TRUE(d.QueueTest(3, 0, 13, false, false));
    makeRecord(12, {{"姓名", DaoValue("甲")}});
    makeRecord(13, {{"姓名", DaoValue("乙")}});
    d.SelectHole(2);
    auto view = makeView();
    // An open editor commits when it loses the focus, so the window has to be active for the focus
    // to behave as it does in use.
    ASSERT_TRUE(WidgetInput::ShowActive(view.get()));
    CEditGrid &grid = *view->Grid();
    // Unlike type(), this leaves the editor open with its text uncommitted, which is the state the
    // record change has to meet.
    auto typeInto = [&](const QString &text) {
        grid.tree()->setCurrentItem(grid.FindItem("姓名"), 1);
        grid.tree()->editItem(grid.FindItem("姓名"), 1);
        auto *line = grid.tree()->viewport()->findChild<QLineEdit *>();
        ASSERT_TRUE(line);
        line->setFocus();
        line->setText(text);
    };

    // Hint 2 comes first: the edit is stored into the record it was typed for.
    typeInto("甲改");
    d.SelectHole(3);
    settle();
    EXPECT_EQ(VariantToText(stored(12, "姓名")), "甲改");
    EXPECT_EQ(VariantToText(stored(13, "姓名")), "乙");
    EXPECT_EQ(grid.FindItem("姓名")->Value(), "乙");

    // A record handed over without hint 2: the old one is gone, the edit with it.
    typeInto("乙改");
    d.SetCurrentRecord(host.GetTestRecord(12, QDate::currentDate(), false).release());
    settle();
    // Moving the focus would make an editor that is still open commit. Neither record may receive
    // "乙改" from that.
    grid.tree()->setFocus();
    settle();
    EXPECT_EQ(VariantToText(stored(12, "姓名")), "甲改");
    EXPECT_EQ(VariantToText(stored(13, "姓名")), "乙");
    EXPECT_EQ(grid.FindItem("姓名")->Value(), "甲改");
}

TEST_F(RecordEditView, TextsAreLimitedToTheirColumnAndOneThatStillDoesNotFitIsRefused)
{
    // The code "cd" stands for a name of 60 characters, so a text of two characters passes any
    // limit on typing and becomes too long only when the code is replaced.
    library.Execute("INSERT INTO Lib (Code, Name, Class, \"Order\") VALUES ('cd', ?, '科别', 9)",
                    {DaoValue(QString(60, QChar(u'科')))});
    ready(14);
    auto view = makeView();
    view->show();
    CEditGrid &grid = *view->Grid();
    grid.tree()->editItem(grid.FindItem("姓名"), 1);
    auto *line = grid.tree()->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->maxLength(), 50);
    grid.EndEdit(false);
    settle();

    // Without a record: a refused text makes none.
    prompter().clear();
    // The 302 characters go past the line edit's limit of 50 because type() sets the cell
    // directly. The refusal must therefore come from storing, with one message.
    type(grid, "姓名", QString(302, QChar(u'名')));
    EXPECT_EQ(prompter().messages().size(), 1);
    EXPECT_FALSE(doc->pCurrent);
    // stored() gives this text when the host finds no row, so the database has no record either,
    // not just the document.
    EXPECT_EQ(VariantToText(stored(14, "序号")), "<no record>");

    doc->SetCurrentRecord(makeRecord(14, {{"科别", DaoValue("内科")}}).release());
    prompter().clear();
    // The message names the item, and both the field and the cell keep the value they had before.
    type(grid, "科别", "cd");
    ASSERT_EQ(prompter().messages().size(), 1);
    EXPECT_TRUE(prompter().messages()[0].contains("科别"));
    EXPECT_EQ(VariantToText(stored(14, "科别")), "内科");
    EXPECT_EQ(grid.FindItem("科别")->Value(), "内科");
}

TEST_F(RecordEditView, EditsReachTheOtherViewsAndSkipTheEditor)
{
    ready(6);
    doc->SetCurrentRecord(makeRecord(6).release());
    auto view = makeView();
    view.get()->Grid();
    // this->view is the fixture's recording view, hidden here by the local editor of the same
    // name. Its hints are cleared so that only the notice of this edit is counted.
    this->view.hints.clear();
    type(*view->Grid(), "姓名", "周八");
    EXPECT_EQ(this->view.kinds(), QList<int>{CHemraDoc::HINT_CURRENT_RECORD});
}

TEST_F(RecordEditView, OutOfRangeValuesTakeTheSettingsColours)
{
    // A COLORREF holds red in its lowest byte and blue in the third, the reverse of the usual RGB
    // notation. The settings are written before the view is built.
    setSetting(AppSettings::kAboveRangeColour, 0x0000FF);   // COLORREF red
    setSetting(AppSettings::kBelowRangeColour, 0xFF0000);   // blue
    ready(9);
    // The values cover the three outcomes of the comparison: above the range gives 1, below it -1,
    // and within it 0.
    auto record = makeRecord(9, {{"性别", DaoValue(false)}, {"血浆粘度", DaoValue(2.0f)}, {"压积", DaoValue(0.30f)},
                                 {"血沉", DaoValue(10.0f)}});
    setModel(*record, 2.5f, 2.0f);
    doc->SetCurrentRecord(record.release());
    auto view = makeView();
    CEditGrid &grid = *view->Grid();
    EXPECT_EQ(grid.FindItem("血浆粘度")->rangeFlag, 1);
    EXPECT_EQ(grid.FindItem("血浆粘度")->data(1, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(grid.FindItem("压积")->rangeFlag, -1);
    EXPECT_EQ(grid.FindItem("压积")->data(1, Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    EXPECT_EQ(grid.FindItem("血沉")->rangeFlag, 0);
    // The viscosity lines: the Visc rows and the ShearRate ranges (female).
    auto *visc = grid.FindItem("全血粘度");
    ASSERT_EQ(visc->childCount(), 9);
    // Index 1 is the first line after the heading. At rate 1 the square root of the rate is 1, so
    // the two Casson coefficients simply add up before squaring, and 20.25 lies above the upper
    // limit of 19.00.
    auto *at1 = dynamic_cast<CGridItemViscItem *>(visc->child(1));
    ASSERT_TRUE(at1);
    EXPECT_EQ(at1->Name(), "1");
    EXPECT_EQ(at1->Value(), "20.25");   // (2.5 + 2)^2
    EXPECT_EQ(at1->rangeFlag, 1);       // female 12.50-19.00
    view->show();
    Render(*view, "RecordEditView");
}

TEST_F(RecordEditView, WithDefaultColoursOutOfRangeTextStaysBlack)
{
    ready(9);
    doc->SetCurrentRecord(makeRecord(9, {{"血浆粘度", DaoValue(2.0f)}}).release());
    auto view = makeView();
    // No colour is set in this test. The comparison still marks the value as above its range; only
    // the colour makes no difference to be seen.
    EXPECT_EQ(view->Grid()->FindItem("血浆粘度")->rangeFlag, 1);
    EXPECT_EQ(view->Grid()->FindItem("血浆粘度")->data(1, Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
}

TEST_F(RecordEditView, AnyViscosityOrTestResultRecomputesTheIndicesAtOnce)
{
    ready(10);
    auto record = makeRecord(10, {{"血浆粘度", DaoValue(1.5f)}, {"压积", DaoValue(0.45f)}});
    setModel(*record, 1.8f, 2.0f);
    doc->SetCurrentRecord(record.release());
    auto view = makeView();
    CEditGrid &grid = *view->Grid();
    // At 30 1/s (not one of the rates 1 and 200): the middle flow resistance follows.
    const auto lineAt30 = [&grid]() -> CGridItem * {
        // The line is searched for anew on every call, since an edit replaces the viscosity lines
        // and a pointer kept from before would be stale. Null means that no line has this rate.
        QTreeWidgetItem *visc = grid.FindItem("全血粘度");
        for (int i = 0; i < visc->childCount(); ++i) {
            if (visc->child(i)->text(0) == "30")
                return dynamic_cast<CGridItem *>(visc->child(i));
        }
        return nullptr;
    };
    ASSERT_TRUE(lineAt30());
    lineAt30()->setText(1, "10");
    settle();   // the edit notice rebuilds the viscosity lines
    ASSERT_TRUE(lineAt30());
    EXPECT_EQ(lineAt30()->Value(), "10.00");
    EXPECT_NEAR(stored(10, "中切流阻").toDouble(), 69.93, 1e-3);
    EXPECT_EQ(grid.FindItem("中切流阻")->Value(), "69.93");
    // A test result: the plasma-relative indices follow.
    type(grid, "血浆粘度", "2");
    // The viscosity of 10 entered at 30 1/s divided by the new plasma value 2 gives 5.00, so this
    // also shows that the earlier edit is still in use.
    EXPECT_EQ(grid.FindItem("全血中切相对指数")->Value(), "5.00");
}

TEST_F(RecordEditView, ASexChangeRecomputesTheComparisonsWithTheNewRanges)
{
    ready(11);
    // 0.49 lies between the upper limits of the two sexes, so the flag can change through the sex
    // alone while the value stays as it is.
    doc->SetCurrentRecord(makeRecord(11, {{"性别", DaoValue(false)}, {"压积", DaoValue(0.49f)}}).release());
    auto view = makeView();
    CEditGrid &grid = *view->Grid();
    EXPECT_EQ(grid.FindItem("压积")->rangeFlag, 1);   // female 0.37-0.48
    type(grid, "性别", "男");
    EXPECT_EQ(grid.FindItem("性别")->Value(), "男");
    EXPECT_EQ(grid.FindItem("压积")->rangeFlag, 0);   // male 0.40-0.50
}

TEST_F(RecordEditView, TheQueryViewKeepsItsRecordAndDropsItWhenTheQueryIsReplaced)
{
    ready(14);
    makeRecord(14, {{"姓名", DaoValue("查询")}});
    // The record is made before the query is opened so that the query finds it, and bQueryView is
    // set before the view is built.
    doc->OpenQuery(QString());
    doc->bQueryView = true;
    auto view = makeView();
    EXPECT_EQ(view->Record(), doc->pQuery.get());
    EXPECT_EQ(view->Grid()->FindItem("姓名")->Value(), "查询");
    doc->SetCurrentRecord(makeRecord(15).release());   // hint 3: ignored
    EXPECT_EQ(view->Record(), doc->pQuery.get());
    doc->OpenQuery(QString());                          // hint 7: the old query is gone
    // The document owns the query and has replaced it, so the view must not keep the old pointer.
    // It does not take up the new query by itself but stays empty.
    EXPECT_EQ(view->Record(), nullptr);
    EXPECT_EQ(view->Grid()->FindItem("姓名")->Value(), "");
}

TEST_F(RecordEditView, TheTestScreensRightPaneShowsTheEditor)
{
    ready(1);
    // The pane is created by its class name, so the screens are registered first.
    RegisterScreens();
    QWidget *pane = ViewFactory::Create("CTestContainView", nullptr, ViewFactory::kFirstPaneId);
    // The pane is created without a parent, so the test has to delete it.
    std::unique_ptr<QWidget> owner(pane);
    ViewFactory::SendInitialUpdate(pane);
    // findChildren searches at every depth, so the editor may sit inside nested panes.
    EXPECT_FALSE(pane->findChildren<CRecordEditView *>().isEmpty());
}

} // namespace

namespace {

TEST_F(RecordEditView, AnEditKeepsTheLinesInView)
{
    ready(16);
    doc->SetCurrentRecord(makeRecord(16).release());
    auto view = makeView();
    view->show();
    QScrollBar *bar = view->Grid()->tree()->verticalScrollBar();
    bar->setValue(bar->maximum());
    const int bottom = bar->value();
    // Without a scroll range the last check would compare 0 with 0 and prove nothing.
    ASSERT_GT(bottom, 0);
    // The edit reloads the lines, and the scroll position has to come through that unchanged.
    type(*view->Grid(), "血小板聚集率", "12");
    EXPECT_EQ(VariantToText(stored(16, "血小板聚集率")), "12.00");
    EXPECT_EQ(bar->value(), bottom);
}

} // namespace
