/*
 * Drives the record grid inside a real QMainWindow, typing into its cell editors and checking each
 * result in two places: the text the grid shows and the value stored in the database. Tests make
 * the records they need first, then call open(), because the rows are filled during the view's
 * initial update. Edits go through type(), which focuses a cell, fills whatever editor appears and
 * commits with OnOK. Closing the screen also commits, so the frame has to go before the base
 * fixture is torn down. The last two tests cover the distinct-value query and the binary font
 * format without opening a grid.
 */
#include "RecordViewFixture.h"

#include "screens/CStringGridView.h"
#include "screens/LogFont.h"
#include "screens/RecordViewHelpers.h"
#include "widgets/ViewFactory.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QFontDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QTest>
#include <QToolBar>

namespace {

class StringGridView : public RecordViewFixture
{
protected:
    void SetUp() override
    {
        RecordViewFixture::SetUp();
        makeDoc("Avrel");
    }
    void TearDown() override
    {
        frame.reset();   // the closing screen commits while the database is open
        RecordViewFixture::TearDown();
    }
    // A frame like the main one: the date bar with its picker, the view as central view.
    CStringGridView &open()
    {
        // The bar, the picker and the view all become children of the frame. Resetting or
        // replacing the frame therefore deletes them, and the reference returned by an earlier
        // open() must not be used again.
        frame = std::make_unique<QMainWindow>();
        bar = new QToolBar(frame.get());
        // The view is handed only the frame, with no pointer to the bar or the picker, so both are
        // in place under their object names before it is created.
        bar->setObjectName("dateBar");
        // A day that is certainly not today, so a test can tell that the initial update moved the
        // picker to the current date.
        picker = new QDateEdit(QDate(2000, 1, 1), bar);
        picker->setObjectName("datePicker");
        bar->addWidget(picker);
        frame->addToolBar(bar);
        auto *view = new CStringGridView(frame.get());
        ViewFactory::SetId(view, ViewFactory::kFirstPaneId);
        frame->setCentralWidget(view);
        frame->resize(900, 400);
        view->OnInitialUpdate();
        return *view;
    }
    static QStringList row(const CStringGridView &grid, int r)
    {
        QStringList texts;
        for (int col = 0; col < grid.GetCols(); ++col)
            texts << grid.GetCellText(r, col);
        return texts;
    }
    // Types into a cell's editor and commits it with Enter.
    static void type(CStringGridView &grid, int r, const QString &header, const QString &text)
    {
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on to its
        // own checks. The header text goes into the message to show which cell was meant.
        const int col = grid.ColumnOf(header);
        ASSERT_GE(col, 0) << header.toStdString();
        grid.SetFocusCell(r, col);
        // The editor belongs to the focused cell, so it can be fetched only after SetFocusCell. A
        // column without an editor fails here.
        QWidget *editor = grid.GetEditWnd();
        ASSERT_TRUE(editor) << header.toStdString();
        // An editable combo takes free text, while a fixed one can only select an entry it has;
        // findText gives -1 for an unknown text, which clears the selection. A date editor matches
        // none of the branches and would be committed unchanged.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setText(text);
        else if (auto *combo = qobject_cast<QComboBox *>(editor); combo && combo->isEditable())
            combo->setEditText(text);
        else if (combo)
            combo->setCurrentIndex(combo->findText(text));
        grid.OnOK();
    }
    std::unique_ptr<QMainWindow> frame;
    // Owned by the frame, like the picker; both pointers are valid only as long as the frame from
    // the last open() lives.
    QToolBar *bar = nullptr;
    QDateEdit *picker = nullptr;
};

TEST_F(StringGridView, ADayWithoutRecordsStartsANewRowAtNumberOne)
{
    CStringGridView &grid = open();
    EXPECT_EQ(picker->date(), QDate::currentDate());
    EXPECT_EQ(grid.GetFixedRows(), 1);
    // The header row plus one empty row for a new record.
    EXPECT_EQ(grid.GetRows(), 2);
    const QStringList headers = row(grid, 0);
    EXPECT_EQ(headers.first(), "序号");
    EXPECT_FALSE(headers.contains("日期"));
    EXPECT_FALSE(headers.contains("时间"));
    EXPECT_EQ(headers.mid(headers.size() - 2), (QStringList{"血沉", "压积"}));
    // Entering the empty row proposes its number and appends another empty row, which makes three
    // rows. The item already carries serial 1 although no record exists in the database yet.
    grid.SetFocusCell(1, grid.ColumnOf("姓名"));
    EXPECT_EQ(grid.GetCellText(1, 0), "1");
    EXPECT_EQ(grid.GetRows(), 3);
    ASSERT_TRUE(grid.ItemOf(1));
    EXPECT_EQ(grid.ItemOf(1)->nSerial, 1);
    // Nothing typed: no record.
    grid.OnOK();
    EXPECT_EQ(VariantToText(stored(1, "序号")), "<no record>");
    type(grid, 1, "姓名", "张三");
    EXPECT_EQ(VariantToText(stored(1, "姓名")), "张三");
    // The next new row proposes the following number.
    grid.SetFocusCell(2, grid.ColumnOf("姓名"));
    EXPECT_EQ(grid.GetCellText(2, 0), "2");
}

TEST_F(StringGridView, RowsOfTheDayBySampleNumberAndTheDateBarChangesTheDay)
{
    makeRecord(3, {{"姓名", DaoValue("丙")}});
    makeRecord(1, {{"姓名", DaoValue("甲")}, {"性别", DaoValue(false)}});
    // A record on another day. It must not appear among today's rows, and it accounts for the
    // three rows after the day changes: header, this record and the new row.
    auto old = host.GetTestRecord(1, QDate(2026, 1, 2), true);
    CStringGridView &grid = open();
    // Header, two records and the new row. Record 3 was made first but comes second, and its row
    // index 2 differs from its sample number 3.
    ASSERT_EQ(grid.GetRows(), 4);
    EXPECT_EQ(grid.GetCellText(1, grid.ColumnOf("姓名")), "甲");
    EXPECT_EQ(grid.GetCellText(1, grid.ColumnOf("性别")), "女");
    EXPECT_EQ(grid.GetCellText(2, grid.ColumnOf("姓名")), "丙");
    EXPECT_EQ(grid.ItemOf(2)->nSerial, 3);

    // An open edit is committed before the day changes.
    grid.SetFocusCell(2, grid.ColumnOf("姓名"));
    qobject_cast<QLineEdit *>(grid.GetEditWnd())->setText("丙丙");
    // The new name is still only in the editor, since OnOK was not called. If it is stored
    // afterwards, the change of day must have committed it.
    picker->setDate(QDate(2026, 1, 2));
    grid.OnCommand(CStringGridView::ID_SHOW_DATE);
    EXPECT_EQ(VariantToText(stored(3, "姓名")), "丙丙");
    EXPECT_EQ(grid.ViewDate(), QDate(2026, 1, 2));
    EXPECT_EQ(grid.GetRows(), 3);
    EXPECT_EQ(grid.GetCellText(1, 0), "1");
}

TEST_F(StringGridView, ANumberTypedIntoSampleNumberMakesThatRecordAndKeepsTheRowsOwn)
{
    makeRecord(1, {{"姓名", DaoValue("甲")}});
    CStringGridView &grid = open();
    // Row 1 keeps record 1 and a separate record 5 appears below it, so the grid has the header,
    // rows 1 and 5, and the new row.
    type(grid, 1, "序号", "5");
    EXPECT_EQ(VariantToText(stored(1, "姓名")), "甲");
    EXPECT_EQ(stored(5, "序号").toInt64(), 5);
    ASSERT_EQ(grid.GetRows(), 4);
    EXPECT_EQ(grid.GetCellText(2, 0), "5");
    // Not a whole number: the cell shows its number again and nothing is made.
    type(grid, 1, "序号", "7x");
    EXPECT_EQ(VariantToText(stored(7, "序号")), "<no record>");
    EXPECT_EQ(grid.GetCellText(1, 0), "1");
}

TEST_F(StringGridView, NumbersAreCutFromLettersAndEveryKindOfCellStores)
{
    // With the login prompt on, the 检验医生 column has no editor and its case below would fail inside
    // type().
    setSetting(AppSettings::kPromptLog, 0);
    makeRecord(1);
    CStringGridView &grid = open();
    struct Case
    {
        const char *header;
        const char *typed;
        const char *stored;
        const char *shown;
    };
    // All cases act on the same row one after another, so the empty result for "abc" also shows
    // that the 45 stored just before is cleared and not kept. The name case loses its outer spaces
    // but keeps the inner one.
    const Case cases[] = {
        {"年龄", "45岁", "45", "45"},
        {"年龄", "abc", "", ""},                  // letters only: Null
        {"血沉", "12.5 mm/h", "12.50", "12.50"},
        {"科别", "nk", "内科", "内科"},            // a Lib code
        {"性别", "男", "男", "男"},
        {"性别", "女", "女", "女"},
        {"姓名", "  李 四  ", "李 四", "李 四"},
        {"检验医生", "王", "王", "王"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.header) + " <- " + c.typed);
        type(grid, 1, c.header, c.typed);
        EXPECT_EQ(VariantToText(stored(1, c.header)), c.stored);
        EXPECT_EQ(grid.GetCellText(1, grid.ColumnOf(c.header)), c.shown);
    }
    // A date: stored as the picker's day, shown in the locale's form.
    const int col = grid.ColumnOf("核对日期");
    // type() has no branch for a date editor, so the picker is set by hand here.
    grid.SetFocusCell(1, col);
    auto *date = qobject_cast<QDateEdit *>(grid.GetEditWnd());
    ASSERT_TRUE(date);
    date->setDate(QDate(2026, 5, 6));
    grid.OnOK();
    EXPECT_EQ(stored(1, "核对日期").dateTime().date(), QDate(2026, 5, 6));
    EXPECT_EQ(grid.GetCellText(1, col), QLocale::system().toString(QDate(2026, 5, 6), QLocale::ShortFormat));
}

