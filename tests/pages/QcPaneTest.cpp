// The quality-control pane on the delivered QC.mdb: targets computed and saved, the batch
// filter, the purge, and the hints that change the stored results.
#include "PageFixture.h"
#include "QcHints.h"

#include "pages/CQCFormView.h"
#include "pages/QcControls.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

class QcPane : public PageFixture
{
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        makeDoc("Bexan");
        doc->AddView(&hints);
    }
    CQCFormView &open(QDate today = QDate(2026, 3, 15))
    {
        pane = std::make_unique<CQCFormView>(nullptr, doc.get(), nullptr, today);
        pane->OnInitialUpdate();
        return *pane;
    }
    void selectItem(int id)
    {
        for (int i = 0; i < pane->ItemList()->count(); ++i) {
            if (pane->ItemList()->item(i)->data(Qt::UserRole).toInt() == id)
                pane->ItemList()->setCurrentRow(i);
        }
    }
    void selectBatch(const QString &batchNo)
    {
        const QList<QTreeWidgetItem *> found = pane->BatchList()->findItems(batchNo, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << batchNo.toStdString();
        pane->BatchList()->setCurrentItem(found.first());
    }
    QStringList batchNumbers() const
    {
        QStringList list;
        for (int i = 0; i < pane->BatchList()->topLevelItemCount(); ++i)
            list << pane->BatchList()->topLevelItem(i)->text(0);
        return list;
    }
    QcHintView hints;
    std::unique_ptr<CQCFormView> pane;
};

