/*
 * Plants rows with SQL in the fixture's database, then reads them back through the record sets to
 * check filtering, order and the conversion of columns to members. A set is opened, walked with
 * MoveNext until IsEOF, and its bound members are compared with what was stored. Writing goes the
 * other way: AddNew or Edit, assignments to the members, then Update or CancelUpdate. The last
 * test opens a database of its own and hands it to the set before the first query.
 */
#include "RecordFixture.h"

#include "model/CItemSet.h"
#include "model/CLibrarySet.h"
#include "model/CShearRateSet.h"
#include "model/CViscSet.h"

namespace {

using RecordSetsTest = RecordFixture;

TEST_F(RecordSetsTest, ItemsInUseComeInOrderWithTextsTrimmed)
{
    // Doubled quotes are SQL escapes, so the stored name is O'Neil 指数. The tab and the trailing
    // spaces must be gone when read, while the line break in MRU must survive.
    data.Execute("INSERT INTO Items (Name, Unit, Class, Test, \"Order\", UserItem, MRU, EditType) "
                 "VALUES ('O''Neil 指数', 'u\t', 'Ann''s class', 1, 1, 1, 'a\r\n', 'ET_SEX  ')");
    data.Execute("UPDATE Items SET Test = 0 WHERE Name = '血沉'");
    CItemSet items;
    items.Open();
    QStringList names;
    // Starting at -1 lets an Order of 0 pass; equal neighbours pass too, since the test is >=.
    int lastOrder = -1;
    bool ordered = true;
    for (; !items.IsEOF(); items.MoveNext()) {
        names << items.m_Name;
        ordered = ordered && items.m_Order >= lastOrder;
        lastOrder = items.m_Order;
    }
    EXPECT_TRUE(ordered);
    EXPECT_FALSE(names.contains("血沉"));
    EXPECT_GE(FindString(names, "O'Neil 指数"), 0);
    EXPECT_EQ(FindString(names, "o'neil 指数"), -1);

    ASSERT_TRUE(items.FindByName("O'Neil 指数"));
    EXPECT_EQ(items.m_Unit, "u");
    EXPECT_EQ(items.m_EditType, "ET_SEX");
    EXPECT_EQ(items.m_MRU, "a\r\n");
    EXPECT_TRUE(items.m_UserItem);

    items.MoveFirst();
    // A search that finds nothing must leave the current record where it was.
    const QString before = items.m_Name;
    EXPECT_FALSE(items.FindByName("没有的项目"));
    EXPECT_EQ(items.m_Name, before);

    // The apostrophe would end a plain SQL literal early, so this also checks that OpenClass
    // passes the class name intact.
    items.OpenClass("Ann's class");
    EXPECT_EQ(items.GetRecordCount(), 1);
    items.OpenClass("测试结果");
    EXPECT_EQ(items.m_Name, "全血粘度");
}

// Databases written by other programs hold -1 for yes; ours hold 1. Both are in use, and
// an item not in use is found by name among the items in use only if it is one.
TEST_F(RecordSetsTest, ItemsInUseAreEveryNonZeroTestFlag)
{
    // The Order values 901 and 902 fix the sequence of the list compared at the end.
    data.Execute("INSERT INTO Items (Name, Class, Test, \"Order\") VALUES "
                 "('负一', '旧类', -1, 901), ('正一', '旧类', 1, 902), ('零', '旧类', 0, 903)");
    CItemSet items;
    items.Open();
    EXPECT_TRUE(items.FindByName("负一"));
    EXPECT_TRUE(items.FindByName("正一"));
    EXPECT_FALSE(items.FindByName("零"));
    items.OpenClass("旧类");
    QStringList names;
    for (; !items.IsEOF(); items.MoveNext())
        names << items.m_Name;
    EXPECT_EQ(names, (QStringList{"负一", "正一"}));
}

TEST_F(RecordSetsTest, BoundFieldsWriteOnlyWhatChanged)
{
    CItemSet items;
    items.Open();
    items.AddNew();
    items.m_Name = "新项目";
    items.m_Class = "其它结果";
    items.m_Test = true;
    items.m_Order = 9;
    items.Update();
    // Moves to the row just written, so the checks read the stored record, including an ItemID the
    // test never assigned.
    items.SetBookmark(items.GetLastModifiedBookmark());
    EXPECT_EQ(items.m_Name, "新项目");
    EXPECT_GT(items.m_ItemID, 0);
    EXPECT_TRUE(items.GetFieldValue("Unit").isNull());   // never touched, stays Null

    items.Edit();
    items.m_Unit = "g/L";
    items.CancelUpdate();
    // The cancelled "g/L" is dropped, and the Null column reads as an empty text in the member.
    EXPECT_EQ(items.m_Unit, "");
}

TEST_F(RecordSetsTest, ShearRatesAndViscRows)
{
    CShearRateSet rates;
    rates.Open();
    QList<float> values;
    for (; !rates.IsEOF(); rates.MoveNext())
        values << rates.m_ShearRate;
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    for (float r : {1.0f, 30.0f, 200.0f})
        EXPECT_TRUE(values.contains(r)) << r;

    CViscSet visc;
    visc.OpenForTest(12345);
    // A set without rows stands at both ends at once.
    EXPECT_TRUE(visc.IsBOF());
    EXPECT_TRUE(visc.IsEOF());

    // Written with 200 first and read back with 1 first, so the order comes from OpenForTest and
    // not from insertion.
    for (float rate : {200.0f, 1.0f}) {
        visc.AddNew();
        visc.m_TestDataID = 7;
        visc.m_ShearRate = rate;
        visc.m_Visc = rate == 1.0f ? 20.5f : 4.25f;
        visc.Update();
    }
    visc.OpenForTest(7);
    EXPECT_EQ(visc.m_ShearRate, 1.0f);
    EXPECT_EQ(visc.m_Visc, 20.5f);
    visc.MoveNext();
    EXPECT_EQ(visc.m_ShearRate, 200.0f);
}

TEST_F(RecordSetsTest, LibraryClassesOpenInOrder)
{
    Database library;
    library.Open(TestEnv::programFolder() + "Library.mdb");
    CLibrarySet lib(nullptr);
    // The set was built without a database and needs this one before OpenClass.
    lib.SetDatabase(&library);
    library.Execute("INSERT INTO Lib (Code, Name, Class, \"Order\") VALUES (NULL, '王医生  ', '送检医生', 1),"
                    "('l''s', '李医生', '送检医生', 0)");
    lib.OpenClass("送检医生");
    ASSERT_EQ(lib.GetRecordCount(), 2);
    EXPECT_EQ(lib.m_Code, "l's");
    lib.MoveNext();
    EXPECT_EQ(lib.m_Name, "王医生");
    EXPECT_EQ(lib.m_Code, "");
    EXPECT_TRUE(lib.GetFieldValue("Code").isNull());
    // The match lies before the current record, so FindFirst has to search from the start. The
    // value fills the placeholder, so its apostrophe needs no doubling.
    EXPECT_TRUE(lib.FindFirst("[Code] = ?", {DaoValue("l's")}));
}

} // namespace
