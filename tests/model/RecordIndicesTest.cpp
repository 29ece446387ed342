/*
 * Tests what is computed from a stored test record: its derived indices, the normal ranges of
 * those indices, and the analysis text. A test adds a TestData row, links Visc rows to it by
 * TestDataID, and opens the record by its id before calling the method. The normal ranges come
 * from the Items and ShearRate tables, so some tests edit Items first. Stored results are read
 * back through a second recordset where it matters that they reached the database.
 */
#include "support/QStringPrinter.h"
#include "RecordFixture.h"

#include "model/AnalysisText.h"
#include "model/CItemSet.h"
#include "model/DerivedIndices.h"
#include "platform/DaoException.h"

#include <cmath>

namespace {

class RecordIndicesTest : public RecordFixture
{
protected:
    void addVisc(int id, float rate, float visc)
    {
        data.Execute("INSERT INTO Visc (TestDataID, ShearRate, Visc) VALUES (?, ?, ?)",
                     {DaoValue(id), DaoValue(rate), DaoValue(visc)});
    }
    // The TestData row of that id, current.
    void open(CHemraRecordset &rs, int id)
    {
        rs.SetFilter("[TestDataID] = ?", {DaoValue(id)});
        rs.Open();
        // A failed ASSERT leaves just this helper; the calling test carries on.
        ASSERT_FALSE(rs.IsEOF());
    }
    // The curve is stored as raw floats, c0 before c1.
    static QByteArray casson(float c0, float c1)
    {
        QByteArray bytes;
        CHemraRecordset::AppendFloat(bytes, c0);
        CHemraRecordset::AppendFloat(bytes, c1);
        return bytes;
    }
    // The female range comes first here, then the male one.
    void setRange(const QString &item, const QString &female, const QString &male)
    {
        data.Execute("UPDATE Items SET FemaleNormal = ?, MaleNormal = ? WHERE Name = ?",
                     {DaoValue(female), DaoValue(male), DaoValue(item)});
    }
    QString femaleRange(const QString &item)
    {
        CItemSet items;
        // The filter is emptied before Open, so the search by name does not depend on what the set
        // starts with.
        items.SetFilter(QString());
        items.Open();
        // The marker tells a missing item from one whose range is empty.
        return items.FindByName(item) ? items.m_FemaleNormal : QStringLiteral("<none>");
    }
};

TEST_F(RecordIndicesTest, IndicesOfAStoredRecord)
{
    const int id = addRecord({{"压积", 0.45f}, {"血沉", 20.0f}, {"血浆粘度", 1.5f}});
    addVisc(id, 1, 10);
    addVisc(id, 30, 5);
    addVisc(id, 200, 4);
    addVisc(id, 5, 99);   // other shear rates take no part
    // Ids announced during the set-up must not count; the computation itself has to announce the
    // record exactly once.
    posted.clear();

    CHemraRecordset rs;
    open(rs, id);
    rs.ComputeDerivedIndices();
    EXPECT_EQ(posted, std::vector<int>{id});

    CHemraRecordset back;
    open(back, id);
    EXPECT_FLOAT_EQ(back.GetFieldFloat("全血低切还原粘度"), (10 - 1.5) / 0.45);
    // This column holds text, so the value is compared as a string: (5 - 1.5) / 0.45 = 7.777...,
    // rounded to "7.78".
    EXPECT_EQ(back.GetFieldValue("全血中切还原粘度"), DaoValue("7.78"));
    EXPECT_FLOAT_EQ(back.GetFieldFloat("红细胞刚性指数"), (4 - 1.5) / (1.5 * 0.45));
    // The viscosity at 1 1/s over that at 200 1/s: 10 / 4.
    EXPECT_FLOAT_EQ(back.GetFieldFloat("红细胞聚集指数"), 2.5f);
    // The flow resistance is a viscosity times a fixed factor, 10 * 2.986 here. The two below
    // scale 压积 in the same way: 0.45 * 10.8 = 4.86 and 0.45 * 310 = 139.5.
    EXPECT_NEAR(back.GetFieldValue("低切流阻").toDouble(), 29.86, 1e-12);
    EXPECT_NEAR(back.GetFieldValue("红细胞计数").toDouble(), 4.86, 1e-6);
    EXPECT_FLOAT_EQ(back.GetFieldFloat("血红蛋白"), 139.5f);
    EXPECT_NEAR(back.GetFieldValue("纤维蛋白原").toDouble(), 3.3, 1e-6);
}

TEST_F(RecordIndicesTest, MissingViscRowsComeFromTheCassonModel)
{
    // (1 + 2/sqrt(x))^2: 9 at 1 1/s; no Visc rows at all.
    const int id = addRecord({{"压积", 0.5f}, {"血浆粘度", 1.0f}, {"全血粘度数据", casson(1.0f, 2.0f)}});
    CHemraRecordset rs;
    open(rs, id);
    rs.ComputeDerivedIndices();
    // The model gives (1 + 0.1414)^2, about 1.303, at 200 1/s, which makes the high-shear
    // resistance about 9.10.
    const double v200 = std::pow(1.0 + 2.0 / std::sqrt(200.0), 2);
    EXPECT_NEAR(rs.GetFieldValue("低切流阻").toDouble(), 9 * 2.986, 1e-5);
    EXPECT_NEAR(rs.GetFieldValue("高切流阻").toDouble(), v200 * 6.985, 1e-4);
    EXPECT_FLOAT_EQ(rs.GetFieldFloat("全血低切还原粘度"), (9 - 1.0) / 0.5);
}

TEST_F(RecordIndicesTest, PlasmaRecordKeepsItsViscosityIndices)
{
    // The preset 99 and 7 show that these two fields are left alone, while the preset 5 must be
    // overwritten with Null.
    const int id = addRecord({{"压积", 1.0f}, {"血沉", 20.0f}, {"血浆粘度", 1.5f},
                              {"低切流阻", 99.0}, {"红细胞聚集指数", 7.0f}, {"血沉方程K值", 5.0f}});
    CHemraRecordset rs;
    open(rs, id);
    rs.ComputeDerivedIndices();
    EXPECT_EQ(rs.GetFieldValue("低切流阻"), DaoValue(99.0));
    EXPECT_EQ(rs.GetFieldValue("红细胞聚集指数"), DaoValue(7.0f));
    EXPECT_TRUE(rs.GetFieldValue("全血低切还原粘度").isNull());
    // H = 1 makes the K value's denominator 0: Null rather than an infinite number.
    EXPECT_TRUE(rs.GetFieldValue("血沉方程K值").isNull());
    EXPECT_NEAR(rs.GetFieldValue("红细胞计数").toDouble(), 10.8, 1e-6);
    EXPECT_NEAR(rs.GetFieldValue("红细胞内粘度").toDouble(), 0.6, 1e-6);
}

TEST_F(RecordIndicesTest, MissingColumnsOfTheOptionalIndicesAreSkipped)
{
    const int id = addRecord({{"压积", 0.45f}, {"血浆粘度", 1.5f}});
    data.Execute("ALTER TABLE TestData DROP COLUMN 红细胞计数");
    data.Execute("ALTER TABLE TestData DROP COLUMN 全血中切相对指数");
    addVisc(id, 30, 5);
    {
        // The block ends this recordset's life before the next column is dropped from the table.
        CHemraRecordset rs;
        open(rs, id);
        rs.ComputeDerivedIndices();
        EXPECT_NEAR(rs.GetFieldValue("红细胞内粘度").toDouble(), 0.6, 1e-6);
        EXPECT_EQ(rs.GetFieldValue("全血中切还原粘度"), DaoValue("7.78"));
    }
    // Any other missing column abandons the computation and writes nothing.
    data.Execute("ALTER TABLE TestData DROP COLUMN 中切流阻");
    // The run above stored 0.6 here. Once it is cleared, a Null at the end proves that the failed
    // run wrote nothing.
    data.Execute("UPDATE TestData SET 红细胞内粘度 = NULL");
    CHemraRecordset rs;
    open(rs, id);
    EXPECT_THROW(rs.ComputeDerivedIndices(), DaoException);
    // The exception must not leave the recordset in the middle of an edit.
    EXPECT_EQ(rs.GetEditMode(), Recordset::dbEditNone);
    CHemraRecordset back;
    open(back, id);
    EXPECT_TRUE(back.GetFieldValue("红细胞内粘度").isNull());
}

TEST_F(RecordIndicesTest, NormalRangesOfTheIndices)
{
    setRange("压积", "0.40-0.50", "0.42-0.50");
    setRange("血浆粘度", "1.2-1.7", ">3");   // no plasma-based ranges for men
    // The text is no range at all, so it survives only if the derivation leaves the field
    // untouched.
    data.Execute("UPDATE Items SET MaleNormal = 'kept' WHERE Name = '全血低切相对指数'");
    data.Execute("DELETE FROM Items WHERE Name = '高切流阻'");   // an index without a row is skipped

    // An index that divides by the plasma viscosity pairs opposite bounds to get the widest range:
    // 12.5 / 1.7 = 7.35 up to 19.0 / 1.2 = 15.83.
    DeriveIndexNormalRanges();

    EXPECT_EQ(femaleRange("血红蛋白"), "124.00-155.00");
    EXPECT_EQ(femaleRange("红细胞计数"), "4.32-5.40");
    // delivered female ranges: 1 1/s 12.50-19.00, plasma 1.2-1.7
    EXPECT_EQ(femaleRange("全血低切相对指数"), QString::asprintf("%.2f-%.2f", 12.5 / 1.7, 19.0 / 1.2));
    EXPECT_EQ(femaleRange("纤维蛋白原"), "2.00-4.00");   // gets no derived range

    CItemSet items;
    items.SetFilter(QString());
    items.Open();
    ASSERT_TRUE(items.FindByName("全血低切相对指数"));
    EXPECT_EQ(items.m_MaleNormal, "kept");
    ASSERT_TRUE(items.FindByName("血红蛋白"));
    // The male range is still derived here, because this index does not need the plasma range that
    // is one-sided for men.
    EXPECT_EQ(items.m_MaleNormal, QString::asprintf("%.2f-%.2f", 0.42f * 310, 0.5f * 310));
}

// Female records against the delivered ranges: 1 1/s 12.50-19.00, 30 1/s 4.80-6.20,
// 200 1/s 3.80-4.80, plasma 1.26-1.66, haematocrit 0.37-0.48.
TEST_F(RecordIndicesTest, AnalysisTextOfStoredRecords)
{
    // The phrase list is shared between tests. Emptied, it makes the built-in phrases apply, and
    // it is emptied again at the end.
    AnalysePhrases().clear();
    const QStringList phrases = BuiltInAnalysePhrases();

    const int normal = addRecord({{"性别", false}, {"血浆粘度", 1.4f}, {"压积", 0.4f}});
    addVisc(normal, 1, 15);
    addVisc(normal, 200, 4);

    // Three results are too high: 20 against 19.00, 7 against 6.20 and plasma 1.8 against 1.66.
    const int high = addRecord({{"性别", false}, {"血浆粘度", 1.8f}, {"压积", 0.4f}});
    addVisc(high, 1, 20);
    addVisc(high, 30, 7);
    addVisc(high, 200, 4);
    addVisc(high, 2, 50);     // no ShearRate row at 2 1/s: never counts
    addVisc(high, 5, 0);      // a viscosity of 0 never counts

    // All three results are below their lower bounds: 10 under 12.50, 1.0 under 1.26 and 0.3 under
    // 0.37.
    const int low = addRecord({{"性别", false}, {"血浆粘度", 1.0f}, {"压积", 0.3f}});
    addVisc(low, 1, 10);

    // A stored text wins over any phrase, even with a plasma viscosity of 9, and loses its
    // trailing blanks and line break. Text made of white space alone, as in the next record,
    // counts as none.
    const int own = addRecord({{"性别", false}, {"血浆粘度", 9.0f}, {"结果分析", DaoValue::memo("请结合临床。 \r\n")}});
    const int blank = addRecord({{"性别", false}, {"结果分析", DaoValue::memo(" \t ")}});

    const std::pair<int, QString> cases[] = {
        {normal, phrases[0]},
        {high, phrases[2]},      // two high rows and a high plasma viscosity
        {low, phrases[1]},       // three low results
        {own, QStringLiteral("请结合临床。")},
        {blank, phrases[0]},
    };
    for (const auto &[id, expected] : cases) {
        CHemraRecordset rs;
        open(rs, id);
        EXPECT_EQ(rs.BuildAnalysisText(), expected) << "record " << id;
    }

    CHemraRecordset rs;
    open(rs, high);
    EXPECT_EQ(rs.CompareWithNormal("血浆粘度"), 1);
    EXPECT_EQ(rs.CompareWithNormal("压积"), 0);
    EXPECT_EQ(rs.CompareWithNormal("没有这个项目"), 0);   // a missing column
    EXPECT_EQ(rs.CompareWithNormal("姓名"), 0);           // an empty value
    AnalysePhrases().clear();
}

TEST_F(RecordIndicesTest, MaleRecordsUseTheMaleRanges)
{
    // 0.39 is normal for a woman and too low for a man, so -1 can only come from the male range.
    const int id = addRecord({{"性别", true}, {"压积", 0.39f}});   // female 0.37-0.48, male 0.40-0.50
    CHemraRecordset rs;
    open(rs, id);
    EXPECT_EQ(rs.CompareWithNormal("压积"), -1);
    EXPECT_EQ(rs.GetFieldText("压积"), "0.39");
    EXPECT_EQ(rs.GetFieldText("性别"), "男");
}

} // namespace
