/*
 * Checks the position table: its columns, state texts, colours and what happens to a value typed
 * into a cell. Tests queue samples on a document, change positions directly or call OnSave, and
 * then compare the cells with the positions and with today's records read afresh from the host. A
 * position p is shown in row p + 1, below the header row. After a direct change to a position,
 * UpdateAllViews has to be called with its index, or the grid keeps the old text. The last test
 * covers the combined tray and table view and how it divides its width.
 */
#include "ScreenFixture.h"

#include "model/AppSettings.h"
#include "model/CViscSet.h"
#include "model/ItemMenuEntry.h"
#include "platform/CSettingsStore.h"
#include "screens/CFlatView.h"
#include "screens/CHoleGrid.h"
#include "screens/CTestGridView.h"
#include "widgets/ViewFactory.h"

#include <QLineEdit>
#include <QtEndian>

class HoleGrid : public ScreenFixture
{
protected:
    // The two serial counters, index 0 for whole blood and 1 for plasma, start at different
    // numbers, so a sample number shown in a cell also tells which counter it came from.
    TestDoc &ready(const char *model)
    {
        TestDoc &d = makeDoc(model);
        d.bInitDone = true;
        d.nNextSerial[0] = 10;
        d.nNextSerial[1] = 20;
        return d;
    }
    // Today's record of the serial with its Visc rows (all 0).
    void recordWithViscRows(int serial)
    {
        // The last argument asks for the record to be created if it is missing; the readers below
        // pass false so that a check never creates what it looks for.
        auto record = host.GetTestRecord(serial, QDate::currentDate(), true);
        ASSERT_TRUE(record);
        QByteArray c(8, '\0');
        // The model is stored as two little-endian floats of four bytes each, in the order the
        // coefficients are used.
        qToLittleEndian(1.8f, c.data());
        qToLittleEndian(2.0f, c.data() + 4);
        record->Edit();
        record->SetFieldValue("全血粘度数据", DaoValue(c));
        record->Update();
        // The rows are written after the coefficients have been saved, because they are calculated
        // from them.
        doc->StoreViscRows(*record);
    }
    // Reads from the database and not from the grid. It returns -1 without a record of today and
    // -2 when the record has no row for the rate, so the two failures can be told apart. The exact
    // float comparison works because the rates used are whole numbers.
    float storedVisc(int serial, float rate)
    {
        auto record = host.GetTestRecord(serial, QDate::currentDate(), false);
        if (!record)
            return -1;
        CViscSet visc;
        visc.OpenForTest(record->GetFieldInt("TestDataID"));
        for (; !visc.IsEOF(); visc.MoveNext())
            if (visc.m_ShearRate == rate)
                return visc.m_Visc;
        return -2;
    }
    QStringList rowTexts(const CHoleGrid &grid, int row) const
    {
        QStringList texts;
        for (int col = 0; col < grid.GetCols(); ++col)
            texts << grid.GetCellText(row, col);
        return texts;
    }
};

TEST_F(HoleGrid, ColumnsFromTheShearRateTableAndWidthsFromTheSettings)
{
    ready("Bexan");
    CSettingsStore store(CSettingsStore::kWorkstation);
    store.WriteProfileInt(CHoleGrid::kWidthSection, "3", 77);
    CHoleGrid grid(nullptr, doc.get());
    grid.OnInitialUpdate();
    EXPECT_EQ(rowTexts(grid, 0), (QStringList{"孔位", "状态", "样品类型", "序号", "1", "5", "10", "30", "50", "100",
                                              "150", "200", "血浆"}));
    EXPECT_EQ(grid.GetRows(), 46);
    EXPECT_EQ(grid.GetFixedRows(), 1);
    EXPECT_EQ(grid.GetFixedCols(), 1);
    // Four fixed-purpose columns come first, then one for each of the eight shear rates, so the
    // plasma column is 4 + 8 = 12.
    EXPECT_EQ(grid.FirstResultCol(), 4);
    EXPECT_EQ(grid.PlasmaCol(), 12);
    EXPECT_EQ(grid.GetColWidth(0), 50);
    EXPECT_EQ(grid.GetColWidth(2), 100);
    // Column 3 takes its width from the settings; the others have no entry yet and get their
    // defaults.
    EXPECT_EQ(grid.GetColWidth(3), 77);
    // Every width is written back, the initial ones included.
    EXPECT_EQ(store.GetProfileInt(CHoleGrid::kWidthSection, "12", -1), 50);
    grid.SetColWidth(5, 64);
    grid.OnColWidthChange(5, 64);
    EXPECT_EQ(store.GetProfileInt(CHoleGrid::kWidthSection, "5", -1), 64);
    EXPECT_EQ(rowTexts(grid, 1).mid(0, 4), (QStringList{"  1", "空闲", "", ""}));
}

