/*
 * Checks the recordset over the measurement records against a real database prepared by the
 * fixture. It covers reading a column as whatever type the caller wants, the byte layout of curves
 * and coefficients, and the announcements sent after a write. The fixture's addRecord() inserts a
 * row and returns its TestDataID, which serves as filter value and as bookmark. Announced ids
 * gather in the fixture's "posted", which the tests clear between steps.
 */
#include "RecordFixture.h"

#include "model/CItemSet.h"
#include "model/CViscSet.h"
#include "platform/DaoException.h"

namespace {

// Two floats without padding, eight bytes in all, the same size as one stored point.
struct Point
{
    float x = 0;
    float y = 0;
};

using CHemraRecordsetTest = RecordFixture;

TEST_F(CHemraRecordsetTest, TypedGettersAcceptAnyColumnType)
{
    // Some values are stored in another type than a reader might expect, such as a viscosity as
    // text and the sex as a boolean.
    const int id = addRecord({{"全血中切还原粘度", DaoValue("3.7")}, {"血浆粘度", DaoValue(3.5f)},
                              {"压积", DaoValue(-3.5f)}, {"性别", DaoValue(true)},
                              {"红细胞计数", DaoValue(4.86)}, {"年龄", DaoValue(0)},
                              {"姓名", DaoValue("张三")}});
    CHemraRecordset rs;
    rs.SetFilter("TestDataID = ?", {DaoValue(id)});
    rs.Open();
    // The integers show the rounding: 3.5 gives 4 and -3.5 gives -3, so halves go up, and 4.86
    // gives 5. The text "3.7" is cut to 3 instead. True reads as -1, as is usual in DAO.
    struct Case
    {
        const char *column;
        int asInt;
        float asFloat;
        bool numeric;
    } cases[] = {
        {"全血中切还原粘度", 3, 3.7f, false},
        {"血浆粘度", 4, 3.5f, true},
        {"压积", -3, -3.5f, true},
        {"性别", -1, -1.0f, true},
        {"红细胞计数", 5, 4.86f, true},
        {"姓名", 0, 0.0f, false},
        {"血沉", 0, 0.0f, true},           // Null
        {"全血粘度数据", 0, 0.0f, false},  // Null byte array
        {"日期", 0, 0.0f, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(rs.GetFieldInt(c.column), c.asInt);
        EXPECT_FLOAT_EQ(rs.GetFieldFloat(c.column), c.asFloat);
        EXPECT_EQ(rs.IsNumericField(c.column), c.numeric);
    }
    // An age of 0 is no age; other zeros and texts read as they are.
    EXPECT_EQ(rs.GetFieldText("年龄"), "");
    EXPECT_EQ(rs.GetFieldText("姓名"), "张三");
    EXPECT_EQ(rs.GetFieldText("红细胞计数"), "4.86");
    // An unknown column throws, so a misspelt name cannot pass for a Null, which reads as 0.
    EXPECT_THROW(rs.GetFieldInt("没有这一列"), DaoException);
    EXPECT_THROW(rs.GetFieldFloat("没有这一列"), DaoException);
}

TEST_F(CHemraRecordsetTest, PointsAreEightLittleEndianBytesEach)
{
    const int id = addRecord({});
    CHemraRecordset rs;
    rs.SetFilter("TestDataID = ?", {DaoValue(id)});
    rs.Open();
    rs.Edit();
    rs.SetFieldPoints("ViscRaw", std::vector<Point>{{1.0f, 2.0f}, {0.5f, -1.0f}});
    // Twelve bytes are one and a half points.
    rs.SetFieldValue("PlasmRaw", DaoValue(QByteArray(12, '\0')));
    rs.Update();

    // 1.0f is 0x3F800000 and is stored low byte first as 00 00 80 3f; x comes before y.
    EXPECT_EQ(rs.GetFieldBytes("ViscRaw").toHex(), QByteArray("0000803f000000400000003f000080bf"));
    std::vector<Point> points;
    // The vector is replaced, not added to: it is reused below and shrinks from two points to one
    // and then to none.
    rs.GetFieldPoints("ViscRaw", points);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].x, 0.5f);
    EXPECT_EQ(points[1].y, -1.0f);
    rs.GetFieldPoints("PlasmRaw", points);   // 12 bytes: one point, the rest ignored
    EXPECT_EQ(points.size(), 1u);
    rs.GetFieldPoints("全血粘度数据", points);  // Null
    EXPECT_TRUE(points.empty());
}