// The strict number reader of the target edits.
TEST(QcNumberReader, AcceptsOnlyWholeNumbers)
{
    const struct
    {
        const char *text;
        bool ok;
        double value;
    } cases[] = {{"1e2", true, 100},  {" 5 ", true, 5},   {".5", true, 0.5}, {"\t0", true, 0},   {"3.25\t", true, 3.25},
                 {"abc", false, 0},   {"5x", false, 0},   {"-0", false, 0},  {"+0", false, 0},   {"", false, 0},
                 {"inf", false, 0},   {"1 2", false, 0},  {"-1.5", true, -1.5}};
    for (const auto &c : cases) {
        double v = -99;
        EXPECT_EQ(QcControls::ParseStrictNumber(QString::fromLatin1(c.text), &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    // Only the first 31 characters count.
    double v = 0;
    EXPECT_TRUE(QcControls::ParseStrictNumber(QString(" ").repeated(29) + "12x", &v));
    EXPECT_EQ(v, 12);
}

// The initial dates count from today; the first item and the newest batch of its type
// are selected and published; a batch with SD 0 shows no targets.
TEST_F(QcPane, InitialSelection)
{
    const int older = addBatch("W-1", 0, QDate(2026, 1, 2));
    addBatch("W-2", 0, QDate(2026, 2, 2));
    addBatch("P-1", 1, QDate(2026, 2, 3));
    addData(kViscLow, older, QDate(2026, 1, 3), 5);
    CQCFormView &p = open();
    EXPECT_EQ(p.ComputeFrom(), QDate(2026, 3, 1));
    EXPECT_EQ(p.ComputeTo(), QDate(2026, 3, 31));
    EXPECT_EQ(p.DisplayTo(), QDate(2026, 3, 31));
    EXPECT_EQ(p.PurgeBefore(), QDate(2025, 3, 1));
    selectItem(kViscLow);
    EXPECT_EQ(batchNumbers(), (QStringList{"W-2", "W-1"}));
    ASSERT_EQ(doc->pQCSelection, &p.Selection());
    selectBatch("W-1");
    EXPECT_EQ(p.Selection().points.size(), 1);
    EXPECT_TRUE(p.Selection().title.endsWith(" 质控图表(W-1)"));
    EXPECT_FALSE(p.SpecifyBox()->isChecked());
    EXPECT_FALSE(p.Edit(CQCFormView::IDC_AVERAGE)->isEnabled());
    EXPECT_TRUE(p.Edit(CQCFormView::IDC_AVERAGE)->text().isEmpty());
    selectItem(kPlasma);
    EXPECT_EQ(batchNumbers(), QStringList{"P-1"});
    EXPECT_EQ(hints.hints.last(), "16");
    pane.reset();
    EXPECT_EQ(doc->pQCSelection, nullptr);
}

// Compute over 3.0, 3.2 and 3.4 stores 3.2 and 0.2 as specified; one result in the range
// gives the shortage message and stores nothing.
TEST_F(QcPane, ComputeTargets)
{
    const int batch = addBatch("W-1", 0);
    for (float v : {3.0f, 3.2f, 3.4f})
        addData(kViscHigh, batch, QDate(2026, 3, 10), v);
    addData(kViscHigh, batch, QDate(2026, 4, 1), 9);   // outside the range
    CQCFormView &p = open();
    selectItem(kViscHigh);
    hints.hints.clear();
    p.OnCompute();
    EXPECT_EQ(rows("SELECT ItemID, Average, SD, Specify FROM Statistic"), QStringList{"3|3.2|0.2|1"});
    EXPECT_EQ(p.Edit(CQCFormView::IDC_AVERAGE)->text(), "3.2");
    EXPECT_EQ(p.Edit(CQCFormView::IDC_SD)->text(), "0.2");
    EXPECT_EQ(hints.hints, QStringList{"16:set"});
    EXPECT_FLOAT_EQ(p.Selection().average, 3.2f);

    p.DateEdit(CQCFormView::IDC_COMPUTE_FROM)->setDate(QDate(2026, 4, 1));
    p.DateEdit(CQCFormView::IDC_COMPUTE_TO)->setDate(QDate(2026, 4, 1));
    p.OnCompute();
    EXPECT_EQ(prompter().messages(), QStringList{"数据量不足, 无法计算平均值和SD."});
    EXPECT_EQ(rows("SELECT Average, SD FROM Statistic"), QStringList{"3.2|0.2"});
}

// Saving unchecked keeps the numbers and drops Specify, so the chart falls back to the
// statistics of all results; checked with a bad number saves nothing.
TEST_F(QcPane, SaveTargets)
{
    const int batch = addBatch("W-1", 0);
    addData(kViscLow, batch, QDate(2026, 3, 2), 20);
    addData(kViscLow, batch, QDate(2026, 3, 3), 24);
    addStatistic(kViscLow, batch, 22, 1.5f, true);
    CQCFormView &p = open();
    selectItem(kViscLow);
    ASSERT_TRUE(p.SpecifyBox()->isChecked());
    EXPECT_EQ(p.Edit(CQCFormView::IDC_SD)->text(), "1.5");
    p.Edit(CQCFormView::IDC_SD)->setText("5x");
    p.OnSaveTargets();
    EXPECT_EQ(prompter().messages(), QStringList{"请输入一个数!"});
    EXPECT_EQ(rows("SELECT Average, SD, Specify FROM Statistic"), QStringList{"22|1.5|1"});

    p.Edit(CQCFormView::IDC_SD)->setText(" 2 ");
    p.OnSaveTargets();
    EXPECT_EQ(rows("SELECT Average, SD, Specify FROM Statistic"), QStringList{"22|2|1"});

    p.SpecifyBox()->click();
    hints.hints.clear();
    p.OnSaveTargets();
    EXPECT_EQ(rows("SELECT Average, SD, Specify FROM Statistic"), QStringList{"22|2|0"});
    EXPECT_FLOAT_EQ(p.Selection().average, 22);
    EXPECT_FALSE(p.Selection().specify);
    EXPECT_NEAR(p.Selection().sd, 2.828427, 1e-5);
    EXPECT_EQ(hints.hints.last(), "16:set");
}

// Typing in the filter lists the batches beginning with it; "%" and "_" are plain
// characters; clearing it lists all again.
TEST_F(QcPane, BatchFilter)
{
    for (const char *no : {"2024-A", "2025_B", "12", "20%off", "X2"})
        addBatch(no, 0);
    CQCFormView &p = open();
    selectItem(kViscLow);
    QLineEdit *filter = p.Edit(CQCFormView::IDC_FILTER);
    QTest::keyClicks(filter, "2");
    const QStringList starting2 = batchNumbers();
    EXPECT_EQ(QSet<QString>(starting2.begin(), starting2.end()), (QSet<QString>{"2024-A", "2025_B", "20%off"}));
    filter->clear();
    QTest::keyClicks(filter, "20%");
    EXPECT_EQ(batchNumbers(), QStringList{"20%off"});
    filter->clear();
    QTest::keyClicks(filter, "202_");
    EXPECT_TRUE(batchNumbers().isEmpty());
    EXPECT_EQ(doc->pQCSelection, nullptr);
    QTest::keyClick(filter, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(filter, Qt::Key_Delete);
    EXPECT_EQ(batchNumbers().size(), 5);
    // The batch shown before the empty list is published again.
    EXPECT_EQ(doc->pQCSelection, &p.Selection());
}

// The purge asks first, naming the date; No deletes nothing, Yes every item's and batch's
// results before the first of the month a year ago.
TEST_F(QcPane, PurgeAsksFirst)
{
    const int a = addBatch("A", 0);
    const int b = addBatch("B", 1);
    addData(kViscLow, a, QDate(2025, 2, 28), 1);
    addData(kPlasma, b, QDate(2025, 1, 1), 2);
    addData(kViscLow, a, QDate(2025, 3, 1), 3);
    CQCFormView &p = open(QDate(2026, 3, 15));
    prompter().answer(IDNO);
    p.OnPurge();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM Data"), QStringList{"3"});
    ASSERT_EQ(prompter().calls().size(), 1);
    EXPECT_EQ(prompter().calls()[0].type & MB_TYPEMASK, MB_YESNO);
    prompter().answer(IDYES);
    p.OnPurge();
    EXPECT_EQ(rows("SELECT Value FROM Data"), QStringList{"3"});
}

// Hint 17 reloads the results; 19 and 20 from the chart delete and rewrite the rows; 21
// reloads the batches; 18 sets the display dates without sending 18 back.
TEST_F(QcPane, HintsChangeTheRows)
{
    const int batch = addBatch("W-1", 0);
    const int first = addData(kViscLow, batch, QDate(2026, 3, 2), 20);
    const int second = addData(kViscLow, batch, QDate(2026, 3, 3), 21);
    CQCFormView &p = open();
    selectItem(kViscLow);
    ASSERT_EQ(p.Selection().points.size(), 2);
    addData(kViscLow, batch, QDate(2026, 3, 4), 22);
    hints.hints.clear();
    doc->UpdateAllViews(nullptr, CHemraDoc::HINT_QC_DATA_ADDED);
    EXPECT_EQ(p.Selection().points.size(), 3);
    EXPECT_EQ(hints.hints, (QStringList{"17", "16"}));   // the test's own hint, then the pane's

    doc->pQCSelection->points[1].value = 25.5f;
    doc->UpdateAllViews(nullptr, CHemraDoc::HINT_QC_POINT_CHANGED, IDocumentView::IndexPayload(1));
    EXPECT_EQ(rows("SELECT Value FROM Data WHERE ID = ?", {second}), QStringList{"25.5"});
    doc->UpdateAllViews(nullptr, CHemraDoc::HINT_QC_POINT_DELETED, IDocumentView::IndexPayload(0));
    EXPECT_TRUE(rows("SELECT * FROM Data WHERE ID = ?", {first}).isEmpty());
    EXPECT_EQ(p.Selection().points.size(), 2);
    doc->UpdateAllViews(nullptr, CHemraDoc::HINT_QC_POINT_DELETED, IDocumentView::IndexPayload(7));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM Data"), QStringList{"2"});

    addBatch("W-2", 0, QDate(2026, 3, 1));
    QString batchNo = "W-2";
    doc->UpdateAllViews(nullptr, CHemraDoc::HINT_QC_BATCH_ADDED, &batchNo);
    EXPECT_EQ(batchNumbers(), (QStringList{"W-2", "W-1"}));

    hints.hints.clear();
    QCRange range{QcControls::DayOf(QDate(2026, 2, 20)), QcControls::DayOf(QDate(2026, 3, 5))};
    doc->UpdateAllViews(nullptr, CHemraDoc::HINT_QC_RANGE, &range);
    EXPECT_EQ(p.DisplayFrom(), QDate(2026, 2, 20));
    EXPECT_EQ(p.DisplayTo(), QDate(2026, 3, 5));
    EXPECT_EQ(hints.hints.size(), 1);   // the test's own: none goes back
    hints.hints.clear();
    p.DateEdit(CQCFormView::IDC_SHOW_TO)->setDate(QDate(2026, 3, 6));
    EXPECT_EQ(hints.hints, QStringList{QString("18:%1-%2").arg(range.from).arg(range.to + 1)});
}