TEST_F(HoleGrid, StateTextsAndKindColours)
{
    EXPECT_EQ(CHoleGrid::StateText(2, 0, false), "混匀");
    EXPECT_EQ(CHoleGrid::StateText(2, 1, false), "加样");
    EXPECT_EQ(CHoleGrid::StateText(3, 0, false), "混匀完成");
    // In state 3 the code decides the text: a code of 0 reports that mixing is done, while this
    // plasma code already reports sampling.
    EXPECT_EQ(CHoleGrid::StateText(3, 0x10001, false), "加样");
    EXPECT_EQ(CHoleGrid::StateText(6, 0, true), "超限");
    EXPECT_EQ(CHoleGrid::StateText(6, 0, false), "完成");
    EXPECT_EQ(CHoleGrid::StateText(9, 0, false), "错误");

    TestDoc &d = ready("Bexan");
    CHoleGrid grid(nullptr, &d);
    grid.OnInitialUpdate();
    // A serial of -1 takes the next number of the sample kind's counter, hence 10 for whole blood
    // and 20 for plasma below.
    d.QueueTest(0, 0, -1, false, true);
    d.QueueTest(1, 1, -1, false, true);
    d.holes[2].nState = 6;
    d.holes[2].nCode = 2;   // a kind the table does not know
    d.holes[2].nSerial = 4;
    d.UpdateAllViews(nullptr, CHemraDoc::HINT_POSITION_STATE, IDocumentView::IndexPayload(2));
    EXPECT_EQ(rowTexts(grid, 1).mid(0, 4), (QStringList{"  1", "待测", "全血", "10"}));
    EXPECT_EQ(rowTexts(grid, 2).mid(0, 4), (QStringList{"  2", "待测", "血浆", "20"}));
    EXPECT_EQ(rowTexts(grid, 3).mid(0, 4), (QStringList{"  3", "完成", "错误", "4"}));
    // A position whose sampling the lost line stopped says so.
    d.holes[5].nState = 4;
    d.holes[5].nSerial = 5;
    // The stop flag overrides the text that state 4 would otherwise give.
    d.holes[5].bStopped = true;
    d.UpdateAllViews(nullptr, CHemraDoc::HINT_POSITION_STATE, IDocumentView::IndexPayload(5));
    EXPECT_EQ(rowTexts(grid, 6).mid(0, 4), (QStringList{"  6", "已停止", "全血", "5"}));
    EXPECT_EQ(grid.KindColour(0), QColor(250, 44, 3));
    EXPECT_EQ(grid.KindColour(1), QColor(255, 170, 68));
    EXPECT_EQ(grid.KindColour(2), QColor(178, 241, 150));
    EXPECT_EQ(grid.KindColour(3), QColor(Qt::white));
}