// 科别 is TEXT(50); the Lib code "cd" stands for a name longer than that.
TEST_F(StringGridView, TextsAreLimitedToTheirColumnAndOneThatStillDoesNotFitIsRefused)
{
    // Ten characters over the column's limit. The two-letter code passes the editor's length limit
    // easily, so only the check made after the code is replaced by its name can refuse it.
    const QString longName(60, QChar(u'科'));
    library.Execute("INSERT INTO Lib (Code, Name, Class, \"Order\") VALUES ('cd', ?, '科别', 9)", {DaoValue(longName)});
    makeRecord(1, {{"姓名", DaoValue("甲")}, {"科别", DaoValue("内科")}});
    CStringGridView &grid = open();
    for (const char *header : {"姓名", "科别", "临床诊断"}) {
        SCOPED_TRACE(header);
        grid.SetFocusCell(1, grid.ColumnOf(header));
        QLineEdit *line = qobject_cast<QLineEdit *>(grid.GetEditWnd());
        // For a combo cell the limit sits on the line edit inside it.
        if (auto *combo = qobject_cast<QComboBox *>(grid.GetEditWnd()))
            line = combo->lineEdit();
        ASSERT_TRUE(line);
        EXPECT_EQ(line->maxLength(), QString(header) == "临床诊断" ? 255 : 50);
    }

    // Cleared so that the count below covers only the message from this one edit.
    prompter().clear();
    type(grid, 1, "科别", "cd");
    ASSERT_EQ(prompter().messages().size(), 1);
    EXPECT_EQ(prompter().messages()[0], "“科别”未能保存: 内容超过50个字符.");
    EXPECT_EQ(VariantToText(stored(1, "科别")), "内科");
    EXPECT_EQ(grid.GetCellText(1, grid.ColumnOf("科别")), "内科");

    // A name of 302 characters on the new row: refused before its record is made.
    prompter().clear();
    const int col = grid.ColumnOf("姓名");
    grid.SetFocusCell(2, col);
    QString name(302, QChar(u'名'));
    // OnSave is called directly because a QLineEdit cuts its text at maxLength, so 302 characters
    // could never arrive through the editor.
    EXPECT_FALSE(grid.OnSave(2, col, name));
    EXPECT_EQ(prompter().messages().size(), 1);
    EXPECT_EQ(VariantToText(stored(2, "序号")), "<no record>");
}

