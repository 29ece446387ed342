/*
 * Checks how a site link's item is tied to a local field and filled from a stored record.
 * ApplyLocalField turns the field's name into a kind and an index, and Refresh then uses these to
 * take the value, flag, range and units from the record or its viscosity rows. The remaining test
 * covers what a set of items keeps when it is cloned or written to an archive and read back.
 */
#include "PlugInFixture.h"

#include "model/CViscSet.h"
#include "platform/CArchive.h"
#include "platform/CClassRegistry.h"
#include "plugins/PlugInRecords.h"
#include "plugins/sitelink/CBindItem.h"

namespace {

using SiteLink::CBindItem;

class SiteLinkBindingsTest : public PlugInFixture
{
protected:
    // Adds a record with three viscosity rows, so indexes 1 to 3 exist and a higher one is beyond
    // the rows. Date and time are separate columns; 1899-12-30 is the zero date that stands for a
    // time alone.
    int addSample(bool male)
    {
        const int id = addRecord({{QStringLiteral("性别"), DaoValue(male)},
                                  {QStringLiteral("血浆粘度"), DaoValue(2.5f)},
                                  {QStringLiteral("日期"), DaoValue(QDateTime(QDate(2024, 5, 20), QTime(0, 0)))},
                                  {QStringLiteral("时间"), DaoValue(QDateTime(QDate(1899, 12, 30), QTime(9, 8, 7)))}});
        addVisc(id, 1.0f, 20.5f);
        addVisc(id, 5.0f, 10.0f);
        addVisc(id, 200.0f, 4.0f);
        return id;
    }

    struct Refreshed
    {
        QString value, flag, range, units;
    };