// Follows one typed result from the cell to the Visc row, to the range mark, to the second
// position with the same sample number and to the indices of the record.
TEST_F(HoleGrid, ResultsAreStoredAtOnceAndTwinRowsFollow)
{
    TestDoc &d = ready("Bexan");
    CSettingsStore store(CSettingsStore::kWorkstation);
    store.WriteProfileInt(AppSettings::kSettings, AppSettings::kAboveRangeColour, 0x0000FF);   // red
    CHoleGrid grid(nullptr, &d);
    grid.OnInitialUpdate();
    d.QueueTest(0, 0, 15, false, true);
    d.QueueTest(5, 0, 15, false, true);   // the same sample number
    recordWithViscRows(15);
    d.UpdateAllViews(nullptr, CHemraDoc::HINT_RESULT_STORED, IDocumentView::IndexPayload(15));
    EXPECT_EQ(grid.GetCellText(1, 4), "14.44");   // the fit's viscosity at 1/s

    QString text = "25";
    EXPECT_TRUE(grid.OnSave(1, 4, text));   // shear rate 1: above the female 12.50-19.00
    // OnSave also rewrites the caller's text into the form the cell shows, with two decimals.
    EXPECT_EQ(text, "25.00");
    EXPECT_FLOAT_EQ(storedVisc(15, 1.0f), 25.0f);
    EXPECT_EQ(int(qint32(grid.GetCellData(1, 4))), 1);
    // The setting keeps red in its lowest byte, so 0x0000FF becomes QColor(255, 0, 0).
    EXPECT_EQ(grid.ResultColour(1, 4), QColor(255, 0, 0));
    EXPECT_EQ(grid.GetCellText(6, 4), "25.00");   // the twin row was refreshed
    EXPECT_EQ(grid.ResultColour(6, 4), QColor(255, 0, 0));
    // The derived indices follow at once.
    auto record = host.GetTestRecord(15, QDate::currentDate(), false);
    ASSERT_TRUE(record);
    // The aggregation index is the viscosity at 1 1/s divided by that at 200 1/s. The model gives
    // about 3.77 at 200, so the typed 25 leads to about 6.63.
    EXPECT_NEAR(record->GetFieldFloat("红细胞聚集指数"), 25.0f / storedVisc(15, 200.0f), 1e-3);

    // Clearing a result stores 0 into the Visc row.
    text = "";
    EXPECT_TRUE(grid.OnSave(1, 4, text));
    EXPECT_FLOAT_EQ(storedVisc(15, 1.0f), 0.0f);
}

