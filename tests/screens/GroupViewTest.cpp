/*
 * Checks the record grid, the chart page and the analysis page against the database rows behind
 * them. A typical test creates a record through the fixture, may give it a two-coefficient
 * viscosity model with setModel, calls Fill on the view, and then drives an editor or the mouse.
 * It compares what the view shows with what stored() reads back, and some tests count the entries
 * in announced to prove that no write took place. The chart and analysis fixtures derive from
 * GroupView, so they share its document and record helpers. FitEnds and the date parser are tested
 * without a fixture because they are plain static functions.
 */
#include "RecordViewFixture.h"

#include "model/CViscSet.h"
#include "screens/CGroupAnalyseView.h"
#include "screens/CGroupChartView.h"
#include "screens/CGroupView.h"
#include "screens/ItemEditors.h"
#include "support/ScreenSize.h"
#include "support/WidgetInput.h"
#include "widgets/ViewFactory.h"

#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimeEdit>
#include <stdexcept>

namespace {

// The base SetUp has to run first, since makeDoc works on what it prepared. The helpers below
// address rows by item name instead of by number, because the rows depend on the classes passed to
// Fill.
class GroupView : public RecordViewFixture
{
protected:
    void SetUp() override
    {
        RecordViewFixture::SetUp();
        makeDoc("Avrel");
    }
    // The row of an item (column 0), or -1.
    static int rowOf(const CGroupView &grid, const QString &name)
    {
        // The first match wins. Class rows and shear-rate rows are searched too, so "1" or "30"
        // finds the viscosity row of that shear rate.
        for (int row = 0; row < grid.GetRows(); ++row) {
            if (grid.GetCellText(row, 0) == name)
                return row;
        }
        return -1;
    }
    // Opens the value cell's editor, lets the test set it, and commits it with Enter.
    template <class Editor = QLineEdit>
    static void edit(CGroupView &grid, const QString &name, const std::function<void(Editor &)> &set)
    {
        const int row = rowOf(grid, name);
        // A failed ASSERT leaves this helper and not the calling test, which carries on with its
        // next line. Without the check, a misspelled name would put the focus on row -1.
        ASSERT_GE(row, 0) << name.toStdString();
        // Focusing the value column is what opens the editor, so the cast has to come after it.
        // The cast gives null when no editor opened or when it has another type than the test
        // expects.
        grid.SetFocusCell(row, 1);
        auto *editor = qobject_cast<Editor *>(grid.GetEditWnd());
        ASSERT_TRUE(editor) << name.toStdString();
        set(*editor);
        grid.OnOK();
    }
    // Works for plain and for combo editors. Asking edit for a QWidget accepts whatever editor the
    // cell opened, and the lambda then picks the setter. With another editor type nothing is typed
    // and the value is committed as it stood.
    static void typeText(CGroupView &grid, const QString &name, const QString &text)
    {
        edit<QWidget>(grid, name, [&](QWidget &e) {
            if (auto *line = qobject_cast<QLineEdit *>(&e))
                line->setText(text);
            else if (auto *combo = qobject_cast<QComboBox *>(&e))
                combo->setEditText(text);
        });
    }
};

TEST_F(GroupView, RowsRangesAndMarksFollowTheRecordsSex)
{
    setSetting(AppSettings::kAboveRangeColour, 0x0000FF);
    auto record = makeRecord(1, {{"性别", DaoValue(false)}, {"压积", DaoValue(0.49f)}, {"血浆粘度", DaoValue(1.0f)}});
    // The model gives (1.8 + 2.0 / sqrt(rate)) squared. At a rate of 1 that is 3.8 squared, or
    // 14.44, the value expected in the first viscosity row below.
    setModel(*record, 1.8f, 2.0f);
    CGroupView grid;
    grid.resize(420, 520);
    grid.Fill(record.get(), {"测试结果"});
    EXPECT_EQ(grid.GridName(), "测试结果");
    EXPECT_EQ(grid.GetCols(), 3);
    EXPECT_EQ(grid.GetFixedCols(), 1);
    EXPECT_EQ(grid.RowKindOf(0), CGroupView::kClassRow);
    EXPECT_EQ(grid.GetCellText(0, 0), "测试结果");
    const int header = grid.ViscHeaderRow();
    // Row 0 is the class row, so the viscosity header is row 1 and the eight shear-rate rows start
    // at header + 1.
    ASSERT_EQ(header, 1);
    EXPECT_EQ(grid.GetCellText(header, 0), "全血切变率");
    EXPECT_EQ(grid.GetCellText(header, 1), "全血粘度");
    EXPECT_EQ(grid.GetCellText(header, 2), "参考值");
    EXPECT_EQ(grid.ViscRowCount(), 8);
    EXPECT_EQ(grid.RowKindOf(header + 1), CGroupView::kViscRow);
    EXPECT_EQ(grid.GetCellText(header + 1, 0), "1");
    EXPECT_EQ(grid.GetCellText(header + 1, 1), "14.44");
    EXPECT_EQ(grid.GetCellText(header + 1, 2), "12.50-19.00 mPa·s");
    const int hct = rowOf(grid, "压积");
    EXPECT_EQ(grid.GetCellText(hct, 2), "0.37-0.48 L/L");
    // The visible column 2 carries the range with its unit, while kRangeCol gives the bare
    // numbers.
    EXPECT_EQ(grid.GetCellText(hct, CGroupView::kRangeCol), "0.37-0.48");
    // The mark is 1 above the range, 0 inside it and -1 below it. Here 0.49 exceeds the female
    // upper limit of 0.48.
    EXPECT_EQ(grid.ComparisonOf(hct), 1);
    EXPECT_EQ(grid.ComparisonOf(rowOf(grid, "血浆粘度")), -1);
    grid.show();
    Render(grid, "GroupView");

    // A new sex rewrites every range, and the marks follow them at once.
    grid.Fill(record.get(), {"基本信息", "测试结果"});
    // The sex item belongs to the basic class, which is why the grid was filled again with both
    // classes. Index 0 is female and stored as false, index 1 is male and stored as true.
    edit<QComboBox>(grid, "性别", [](QComboBox &c) {
        EXPECT_EQ(c.currentText(), "女");
        c.setCurrentIndex(1);
    });
    EXPECT_TRUE(stored(1, "性别").toBool());
    EXPECT_EQ(grid.GetCellText(rowOf(grid, "压积"), 2), "0.40-0.50 L/L");
    // The same 0.49 now lies inside the male range 0.40-0.50, so the mark disappears although the
    // value was never touched.
    EXPECT_EQ(grid.ComparisonOf(rowOf(grid, "压积")), 0);
    EXPECT_EQ(grid.GetCellText(rowOf(grid, "1"), 2), "14.50-22.00 mPa·s");
}

// Choosing the index that is already stored must not count as a change. Comparing the size of
// announced before and after shows that no write was announced.
TEST_F(GroupView, CommittingTheStoredSexWritesNothing)
{
    auto record = makeRecord(2, {{"性别", DaoValue(true)}});
    CGroupView grid;
    grid.Fill(record.get(), {"基本信息"});
    const size_t before = announced.size();
    edit<QComboBox>(grid, "性别", [](QComboBox &c) { c.setCurrentIndex(1); });
    EXPECT_EQ(announced.size(), before);
    EXPECT_EQ(grid.GetCellText(rowOf(grid, "性别"), 1), "男");
}

TEST_F(GroupView, ZeroStoresNullTextIsKeptAndNumbersRefuseLetters)
{
    auto record = makeRecord(3, {{"血浆粘度", DaoValue(1.5f)}, {"血沉", DaoValue(12.0f)}});
    CGroupView grid;
    grid.Fill(record.get(), {"基本信息", "测试结果"});
    typeText(grid, "血浆粘度", "0");
    // A zero means "not measured" for this item: it is stored as Null and the cell becomes empty,
    // not "0.00".
    EXPECT_TRUE(stored(3, "血浆粘度").isNull());
    EXPECT_EQ(grid.GetCellText(rowOf(grid, "血浆粘度"), 1), "");
    typeText(grid, "姓名", "abc  ");
    // Trailing blanks are removed before the text is stored.
    EXPECT_EQ(VariantToText(stored(3, "姓名")), "abc");
    typeText(grid, "血沉", "abc");   // the column refuses it: the stored value stays
    EXPECT_EQ(stored(3, "血沉").toDouble(), 12.0);
    EXPECT_EQ(grid.GetCellText(rowOf(grid, "血沉"), 1), "12.00");
    // A Lib code becomes its name.
    typeText(grid, "科别", "nk");
    EXPECT_EQ(VariantToText(stored(3, "科别")), "内科");
    typeText(grid, "科别", "");
    // An emptied text is stored as Null and not as an empty string.
    EXPECT_TRUE(stored(3, "科别").isNull());
    // The sample number and the date are never edited.
    grid.SetFocusCell(rowOf(grid, "序号"), 1);
    EXPECT_FALSE(grid.GetEditWnd());
}

// Editing an input must refresh rows other than the edited one. The first edit changes the
// viscosity at 30 1/s, the second the plasma viscosity, and each check reads an index derived from
// them.
TEST_F(GroupView, AnInputOfTheIndicesRecomputesThemAndEveryValueIsReadAgain)
{
    auto record = makeRecord(4, {{"血浆粘度", DaoValue(1.5f)}, {"压积", DaoValue(0.45f)}});
    setModel(*record, 1.8f, 2.0f);
    CGroupView grid;
    grid.Fill(record.get(), {"测试结果", "换算结果"});
    typeText(grid, "30", "10");
    EXPECT_EQ(grid.GetCellText(rowOf(grid, "30"), 1), "10.00");
    // The resistance is proportional to the viscosity just typed: 69.93 for 10.00, a factor of
    // 6.993.
    EXPECT_EQ(grid.GetCellText(rowOf(grid, "中切流阻"), 1), "69.93");
    typeText(grid, "血浆粘度", "2");
    // The relative index divides the viscosity at 30 1/s by the plasma viscosity: 10 / 2 = 5.00.
    // It therefore also proves that the 10 from the first edit is still in use.
    EXPECT_EQ(grid.GetCellText(rowOf(grid, "全血中切相对指数"), 1), "5.00");
}

TEST_F(GroupView, DatesAndTimesStoreThePickersValue)
{
    auto record = makeRecord(5);
    CGroupView grid;
    grid.Fill(record.get(), {"基本信息"});
    edit<QTimeEdit>(grid, "时间", [](QTimeEdit &t) { t.setTime(QTime(0, 15, 30)); });
    // Just the time part is compared, because the field holds a full date and time and the picker
    // sets no day.
    EXPECT_EQ(stored(5, "时间").dateTime().time(), QTime(0, 15, 30));
    EXPECT_EQ(grid.GetCellText(rowOf(grid, "时间"), 1), "00:15:30");
    edit<QDateEdit>(grid, "核对日期", [](QDateEdit &d) { d.setDate(QDate(2026, 3, 4)); });
    EXPECT_EQ(stored(5, "核对日期").dateTime().date(), QDate(2026, 3, 4));
}

// "核对日期" as a verification writes it: a date with its time of day.
TEST_F(GroupView, ADateOpensOnTheStoredDayAndACommitWithoutAChangeStoresNothing)
{
    const QDateTime verified(QDate(2023, 3, 4), QTime(15, 20, 10));
    auto record = makeRecord(5, {{"核对日期", DaoValue(verified)}});
    CGroupView grid;
    grid.Fill(record.get(), {"基本信息"});
    const int row = rowOf(grid, "核对日期");
    // The shown text is taken before any commit, so that the loop can prove that neither way of
    // committing alters it.
    const QString shown = grid.GetCellText(row, 1);
    // Enter, and the commit the editor makes before a tab change or a step.
    for (int commit = 0; commit < 2; ++commit) {
        grid.SetFocusCell(rowOf(grid, "序号"), 1);   // a fresh editor each time
        grid.SetFocusCell(row, 1);
        auto *picker = qobject_cast<QDateEdit *>(grid.GetEditWnd());
        ASSERT_TRUE(picker);
        // The picker knows the day alone. If its value were written back unconditionally, the
        // stored 15:20:10 would be lost, hence the comparison with the complete date and time
        // below.
        EXPECT_EQ(picker->date(), verified.date());
        if (commit == 0)
            grid.OnOK();
        else
            grid.CommitEdit();
        EXPECT_EQ(stored(5, "核对日期").dateTime(), verified);
        EXPECT_EQ(grid.GetCellText(row, 1), shown);
    }
    // Another day keeps the time of day.
    grid.SetFocusCell(rowOf(grid, "序号"), 1);
    edit<QDateEdit>(grid, "核对日期", [](QDateEdit &d) { d.setDate(QDate(2023, 3, 9)); });
    EXPECT_EQ(stored(5, "核对日期").dateTime(), QDateTime(QDate(2023, 3, 9), QTime(15, 20, 10)));
}

// Parses texts as a locale displays them. A missing time becomes midnight, while an empty text, a
// time without a date or plain words give an invalid QDateTime.
TEST(ItemEditorsDates, ShownDatesReadInTheirLocaleAndTwoDigitYearsNearToday)
{
    // Today is passed in so that the century of a two-digit year does not depend on the day the
    // test runs. With 2026, the year 46 becomes 2046, twenty years ahead, whereas 47 would be
    // twenty-one years ahead and becomes 1947.
    const QDate today(2026, 6, 1);
    struct Case
    {
        QLocale::Language language;
        QLocale::Territory territory;
        const char *shown;
        QDateTime expected;
    };
    const Case cases[] = {
        {QLocale::English, QLocale::UnitedStates, "3/4/23", QDateTime(QDate(2023, 3, 4), QTime(0, 0))},
        {QLocale::English, QLocale::UnitedStates, "3/4/23 15:20:10", QDateTime(QDate(2023, 3, 4), QTime(15, 20, 10))},
        {QLocale::English, QLocale::UnitedStates, "12/31/46", QDateTime(QDate(2046, 12, 31), QTime(0, 0))},
        {QLocale::English, QLocale::UnitedStates, "12/31/47", QDateTime(QDate(1947, 12, 31), QTime(0, 0))},
        {QLocale::Chinese, QLocale::China, "2023/3/4 8:05:00", QDateTime(QDate(2023, 3, 4), QTime(8, 5))},
        {QLocale::Chinese, QLocale::China, "2023-03-04", QDateTime(QDate(2023, 3, 4), QTime(0, 0))},
        {QLocale::Chinese, QLocale::China, "", QDateTime()},
        {QLocale::Chinese, QLocale::China, "15:20:10", QDateTime()},
        {QLocale::Chinese, QLocale::China, "不是日期", QDateTime()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(ItemEditors::ParseShownDateTime(QString::fromUtf8(c.shown), QLocale(c.language, c.territory), today),
                  c.expected);
    }
}

// The editor limits what is typed, but a Lib code can grow after that check: the two letters "cd"
// fit, and the 60-character name they stand for does not. Such a value is refused with a message
// naming the item, and the old value stays.
TEST_F(GroupView, TextsAreLimitedToTheirColumnAndOneThatStillDoesNotFitIsRefused)
{
    library.Execute("INSERT INTO Lib (Code, Name, Class, \"Order\") VALUES ('cd', ?, '科别', 9)",
                    {DaoValue(QString(60, QChar(u'科')))});
    auto record = makeRecord(6, {{"科别", DaoValue("内科")}});
    CGroupView grid;
    grid.Fill(record.get(), {"基本信息"});
    grid.SetFocusCell(rowOf(grid, "姓名"), 1);
    auto *line = qobject_cast<QLineEdit *>(grid.GetEditWnd());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->maxLength(), 50);
    // Earlier messages are dropped so that the count of 1 belongs to this edit.
    prompter().clear();
    typeText(grid, "科别", "cd");
    ASSERT_EQ(prompter().messages().size(), 1);
    EXPECT_TRUE(prompter().messages()[0].contains("科别"));
    EXPECT_EQ(VariantToText(stored(6, "科别")), "内科");
    EXPECT_EQ(grid.GetCellText(rowOf(grid, "科别"), 1), "内科");
}

// On a 1400x900 screen a pasted name longer than its column keeps the column's 50
// characters, and the status bar says that the rest was cut; no box waits for an answer.
// A text that fits says nothing.
TEST_F(GroupView, APastedTextLongerThanItsColumnIsCutWithANote)
{
    // When RunOnScreen returns false the rest of the test is skipped in this run.
    if (!RunOnScreen(QSize(1400, 900)))
        return;
    auto record = makeRecord(7);
    CGroupView grid;
    grid.resize(420, 520);
    grid.Fill(record.get(), {"基本信息"});
    grid.show();
    grid.SetFocusCell(rowOf(grid, "姓名"), 1);
    auto *line = qobject_cast<QLineEdit *>(grid.GetEditWnd());
    ASSERT_TRUE(line);
    prompter().clear();
    QGuiApplication::clipboard()->setText(QString(20, QChar(u'李')));
    // The paste goes through the key event, since setText would bypass the handling under test.
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(line->text().size(), 20);
    EXPECT_TRUE(host2.statusTexts.isEmpty());

    // The line is emptied first. Otherwise the second paste would be added to the 20 characters
    // already there and the expected 50 would not be all of one kind.
    line->clear();
    QGuiApplication::clipboard()->setText(QString(60, QChar(u'张')));
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(line->text(), QString(50, QChar(u'张')));
    EXPECT_EQ(host2.statusTexts, QStringList{"输入的文字超过了50个字符, 超出的部分已被截去。"});
    EXPECT_TRUE(prompter().messages().isEmpty());
    // The cut text is an ordinary edit from here on and is stored on Enter with its 50 characters.
    grid.OnOK();
    EXPECT_EQ(VariantToText(stored(7, "姓名")), QString(50, QChar(u'张')));
}

// The section name is built from the first class passed to Fill, and the column number is the key.
// Column 0 has no entry here and gets its default of 120, column 1 gets the stored 77.
TEST_F(GroupView, WidthsLiveInTheSectionOfTheFirstClass)
{
    CSettingsStore store(CSettingsStore::kWorkstation);
    store.WriteProfileInt("基本信息 ColWidth", "1", 77);
    auto record = makeRecord(6);
    CGroupView grid;
    grid.Fill(record.get(), {"基本信息", "测试结果"});
    EXPECT_EQ(grid.GetColWidth(0), 120);
    EXPECT_EQ(grid.GetColWidth(1), 77);
    grid.SetColWidth(2, 90);   // calls OnColWidthChange
    EXPECT_EQ(store.GetProfileInt("基本信息 ColWidth", "2", -1), 90);
}

TEST_F(GroupView, WithoutARecordTheGridIsEmptyAndCannotPrint)
{
    CGroupView grid;
    // The grid needs at least one class even when there is no record, because the first class
    // names its settings section. The chart and analysis pages below accept an empty list.
    EXPECT_THROW(grid.Fill(nullptr, {}), std::invalid_argument);
    grid.Fill(nullptr, {"基本信息"});
    EXPECT_EQ(grid.GetRows(), 0);
    CommandState print;
    // OnUpdateCommand returns true because the grid knows the command; whether it can be used is
    // reported separately in the enabled flag.
    ASSERT_TRUE(grid.OnUpdateCommand(CGroupView::ID_FILE_PRINT, print));
    EXPECT_FALSE(print.enabled);
    auto record = makeRecord(7);
    grid.Fill(record.get(), {"基本信息"});
    ASSERT_TRUE(grid.OnUpdateCommand(CGroupView::ID_FILE_PRINT, print));
    EXPECT_TRUE(print.enabled);
    grid.OnCommand(CGroupView::ID_FILE_PRINT);
    EXPECT_EQ(host2.printed.size(), 1);
}

// Separates the two ways an open editor can end. Fill drops the typed text, so a caller that wants
// to keep it must call CommitEdit before filling or changing the record.
TEST_F(GroupView, FillClosesAnOpenEditorWithoutSavingIt)
{
    auto record = makeRecord(8, {{"姓名", DaoValue("原名")}});
    CGroupView grid;
    grid.Fill(record.get(), {"基本信息"});
    grid.SetFocusCell(rowOf(grid, "姓名"), 1);
    qobject_cast<QLineEdit *>(grid.GetEditWnd())->setText("未存");
    grid.Fill(record.get(), {"基本信息"});
    settle();
    EXPECT_FALSE(grid.GetEditWnd());
    EXPECT_EQ(VariantToText(stored(8, "姓名")), "原名");
    // The tabbed editor commits the pending edit before it moves the record.
    grid.SetFocusCell(rowOf(grid, "姓名"), 1);
    qobject_cast<QLineEdit *>(grid.GetEditWnd())->setText("新名");
    grid.CommitEdit();
    EXPECT_EQ(VariantToText(stored(8, "姓名")), "新名");
}

// ---- the chart page ----------------------------------------------------------------

class GroupChartView : public GroupView
{
protected:
    // The chart gets its size before the initial update, and both come before a test asks for
    // pixel positions, because at() depends on the plot rectangle.
    void SetUp() override
    {
        GroupView::SetUp();
        chart.resize(600, 500);
        chart.OnInitialUpdate();
    }
    // Turns a shear rate and a viscosity into the nearest pixel. The rounding means that a value
    // read back from such a point is slightly off, so the tests use tolerances or convert the
    // pixel back themselves.
    QPoint at(float rate, float visc) const
    {
        return QPoint(qRound(chart.Chart().DevX(rate)), qRound(chart.Chart().DevY(visc)));
    }
    void press(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The event goes to the viewport, which is the widget that receives the mouse in a
        // scrolling view.
        WidgetInput::Send(chart.viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, mods);
    }
    CGroupChartView chart;
};

TEST_F(GroupChartView, ShowsTheModelTheReferenceCurvesAndTheReadout)
{
    auto record = makeRecord(1, {{"性别", DaoValue(true)}});
    setModel(*record, 1.8f, 2.0f);
    chart.Fill(record.get(), {});
    ASSERT_TRUE(chart.Model());
    EXPECT_TRUE(chart.UpperCurve());
    EXPECT_TRUE(chart.LowerCurve());
    // The readout starts at a rate of 10. With this model the viscosity there is (1.8 + 2.0 /
    // 3.162) squared, shown as 5.92.
    EXPECT_EQ(chart.ReadoutText(), QString::asprintf("切变率: 10.00(1/s)\t\t粘度: %.2f(mPa.s)\n",
                                                       double(chart.Model()->Evaluate(10.0f))));
    EXPECT_EQ(chart.Readout()->objectName(), "65535");
    chart.show();
    Render(chart, "GroupChartView");

    // Fewer than two "a-b" ranges for the sex: no reference curve.
    data.Execute("UPDATE ShearRate SET MaleNormal = '>3' WHERE ShearRate > 1");
    // The update leaves a usable range at shear rate 1 alone, and a line needs two points, so both
    // curves disappear.
    chart.Fill(record.get(), {});
    EXPECT_FALSE(chart.UpperCurve());
    EXPECT_FALSE(chart.LowerCurve());
    chart.Fill(nullptr, {});
    EXPECT_FALSE(chart.Model());
    // Without a model the readout keeps the rate and leaves out the viscosity.
    EXPECT_EQ(chart.ReadoutText(), "切变率: 10.00(1/s)");
}

TEST(GroupChartFit, TheLineThroughBothEndsInCassonCoordinates)
{
    // The fit is a straight line of sqrt(viscosity) over 1 / sqrt(rate). The ends give 3 at 1 and
    // 2 at 0.0707, so the slope is 1 / 0.9293 = 1.0761 and the intercept 3 - 1.0761 = 1.9239. The
    // intercept is the first coefficient.
    const std::array<float, 2> c = CGroupChartView::FitEnds({1.0f, 9.0f}, {200.0f, 4.0f});
    EXPECT_NEAR(c[0], 1.9239f, 1e-4);
    EXPECT_NEAR(c[1], 1.0761f, 1e-4);
    const CViscDataTesmar model(c[0], c[1]);
    EXPECT_NEAR(model.Evaluate(1.0f), 9.0f, 1e-4);
    EXPECT_NEAR(model.Evaluate(200.0f), 4.0f, 1e-4);
}

TEST_F(GroupChartView, DroppingAnEndStoresTheLineThroughBothEnds)
{
    auto record = makeRecord(2, {{"压积", DaoValue(0.45f)}, {"血浆粘度", DaoValue(1.5f)}});
    setModel(*record, 1.0f, 2.0f);   // 9 at 1 1/s
    chart.Fill(record.get(), {});
    chart.show();
    // Five pixels to the right of the plot is where Ctrl+press takes the right end, at 200 1/s.
    // The left end keeps the value the model gives at 1 1/s.
    const int x = qRound(chart.Chart().m_rcDevice.right) + 5;
    press(QPoint(x, at(200, 6).y()), Qt::ControlModifier);
    ASSERT_TRUE(chart.IsDragging());
    EXPECT_FLOAT_EQ(chart.DragLeft().y, 9.0f);
    EXPECT_NEAR(chart.DragRight().y, 6.0f, 0.2f);   // the taken end follows the mouse at once
    WidgetInput::Move(chart.viewport(), QPoint(x, at(200, 5).y()));
    const QPoint drop(x, at(200, 4).y());
    WidgetInput::Release(chart.viewport(), drop);
    EXPECT_FALSE(chart.IsDragging());
    // The expected value is read back from the drop pixel, since rounding to whole pixels makes it
    // differ a little from 4.
    const float dropped = chart.Chart().LogY(drop.y());
    EXPECT_NEAR(dropped, 4.0f, 0.1f);
    const std::array<float, 2> expected = CGroupChartView::FitEnds({1.0f, 9.0f}, {200.0f, dropped});
    const auto c = record->LoadWholeBloodCoefficients();
    ASSERT_TRUE(c);
    // Exact equality is intended: the view must store what FitEnds returns for the same two ends,
    // without a second calculation or a loss of precision.
    EXPECT_EQ((*c)[0], expected[0]);
    EXPECT_EQ((*c)[1], expected[1]);
    EXPECT_EQ(chart.Model()->GetCoefficients(), (std::vector<float>{expected[0], expected[1]}));
    // The Visc rows, the Casson values and the indices follow the new model.
    CViscSet visc;
    visc.OpenForTest(record->GetFieldInt("TestDataID"));
    ASSERT_TRUE(visc.FindFirst("[ShearRate] = 200"));
    EXPECT_NEAR(visc.m_Visc, dropped, 1e-3);
    // The Casson viscosity is the square of the first coefficient. The flow resistance is the
    // viscosity at 200 1/s times 6.985, so a drop at exactly 4 would give 27.94.
    EXPECT_NEAR(stored(2, "卡松粘度").toDouble(), expected[0] * expected[0], 1e-4);
    EXPECT_NEAR(stored(2, "高切流阻").toDouble(), visc.m_Visc * 6.985, 1e-2);
}

// A viscosity cannot go below zero, so the dragged end is held at 0 however far the mouse leaves
// the plot. The line then runs from 3 at rate 1 to 0 at rate 200, and the left end must still read
// 9.
TEST_F(GroupChartView, AnEndDraggedBelowTheAxisStoresZeroThere)
{
    auto record = makeRecord(3);
    setModel(*record, 1.0f, 2.0f);
    chart.Fill(record.get(), {});
    chart.show();
    const CRectF box = chart.Chart().m_rcDevice;
    const QPoint grab(qRound(box.right) + 5, qRound(box.top) + 5);
    press(grab, Qt::ControlModifier);
    ASSERT_TRUE(chart.IsDragging());
    WidgetInput::Release(chart.viewport(), QPoint(grab.x(), qRound(box.bottom) + 40));
    EXPECT_EQ(chart.DragRight().y, 0.0f);
    ASSERT_TRUE(record->LoadWholeBloodModel());
    EXPECT_NEAR(record->LoadWholeBloodModel()->Evaluate(200.0f), 0.0f, 1e-5);
    EXPECT_NEAR(record->LoadWholeBloodModel()->Evaluate(1.0f), 9.0f, 1e-4);
}

// With no model to read the ends from, both start at 0. Taking the left end and releasing it at
// the same point is enough to store a first model.
TEST_F(GroupChartView, WithoutAModelADragStartsFromZero)
{
    auto record = makeRecord(5);
    chart.Fill(record.get(), {});
    chart.show();
    ASSERT_FALSE(chart.Model());
    const CRectF box = chart.Chart().m_rcDevice;
    press(QPoint(qRound(box.left) - 5, at(1, 9).y()), Qt::ControlModifier);
    ASSERT_TRUE(chart.IsDragging());
    EXPECT_EQ(chart.DragRight().y, 0.0f);
    WidgetInput::Release(chart.viewport(), QPoint(qRound(box.left) - 5, at(1, 9).y()));
    ASSERT_TRUE(chart.Model());
    EXPECT_NEAR(chart.Model()->Evaluate(1.0f), chart.Chart().LogY(at(1, 9).y()), 1e-3);
}

TEST_F(GroupChartView, CtrlClickInsideMovesTheCursorAndCancelsLeaveTheRecord)
{
    auto record = makeRecord(4);
    setModel(*record, 1.8f, 2.0f);
    chart.Fill(record.get(), {});
    chart.show();
    // Ctrl+click inside the plot starts no drag; the cursor moves there.
    press(at(100, 20), Qt::ControlModifier);
    EXPECT_FALSE(chart.IsDragging());
    // The tolerance covers the rounding of the click position to whole pixels.
    EXPECT_NEAR(chart.CursorRate(), 100.0f, 3.0f);
    WidgetInput::Release(chart.viewport(), at(100, 20));

    // The raw coefficient bytes are compared, so even a tiny rewrite of the model would be
    // noticed.
    const QByteArray before = record->GetFieldBytes("全血粘度数据");
    const CRectF box = chart.Chart().m_rcDevice;
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way);
        // Both passes start the same drag; the first cancels it with the right button, the second
        // by losing the mouse grab.
        press(QPoint(qRound(box.right) + 5, at(200, 4).y()), Qt::ControlModifier);
        ASSERT_TRUE(chart.IsDragging());
        WidgetInput::Move(chart.viewport(), at(200, 2));
        if (way == 0) {
            WidgetInput::Send(chart.viewport(), QEvent::MouseButtonPress, at(200, 2), Qt::RightButton,
                              Qt::LeftButton | Qt::RightButton);
        } else {
            QEvent lost(QEvent::UngrabMouse);
            QApplication::sendEvent(chart.viewport(), &lost);
        }
        EXPECT_FALSE(chart.IsDragging());
        // The left button is still released after a cancel. That late release must not be taken as
        // a drop.
        WidgetInput::Release(chart.viewport(), at(200, 2));
        EXPECT_EQ(record->GetFieldBytes("全血粘度数据"), before);
    }
    // A grab left over from the simulated loss would send the mouse events of later tests to this
    // widget.
    if (QWidget::mouseGrabber())
        QWidget::mouseGrabber()->releaseMouse();
}