    // Runs one item through the whole path and returns copies of its texts, as the record, the
    // rows and the item end with the call. The result and the time, joined from the two columns,
    // are checked here for every caller.
    Refreshed refresh(int id, const QString &localField, bool withVisc = true)
    {
        PlugIn::CHemraRecordset record(&db);
        record.OpenRecord(id);
        CViscSet visc(&db);
        visc.OpenForTest(id);
        CBindItem item;
        item.m_strLocalField = localField;
        // Has to come before Refresh, which otherwise would work with the kind and index of a new
        // item.
        item.ApplyLocalField();
        item.Refresh({&record, withVisc ? &visc : nullptr});
        EXPECT_EQ(item.m_strResult, item.m_strValue);
        EXPECT_EQ(item.m_strResultTime, QStringLiteral("2024-05-20 09:08:07"));
        return {item.m_strValue, item.m_strFlag, item.m_strRange, item.m_strUnits};
    }
};

TEST(SiteLinkBindings, KindAndIndexFromTheLocalField)
{
    const struct { const char *field; int kind; int index; } cases[] = {
        {"全血切变率3", 1, 3}, {"全血粘度10", 2, 10}, {"全血粘度", 2, 0}, {"血浆粘度", 0, 7}};
    for (const auto &c : cases) {
        CBindItem item;
        // A preset index shows who writes it: a viscosity field without a number resets it to 0,
        // while a plain column leaves the 7 alone.
        item.m_nIndex = 7;
        item.m_strLocalField = QString::fromUtf8(c.field);
        item.ApplyLocalField();
        EXPECT_EQ(item.m_nKind, c.kind) << c.field;
        EXPECT_EQ(item.m_nIndex, c.index) << c.field;
    }
}

TEST_F(SiteLinkBindingsTest, RefreshCases)
{
    // The sample's 2.5 lies above this range, hence the "H" in the last case.
    setRange(QStringLiteral("血浆粘度"), QStringLiteral("1.0-2.0"));
    const int male = addSample(true);
    // Indexes count from 1: shear rate 3 is the third row's 200, viscosity 2 the second row's
    // 10.00. A case without a value still gets the flag "N".
    const struct { const char *field; bool visc; const char *value; const char *flag; } cases[] = {
        {"全血切变率3", true, "200", "N"},
        {"全血粘度2", true, "10.00", "N"},
        {"全血粘度9", true, "", "N"},       // beyond the rows
        {"全血粘度2", false, "", "N"},      // no rows published
        {"全血粘度", true, "", "N"},        // index 0
        {"没有这列", true, "", "N"},         // no such column, no message
        {"血浆粘度", true, "2.50", "H"},
    };
    for (const auto &c : cases) {
        const Refreshed r = refresh(male, QString::fromUtf8(c.field), c.visc);
        EXPECT_EQ(r.value, QString::fromUtf8(c.value)) << c.field;
        EXPECT_EQ(r.flag, QString::fromUtf8(c.flag)) << c.field;
    }
    EXPECT_EQ(refresh(male, QStringLiteral("全血粘度1")).units, QStringLiteral("mPa.s"));
}

TEST_F(SiteLinkBindingsTest, FemaleRecordsTakeTheFemaleRange)
{
    // 2.5 is below the male range and above the female one, so "H" can come only from the female
    // range.
    db.Execute(QStringLiteral("UPDATE Items SET MaleNormal = ?, FemaleNormal = ? WHERE Name = ?"),
               {QStringLiteral("3-4"), QStringLiteral("1-2"), QStringLiteral("血浆粘度")});
    const Refreshed r = refresh(addSample(false), QStringLiteral("血浆粘度"));
    EXPECT_EQ(r.range, QStringLiteral("1-2"));
    EXPECT_EQ(r.flag, QStringLiteral("H"));
    // No range at all: "N".
    setRange(QStringLiteral("血浆粘度"), QString());
    EXPECT_EQ(refresh(addSample(false), QStringLiteral("血浆粘度")).flag, QStringLiteral("N"));
}

TEST(SiteLinkBindings, CloneAndArchiveRoundTrip)
{
    SiteLink::CBindItems set;
    set.m_strTableName = QStringLiteral("LAB_RESULT");
    set.m_nTestKind = 1;
    auto item = std::make_unique<CBindItem>();
    item->m_strLocalField = QStringLiteral("全血粘度1");
    item->ApplyLocalField();
    item->m_strItemCode = QStringLiteral("X'1");
    item->m_strResult = QStringLiteral("3.00");
    item->m_strValue = QStringLiteral("3.00");
    item->m_strRange = QStringLiteral("1-2");
    item->m_strTestNo = QStringLiteral("T1");
    set.m_items.push_back(std::move(item));

    // The clone keeps the result but drops the value, range and test number, which belong to one
    // refreshed record.
    const auto clone = set.Clone();
    EXPECT_EQ(clone->m_items[0]->m_strResult, QStringLiteral("3.00"));
    EXPECT_TRUE(clone->m_items[0]->m_strValue.isEmpty());
    EXPECT_TRUE(clone->m_items[0]->m_strRange.isEmpty());
    EXPECT_TRUE(clone->m_items[0]->m_strTestNo.isEmpty());

    CClassRegistry registry;
    // The registry needs the classes before the archive can create objects from the stored names.
    SiteLink::RegisterClasses(registry);
    QByteArray bytes;
    {
        CArchive ar(&bytes, &registry);
        ar.WriteObject(&set);
        // Buffered bytes have to reach the array before the second archive reads it.
        ar.Flush();
    }
    CArchive in(bytes, &registry);
    const auto back = in.ReadNewObject<SiteLink::CBindItems>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_strTableName, QStringLiteral("LAB_RESULT"));
    EXPECT_EQ(back->m_nTestKind, 1);
    ASSERT_EQ(back->m_items.size(), 1u);
    EXPECT_EQ(back->m_items[0]->m_strItemCode, QStringLiteral("X'1"));
    // Kind and index are right after reading, without a call to ApplyLocalField here.
    EXPECT_EQ(back->m_items[0]->m_nKind, 2);
    EXPECT_EQ(back->m_items[0]->m_nIndex, 1);
}

} // namespace