TEST_F(StringGridView, LoginNamesHaveNoEditorWhilePromptLogIsOn)
{
    makeRecord(1);
    CStringGridView &grid = open();
    // Unlike the test that sets kPromptLog to 0, this one leaves the setting as the fixture starts
    // it.
    grid.SetFocusCell(1, grid.ColumnOf("检验医生"));
    EXPECT_FALSE(grid.GetEditWnd());
}

TEST_F(StringGridView, EnterMovesRightExceptInTheBarcodeColumn)
{
    // Two records, so that Enter in the barcode column has a second record's row to move down to.
    makeRecord(1);
    makeRecord(2);
    CStringGridView &grid = open();
    grid.SetFocusCell(1, grid.ColumnOf("姓名"));
    grid.OnOK();
    EXPECT_EQ(grid.m_focus.row, 1);
    EXPECT_EQ(grid.m_focus.col, grid.ColumnOf("姓名") + 1);
    grid.SetFocusCell(1, grid.ColumnOf("条码"));
    grid.OnOK();
    EXPECT_EQ(grid.m_focus.row, 2);
    EXPECT_EQ(grid.m_focus.col, grid.ColumnOf("条码"));
}

TEST_F(StringGridView, ABarcodeHasThePlugInsFillTheRowFromTheirOwnConnection)
{
    makeRecord(1);
    // The change is written through a second connection, behind the grid's back. The grid can show
    // the new name and age only by reading the record again after the download returns.
    host2.download = [this](int id) {
        Database other;   // a plug-in opens Data.mdb itself
        other.Open(TestEnv::programFolder() + "Data.mdb");
        other.Execute("UPDATE TestData SET 姓名 = '来自HIS', 年龄 = 60 WHERE TestDataID = ?", {DaoValue(id)});
        return true;
    };
    CStringGridView &grid = open();
    type(grid, 1, "条码", "B123");
    EXPECT_EQ(VariantToText(stored(1, "条码")), "B123");
    ASSERT_EQ(host2.downloads.size(), 1);
    EXPECT_EQ(grid.GetCellText(1, grid.ColumnOf("姓名")), "来自HIS");
    EXPECT_EQ(grid.GetCellText(1, grid.ColumnOf("年龄")), "60");
    // An empty barcode on a row without a record makes nothing.
    type(grid, 2, "条码", "");
    EXPECT_EQ(VariantToText(stored(2, "序号")), "<no record>");
    // Still the one download from before: the empty barcode did not call the plug-in again.
    EXPECT_EQ(host2.downloads.size(), 1);
}

