// The quality-control record sets on the delivered QC.mdb and their two statistic lookups.
#include "QcFixture.h"

#include "model/CQCItemSet.h"

class QcSets : public testing::Test, public QcFixture
{
};

// A null database means the application's QC.mdb; the sets start with their documented
// values and read the delivered items.
TEST_F(QcSets, DefaultsAndTheDeliveredItems)
{
    CQCItemSet items;
    EXPECT_EQ(items.GetDatabase(), &qc);
    EXPECT_EQ(items.m_Type, 1);
    CQCReagentSet batch;
    EXPECT_EQ(batch.m_Type, 1);
    EXPECT_EQ(batch.m_Date.date(), QDate(1899, 12, 30));
    EXPECT_FALSE(CQCStatisticSet().m_Specify);
    items.SetSort("[ID]");
    items.Open();
    QStringList codes;
    for (; !items.IsEOF(); items.MoveNext())
        codes << QString("%1:%2").arg(items.m_Code).arg(items.m_Type);
    EXPECT_EQ(codes, (QStringList{"ViscLow:0", "ViscMiddle:0", "ViscHigh:0", "Plasma:1"}));
}

// LookupStatistic: a specified row wins; else the mean and sample SD of the results, SD 0
// for one result, false for none; nothing is written.
TEST_F(QcSets, LookupStatistic)
{
    const int computed = addBatch("A", 0);
    addStatistic(kViscLow, computed, 9, 9, false);
    for (float v : {3.0f, 3.2f, 3.4f})
        addData(kViscLow, computed, QDate(2026, 1, 6), v);
    const int single = addBatch("B", 0);
    addData(kViscLow, single, QDate(2026, 1, 6), 4.5f);
    const int specified = addBatch("C", 0);
    addStatistic(kViscLow, specified, 22, 1.5f, true);
    addData(kViscLow, specified, QDate(2026, 1, 6), 30);
    const int none = addBatch("D", 0);
    addData(kViscHigh, none, QDate(2026, 1, 6), 3);   // another item's result

    CQCStatisticSet s;
    ASSERT_TRUE(s.LookupStatistic(kViscLow, computed));
    EXPECT_NEAR(s.m_Average, 3.2, 1e-5);
    EXPECT_NEAR(s.m_SD, 0.2, 1e-5);
    EXPECT_FALSE(s.m_Specify);
    ASSERT_TRUE(s.LookupStatistic(kViscLow, single));
    EXPECT_FLOAT_EQ(s.m_Average, 4.5f);
    EXPECT_EQ(s.m_SD, 0.0f);
    ASSERT_TRUE(s.LookupStatistic(kViscLow, specified));
    EXPECT_EQ(s.m_Average, 22.0f);
    EXPECT_EQ(s.m_SD, 1.5f);
    EXPECT_TRUE(s.m_Specify);
    EXPECT_FALSE(s.LookupStatistic(kViscLow, none));
    EXPECT_EQ(rows("SELECT ReagentID, Average, SD, Specify FROM Statistic ORDER BY ID"),
              (QStringList{QString("%1|9|9|0").arg(computed), QString("%1|22|1.5|1").arg(specified)}));
}

// By batch number and code: unknown ones give false; a batch number with an apostrophe or
// SQL in it is only a value; the first batch of a shared number is used, whatever its type.
TEST_F(QcSets, LookupByBatchAndCode)
{
    const int quoted = addBatch("O'Brien 7", 1);
    addData(kViscMiddle, quoted, QDate(2026, 2, 1), 3.5f);
    const int first = addBatch("dup", 0);
    addBatch("dup", 0);
    addStatistic(kViscHigh, first, 3.5f, 0.5f, true);

    CQCStatisticSet s;
    EXPECT_TRUE(s.LookupStatisticByBatchAndCode("ViscMiddle", "O'Brien 7"));
    EXPECT_FLOAT_EQ(s.m_Average, 3.5f);
    EXPECT_TRUE(s.LookupStatisticByBatchAndCode("ViscHigh", "dup"));
    EXPECT_TRUE(s.m_Specify);
    EXPECT_FALSE(s.LookupStatisticByBatchAndCode("ViscMiddle", "unknown"));
    EXPECT_FALSE(s.LookupStatisticByBatchAndCode("NoSuchCode", "O'Brien 7"));
    EXPECT_FALSE(s.LookupStatisticByBatchAndCode("ViscMiddle", "x' OR '1'='1"));
    // A broken database reads as no statistic.
    qc.Execute("DROP TABLE Data");
    EXPECT_FALSE(s.LookupStatisticByBatchAndCode("ViscMiddle", "O'Brien 7"));
}