// The operator types into the cell's editor and presses Enter.
TEST_F(HoleGrid, AResultTypedWithItsUnitStoresTheNumberAndTextWithoutOneIsRefused)
{
    TestDoc &d = ready("Bexan");
    CHoleGrid grid(nullptr, &d);
    grid.resize(900, 400);
    grid.OnInitialUpdate();
    d.QueueTest(0, 0, 15, false, true);   // whole blood
    d.QueueTest(1, 1, 16, false, true);   // plasma
    recordWithViscRows(15);
    recordWithViscRows(16);
    auto plasma = [&] {
        auto record = host.GetTestRecord(16, QDate::currentDate(), false);
        // Without a record the lambda returns a marker text, so a missing record fails the
        // comparison instead of being dereferenced.
        return record ? record->GetFieldValue("血浆粘度") : DaoValue(QStringLiteral("<none>"));
    };
    auto enter = [&](int row, int col, const QString &typed) {
        grid.SetFocusCell(row, col);
        // The editor exists just while its cell has the focus, so it is fetched again for each
        // entry.
        auto *line = qobject_cast<QLineEdit *>(grid.GetEditWnd());
        ASSERT_TRUE(line);
        line->setText(typed);
        grid.OnOK();
    };
    struct Case
    {
        const char *typed;
        float visc;        // stored at 1/s afterwards
        const char *shown;
    };
    // The cases build on each other: the refused texts must leave the 4.25 of the second case in
    // place. "1e999" is refused because it is too large for a number.
    const Case cases[] = {
        {"3.5 mPa.s", 3.5f, "3.50"},
        {" 4.25mPa·s", 4.25f, "4.25"},
        {"mPa.s", 4.25f, "4.25"},   // no number: refused, the stored value stays
        {"abc", 4.25f, "4.25"},
        {"1e999", 4.25f, "4.25"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        enter(1, 4, QString::fromUtf8(c.typed));
        EXPECT_FLOAT_EQ(storedVisc(15, 1.0f), c.visc);
        EXPECT_EQ(grid.GetCellText(1, 4), c.shown);
    }
    // The plasma cell reads its number the same way.
    enter(2, grid.PlasmaCol(), "1.45 mPa.s");
    EXPECT_FLOAT_EQ(float(plasma().toDouble()), 1.45f);
    // The number has to stand at the start; digits after other letters are not searched for.
    enter(2, grid.PlasmaCol(), "x1.9");
    EXPECT_FLOAT_EQ(float(plasma().toDouble()), 1.45f);
}

TEST_F(HoleGrid, RefusedCells)
{
    TestDoc &d = ready("Bexan");
    CHoleGrid grid(nullptr, &d);
    grid.OnInitialUpdate();
    d.QueueTest(0, 0, 15, false, true);   // whole blood
    d.QueueTest(1, 1, 16, false, true);   // plasma
    recordWithViscRows(15);
    recordWithViscRows(16);
    QString text = "1.5";
    EXPECT_FALSE(grid.OnSave(1, grid.PlasmaCol(), text));   // plasma cell of whole blood
    text = "7";
    EXPECT_FALSE(grid.OnSave(2, 4, text));                  // result of plasma
    text = "7";
    EXPECT_FALSE(grid.OnSave(3, 4, text));                  // result of an idle position
    // Both records were filled from the same coefficients, so equal values show that the refused 7
    // did not reach the plasma record.
    EXPECT_FLOAT_EQ(storedVisc(16, 1.0f), storedVisc(15, 1.0f));   // unchanged
    QRect rect(0, 0, 10, 10);
    EXPECT_EQ(grid.CreateEdit(1, 1, rect, 1), nullptr);     // the state cannot be edited
}

TEST_F(HoleGrid, SampleNumberEdits)
{
    TestDoc &d = ready("Bexan");
    CHoleGrid grid(nullptr, &d);
    grid.OnInitialUpdate();
    d.QueueTest(0, 1, -1, false, true);   // plasma 20, waiting
    // Hints from queueing are dropped, so the one found later must come from the edit.
    view.hints.clear();
    QString text = "44";
    // False does not mean failure here. The new number is stored and the hint has already
    // refreshed the cell, so the grid must not write the typed text over it.
    EXPECT_FALSE(grid.OnSave(1, 3, text));   // the refreshed text stands
    EXPECT_EQ(text, "44");
    EXPECT_EQ(d.holes[0].nSerial, 44);
    // The plasma counter moves on to 44 + 1, so the next queued sample does not get the same
    // number.
    EXPECT_EQ(d.nNextSerial[1], 45);
    EXPECT_TRUE(view.hints.contains({CHemraDoc::HINT_POSITION_STATE, 0}));

    text = "abc";
    EXPECT_FALSE(grid.OnSave(1, 3, text));
    EXPECT_EQ(d.holes[0].nSerial, 44);
    text = "44";
    EXPECT_TRUE(grid.OnSave(1, 3, text));    // unchanged

    // An idle position's number changes, its cell stays empty.
    text = "70";
    EXPECT_FALSE(grid.OnSave(9, 3, text));
    EXPECT_EQ(d.holes[8].nSerial, 70);
    EXPECT_EQ(grid.GetCellText(9, 3), "");
    // Editing an idle position leaves the counters alone, unlike the edit of a waiting one above.
    EXPECT_EQ(d.nNextSerial[0], 10);
}

TEST_F(HoleGrid, PlasmaNullOnClear)
{
    TestDoc &d = ready("Bexan");
    CHoleGrid grid(nullptr, &d);
    grid.OnInitialUpdate();
    d.QueueTest(0, 1, 30, false, true);
    QString text = " 1.8 ";
    EXPECT_TRUE(grid.OnSave(1, grid.PlasmaCol(), text));   // creates the record
    EXPECT_EQ(text, "1.80");
    EXPECT_EQ(int(qint32(grid.GetCellData(1, grid.PlasmaCol()))), 1);   // above 1.26-1.66
    auto record = host.GetTestRecord(30, QDate::currentDate(), false);
    ASSERT_TRUE(record);
    EXPECT_FLOAT_EQ(record->GetFieldFloat("血浆粘度"), 1.8f);

    text = "";
    EXPECT_TRUE(grid.OnSave(1, grid.PlasmaCol(), text));
    record = host.GetTestRecord(30, QDate::currentDate(), false);
    EXPECT_TRUE(record->GetFieldText("血浆粘度").isEmpty());
    // A cleared plasma value becomes Null, whereas a cleared shear-rate result is stored as 0.
    EXPECT_TRUE(record->GetFieldValue("血浆粘度").isNull());
}

// Decision: a typed result that stores nothing (no record of today, a value of 0) leaves
// the cell showing what is stored, not the typed text.
TEST_F(HoleGrid, AResultThatStoresNothingShowsWhatIsStored)
{
    TestDoc &d = ready("Bexan");
    CHoleGrid grid(nullptr, &d);
    grid.OnInitialUpdate();
    d.QueueTest(0, 0, 50, false, true);
    QString text = "0";
    // Column 5 is the shear rate of 5 1/s. No record of today exists for sample 50, and a 0 is no
    // reason to create one.
    EXPECT_FALSE(grid.OnSave(1, 5, text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(grid.GetCellText(1, 5), "");
    EXPECT_FALSE(host.GetTestRecord(50, QDate::currentDate(), false));
    text = "";
    EXPECT_FALSE(grid.OnSave(1, grid.PlasmaCol(), text));
    EXPECT_FALSE(host.GetTestRecord(50, QDate::currentDate(), false));
}

TEST_F(HoleGrid, TheKindCellOpensThePositionMenu)
{
    TestDoc &d = ready("Bexan");
    CHoleGrid grid(nullptr, &d);
    grid.OnInitialUpdate();
    QList<int> menus;
    // The hook takes the place of the popup menu and returns the chosen command. It receives the
    // position index, so row 8 arrives as 7.
    grid.MenuHook = [&](int p, QPoint) {
        menus << p;
        return IDM_PLASMA_TEST;
    };
    grid.EditCell(8, 2);
    EXPECT_EQ(menus, QList<int>{7});
    EXPECT_EQ(d.holes[7].nState, 1);
    EXPECT_EQ(d.holes[7].nCode, 0x10001u);   // without Shift: the capillary code
    EXPECT_EQ(grid.GetCellText(8, 2), "血浆");
    // The kind is chosen from the menu alone, so no text editor may be left open in the cell.
    EXPECT_EQ(grid.GetEditWnd(), nullptr);
}

TEST_F(HoleGrid, TableLayoutRenderings)
{
    for (const char *model : {"Bexan", "Corin", "Delmo"}) {
        TestDoc &d = ready(model);
        // This local view hides the fixture's member of the same name for the rest of the loop
        // body.
        CTestGridView view(nullptr, &d);
        EXPECT_EQ(ViewFactory::IdOf(view.Tray()), ViewFactory::kFirstPaneId);
        EXPECT_EQ(ViewFactory::IdOf(view.Table()), ViewFactory::kFirstPaneId + 1);
        view.resize(1400, 820);
        view.show();
        ViewFactory::SendInitialUpdate(&view);
        // Icons of every state and both kinds, one finished over the limits.
        for (int p = 0; p < 14; ++p)
            d.QueueTest(p, p % 2, -1, false, true);
        // States are set after queueing, since QueueTest sets the state itself. Position 6 ends up
        // finished over the limits and position 7 finished within them, so both finished icons are
        // drawn.
        for (int p = 0; p < 7; ++p)
            d.holes[size_t(p)].nState = p;   // 0 .. 6
        d.holes[6].bOverLimit = true;
        d.holes[7].nState = 6;
        for (int p = 0; p < 14; ++p)
            d.UpdateAllViews(nullptr, CHemraDoc::HINT_POSITION_STATE, IDocumentView::IndexPayload(p));
        Render(view, QStringLiteral("table-layout-%1").arg(GetPositionCount()));
    }
    QRect tray, table;
    CTestGridView::ComputeLayout(1000, 600, QSize(572, 780), 15, &tray, &table);
    // At a height of 600 the 780-pixel tray does not fit, so its pane is widened by the 15 passed
    // in and one more pixel: 572 + 16 = 588. The table gets the remaining 412 pixels on the left.
    EXPECT_EQ(tray, QRect(1000 - 588, 0, 588, 600));
    EXPECT_EQ(table, QRect(0, 0, 412, 600));
    CTestGridView::ComputeLayout(1000, 800, QSize(572, 780), 15, &tray, &table);
    // At a height of 800 the tray fits and keeps its own width.
    EXPECT_EQ(tray.width(), 572);
}