TEST_F(StringGridView, AFailedStoreKeepsTheCellsText)
{
    makeRecord(1, {{"姓名", DaoValue("旧")}});
    CStringGridView &grid = open();
    // Added after the grid is open. From here on the database aborts an update that touches the
    // name, so the cell has to fall back to the stored 旧 and drop the typed 新.
    data.Execute("CREATE TRIGGER NoNames BEFORE UPDATE OF 姓名 ON TestData BEGIN SELECT RAISE(ABORT, 'no'); END");
    type(grid, 1, "姓名", "新");
    EXPECT_EQ(grid.GetCellText(1, grid.ColumnOf("姓名")), "旧");
    EXPECT_EQ(VariantToText(stored(1, "姓名")), "旧");
}

TEST_F(StringGridView, WidthsAndFontOutliveTheScreen)
{
    {
        CStringGridView &grid = open();
        grid.SetColWidth(2, 140);
        QFont chosen("Noto Sans CJK SC");
        chosen.setPointSize(14);
        // Answers the font dialog in place of a user: it selects the font and returns Accepted.
        host2.answer = [&](QDialog &dialog) {
            static_cast<QFontDialog &>(dialog).setCurrentFont(chosen);
            return int(QDialog::Accepted);
        };
        grid.OnCommand(CStringGridView::ID_FONT);
        bar->show();
        frame.reset();   // closing the screen
    }
    // Reads the settings directly, so the check does not depend on the grid loading them properly.
    // The default of -1 could not be mistaken for the width 140.
    CSettingsStore store(CSettingsStore::kWorkstation);
    EXPECT_EQ(store.GetProfileInt(CStringGridView::kWidthSection, "Col2", -1), 140);
    QByteArray bytes;
    ASSERT_TRUE(store.GetProfileBinary("Font", "StringGridView", &bytes));
    EXPECT_EQ(bytes.size(), 60);
    CStringGridView &grid = open();
    EXPECT_EQ(grid.GetColWidth(2), 140);
    EXPECT_EQ(grid.font().pointSize(), 14);
    // The restored font must also have set the row height, not only the text size.
    EXPECT_EQ(grid.GetRowHeight(1), grid.m_nDefRowHeight);
}

TEST_F(StringGridView, ClosingTheScreenHidesTheDateBar)
{
    open();
    bar->show();
    QToolBar *kept = bar;
    frame->setCentralWidget(new QWidget);   // the frame replaces its central view
    // QMainWindow gets rid of the old central widget with deleteLater. No event loop runs here, so
    // the deletion has to be flushed by hand before the view's destructor can hide the bar.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The frame is never shown, so isVisible would be false in any case. isHidden tells whether
    // the bar itself was hidden.
    EXPECT_TRUE(kept->isHidden());
}