TEST_F(CHemraRecordsetTest, WholeBloodCoefficientsNeedExactlyEightBytes)
{
    QByteArray model;
    // Two floats make the eight bytes needed; the "odd" record has nine and must be refused as a
    // whole.
    CHemraRecordset::AppendFloat(model, 1.75f);
    CHemraRecordset::AppendFloat(model, 2.25f);
    const int blood = addRecord({{"全血粘度数据", DaoValue(model)}});
    const int plasma = addRecord({{"血浆粘度", DaoValue(1.4f)}});
    const int odd = addRecord({{"全血粘度数据", DaoValue(model + "x")}});

    CHemraRecordset rs;
    rs.Open();
    rs.SetBookmark(blood);
    const auto c = rs.LoadWholeBloodCoefficients();
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ((*c)[0], 1.75f);
    EXPECT_EQ((*c)[1], 2.25f);
    rs.SetBookmark(plasma);
    EXPECT_FALSE(rs.LoadWholeBloodCoefficients().has_value());
    rs.SetBookmark(odd);
    EXPECT_FALSE(rs.LoadWholeBloodCoefficients().has_value());

    // A query without the column gives no coefficients either, where the typed getters would
    // throw.
    CHemraRecordset noColumn;
    noColumn.Open(Recordset::dbOpenDynaset, "SELECT TestDataID FROM TestData");
    EXPECT_FALSE(noColumn.LoadWholeBloodCoefficients().has_value());
}

TEST_F(CHemraRecordsetTest, UpdatesAnnounceTheRecordTheyWrote)
{
    const int first = addRecord({{"序号", DaoValue(1)}});
    // A row added to an empty set is not announced: it is still empty, and is announced
    // by its first edit.
    ASSERT_TRUE(posted.empty());

    CHemraRecordset rs;
    rs.Open();
    rs.AddNew();
    rs.SetFieldValue("序号", DaoValue(2));
    rs.Update();
    // After Update() the new row is not the current one, so its id has to be fetched through the
    // last modified bookmark.
    const int second = int(rs.GetLastModifiedBookmark());
    EXPECT_NE(second, first);
    EXPECT_EQ(rs.GetFieldInt("TestDataID"), first);   // the current row stays
    rs.Edit();
    rs.SetFieldValue("姓名", DaoValue("李四"));
    rs.Update();
    // The add-new announces the row that stays current, not the new one.
    EXPECT_EQ(posted, std::vector<int>({first, first}));
    posted.clear();

    CViscSet visc;
    // This set has no rows yet, so the add is silent. The later edit announces the TestDataID the
    // row belongs to.
    visc.OpenForTest(second);
    visc.AddNew();
    visc.m_TestDataID = second;
    visc.m_ShearRate = 200;
    visc.m_Visc = 4.5f;
    visc.Update();
    // Brings the added row into the set, so that Edit() has a current row to work on.
    visc.Requery();
    visc.Edit();
    visc.m_Visc = 4.6f;
    visc.Update();
    EXPECT_EQ(posted, std::vector<int>({second}));
    posted.clear();

    // Items belong to no single record, so editing one announces nothing.
    CItemSet items;
    items.Open();
    items.Edit();
    items.m_Unit = "u";
    items.Update();
    EXPECT_TRUE(posted.empty());
}

TEST_F(CHemraRecordsetTest, DeleteViscRowsRemovesOnlyTheRecordsRows)
{
    const int a = addRecord({});
    const int b = addRecord({});
    // Two rows for a and one for b, so that deleting too few or too many both show.
    for (int id : {a, a, b})
        data.Execute("INSERT INTO Visc (TestDataID, ShearRate, Visc) VALUES (?, 1, 10)", {DaoValue(id)});
    CHemraRecordset rs;
    rs.Open();
    rs.SetBookmark(a);
    rs.DeleteViscRows();
    CViscSet visc;
    visc.OpenForTest(a);
    // BOF and EOF together mean that the set is empty.
    EXPECT_TRUE(visc.IsBOF() && visc.IsEOF());
    visc.OpenForTest(b);
    EXPECT_EQ(visc.GetRecordCount(), 1);
}

} // namespace