// ---- the analysis page -------------------------------------------------------------

class GroupAnalyseView : public GroupView
{
protected:
    void SetUp() override
    {
        GroupView::SetUp();
        page.resize(400, 300);
        other.resize(50, 20);
    }
    // Leaving the edit is what stores it. The FocusOut event is sent directly because setFocus
    // alone delivers none when the window is not active.
    void leave()
    {
        other.setFocus();
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(page.Edit(), &out);
    }
    CGroupAnalyseView page;
    QLineEdit other;
};

TEST_F(GroupAnalyseView, ShowsTheComposedTextAndStoresAChangeOnceOnLeaving)
{
    auto record = makeRecord(1, {{"血浆粘度", DaoValue(2.5f)}});
    page.Fill(record.get(), {});
    const QString composed = record->BuildAnalysisText();
    EXPECT_EQ(page.Edit()->toPlainText(), composed);
    EXPECT_EQ(ViewFactory::IdOf(page.Edit()), 100);
    const size_t start = announced.size();
    leave();
    EXPECT_EQ(announced.size(), start);   // untouched: the composed text keeps following
    EXPECT_TRUE(stored(1, "结果分析").isNull());

    page.Edit()->setPlainText("  血液粘度增高  ");
    // setPlainText clears the document's modified flag, and the page stores just a modified text.
    // Setting the flag by hand stands in for real typing.
    page.Edit()->document()->setModified(true);
    leave();
    EXPECT_EQ(VariantToText(stored(1, "结果分析")), "血液粘度增高");
    EXPECT_EQ(announced.size(), start + 1);
    // Deactivating the page is the second trigger for storing. After a successful store the flag
    // is cleared, so this call writes nothing more.
    page.OnActivateView(false);   // nothing changed since
    EXPECT_EQ(announced.size(), start + 1);
    page.show();
    Render(page, "GroupAnalyseView");

    // Emptied: Null, and the composed text shows again.
    page.Edit()->clear();
    page.Edit()->document()->setModified(true);
    page.OnActivateView(false);
    // Null is what makes the page fall back to the composed text at the next Fill; the text on
    // display is not stored in its place.
    EXPECT_TRUE(stored(1, "结果分析").isNull());
    page.Fill(record.get(), {});
    EXPECT_EQ(page.Edit()->toPlainText(), composed);
}

TEST_F(GroupAnalyseView, AFailedStoreIsTriedAgainAtTheNextLeave)
{
    auto record = makeRecord(2);
    page.Fill(record.get(), {});
    // The trigger makes SQLite reject updates of this one column, which simulates a store that
    // fails while the rest of the database works.
    data.Execute("CREATE TRIGGER NoAnalysis BEFORE UPDATE OF 结果分析 ON TestData "
                 "BEGIN SELECT RAISE(ABORT, 'locked'); END");
    page.Edit()->setPlainText("再试");
    page.Edit()->document()->setModified(true);
    leave();
    EXPECT_TRUE(stored(2, "结果分析").isNull());
    // The modified flag must survive the failure, because it is the sole reason the next leave
    // tries again. Clearing it before the write succeeded would lose the operator's text.
    EXPECT_TRUE(page.Edit()->document()->isModified());
    data.Execute("DROP TRIGGER NoAnalysis");
    leave();
    EXPECT_EQ(VariantToText(stored(2, "结果分析")), "再试");
    EXPECT_FALSE(page.Edit()->document()->isModified());
}

} // namespace