TEST_F(StringGridView, RendersWithAnOpenDropDown)
{
    makeRecord(1, {{"姓名", DaoValue("甲")}, {"科别", DaoValue("内科")}});
    makeRecord(2, {{"姓名", DaoValue("乙")}, {"血沉", DaoValue(18.0f)}});
    CStringGridView &grid = open();
    frame->show();
    grid.SetFocusCell(1, grid.ColumnOf("科别"));
    auto *combo = qobject_cast<QComboBox *>(grid.GetEditWnd());
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->itemText(0), "内科");
    combo->showPopup();
    // Gives the event loop time to lay out and paint the popup before it is grabbed.
    QTest::qWait(50);
    // The drop-down is a window of its own: it is drawn over the frame where it stands.
    QPixmap picture = frame->grab();
    QWidget *popup = combo->view()->window();
    ASSERT_TRUE(popup->isVisible());
    {
        // The inner scope ends the painter before the picture is saved.
        QPainter painter(&picture);
        painter.drawPixmap(frame->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    }
    ASSERT_TRUE(picture.save(RenderingPath("StringGridView.png")));
    combo->hidePopup();
}

// ---- distinct values ---------------------------------------------------------------

class DistinctValues : public RecordViewFixture
{
};

TEST_F(DistinctValues, LeaveOutTheExceptTableAndRefuseUnknownColumns)
{
    makeDoc("Avrel");
    makeRecord(1, {{"送检医生", DaoValue("甲")}});
    makeRecord(2, {{"送检医生", DaoValue("乙")}});
    makeRecord(3, {{"送检医生", DaoValue("甲")}});
    makeRecord(4);
    // The repeated 甲 appears once and record 4, which has no doctor, adds nothing.
    EXPECT_EQ(RecordViews::DistinctValueTexts("送检医生"), (QStringList{"甲", "乙"}));
    data.Execute("CREATE TABLE \"送检医生_Except\" (Name TEXT(50))");
    // The NULL is there on purpose: in SQL, NOT IN against a list that contains NULL is never
    // true, so a plain exclusion would return no rows at all.
    data.Execute("INSERT INTO \"送检医生_Except\" VALUES ('乙'), (NULL)");
    auto values = CStringGridView::OpenDistinctValues("送检医生");
    ASSERT_TRUE(values);
    QStringList texts;
    for (; !values->IsEOF(); values->MoveNext())
        texts << VariantToText(values->GetFieldValue(0));
    texts.sort();
    // 乙 is left out by the table. The empty text comes from record 4, which this query returns,
    // unlike DistinctValueTexts above.
    EXPECT_EQ(texts, (QStringList{"", "甲"}));
    // Only a column's exact name is accepted. An unknown name, a name with SQL attached and a real
    // name in quotes all yield no result set, and the Items table must still exist afterwards.
    for (const char *name : {"NoSuchColumn", "姓名] FROM TestData; DROP TABLE Items; --", "\"姓名\""})
        EXPECT_FALSE(CStringGridView::OpenDistinctValues(name)) << name;
    EXPECT_TRUE(data.HasTable("Items"));
}

TEST(LogFontConverter, RoundTripsTheFaceSizeAndStyle)
{
    QFont font("宋体");
    font.setPointSize(12);
    font.setBold(true);
    font.setItalic(true);
    const QByteArray bytes = LogFont::FromFont(font);
    ASSERT_EQ(bytes.size(), 60);
    // 12 * 96 / 72 = 16; the minus sign marks a character height and not a cell height.
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData()), -16);   // 12 pt at 96 dpi
    // The face name starts at byte 28, after five 32-bit numbers and eight single bytes. Two
    // characters take four bytes in GBK.
    EXPECT_EQ(bytes.mid(28, 4), QByteArray("\xcb\xce\xcc\xe5"));      // GBK
    QFont back;
    ASSERT_TRUE(LogFont::ToFont(bytes, &back));
    EXPECT_EQ(back.family(), "宋体");
    EXPECT_EQ(back.pointSize(), 12);
    EXPECT_TRUE(back.bold());
    EXPECT_TRUE(back.italic());
    // One byte short is refused, and so is a block of the right size that holds only zeros.
    EXPECT_FALSE(LogFont::ToFont(bytes.left(59), &back));
    EXPECT_FALSE(LogFont::ToFont(QByteArray(60, '\0'), &back));
}

} // namespace
