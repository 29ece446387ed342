// The record-bound texts and the chart on a real Data.mdb.
#include "TemplateFixture.h"

#include "model/AppSettings.h"
#include "platform/CSettingsStore.h"
#include "templates/TemplateHost.h"

namespace {

// Builds a field with an item name and a box but without any stored text, so what a test reads
// from it was produced by drawing, unless the test sets a text itself.
template <class T> std::unique_ptr<T> Field(const QString &name)
{
    auto field = std::make_unique<T>();
    field->SetItemName(name);
    field->SetBoundsXYWH(0, 0, 40, 8, 0);
    return field;
}

} // namespace

class RecordFieldsTest : public TemplateDbFixture
{
};

TEST_F(RecordFieldsTest, ValuesCarryTheirMark)
{
    // 血沉 0-15 for men, 0-20 for women; 年龄 has no range.
    const int high = addRecord({{"血沉", 18.0f}, {"性别", true}, {"年龄", 0}});
    const int inside = addRecord({{"血沉", 18.0f}, {"性别", false}, {"年龄", 40}});
    auto esr = Field<CPTFieldValue>(QStringLiteral("血沉"));
    auto age = Field<CPTFieldValue>(QStringLiteral("年龄"));
    auto rs = openRecord(high);
    // 18 is above the men's limit of 15 and gets the arrow. For the woman below the limit is 20,
    // and two spaces take the arrow's place.
    EXPECT_EQ(DrawnText(*esr, rs.get()), QStringLiteral("18.00↑"));
    // An age of 0 prints as no value; only the two spaces remain.
    EXPECT_EQ(DrawnText(*age, rs.get()), QStringLiteral("  "));
    rs = openRecord(inside);
    EXPECT_EQ(DrawnText(*esr, rs.get()), QStringLiteral("18.00  "));
    EXPECT_EQ(DrawnText(*age, rs.get()), QStringLiteral("40  "));
}

TEST_F(RecordFieldsTest, DesignerSamplesAndStoredTexts)
{
    auto esr = Field<CPTFieldValue>(QStringLiteral("血沉"));
    auto serial = Field<CPTFieldValue>(QStringLiteral("序号"));
    auto name = Field<CPTFieldValue>(QStringLiteral("姓名"));
    auto unknown = Field<CPTFieldValue>(QStringLiteral("没有这列"));
    // Without a record the designer shows a sample that suits the column: decimals for a measured
    // value, a whole number for the serial number, the bracketed name for text or an unknown
    // column.
    EXPECT_EQ(DrawnText(*esr, nullptr, true), QStringLiteral("123.45"));
    EXPECT_EQ(DrawnText(*serial, nullptr, true), QStringLiteral("12345"));
    EXPECT_EQ(DrawnText(*name, nullptr, true), QStringLiteral("[姓名]"));
    EXPECT_EQ(DrawnText(*unknown, nullptr, true), QStringLiteral("[没有这列]"));

    // A saved sample stays in the designer; printing replaces it with the record's value.
    const int id = addRecord({{"序号", 7}});
    // The field keeps its sample from the designer drawing above, so the order of these calls
    // matters: the same object is now drawn with a record, first in the designer and then for
    // printing.
    auto rs = openRecord(id);
    EXPECT_EQ(DrawnText(*serial, rs.get(), true), QStringLiteral("12345"));
    EXPECT_EQ(DrawnText(*serial, rs.get()), QStringLiteral("7  "));
    // A column the record lacks prints empty, not an error.
    EXPECT_EQ(DrawnText(*unknown, rs.get()), QString());
}

TEST_F(RecordFieldsTest, NormalRangeFollowsTheSex)
{
    auto normal = Field<CPTFieldNormal>(QStringLiteral("血沉"));
    auto male = openRecord(addRecord({{"性别", true}}));
    auto female = openRecord(addRecord({{"性别", false}}));
    // An empty DaoValue stores no sex at all. The field then uses the women's range, as it does in
    // the designer without a record.
    auto none = openRecord(addRecord({{"性别", DaoValue()}}));
    EXPECT_EQ(DrawnText(*normal, male.get()), QStringLiteral("0-15"));
    EXPECT_EQ(DrawnText(*normal, female.get()), QStringLiteral("0-20"));
    EXPECT_EQ(DrawnText(*normal, none.get()), QStringLiteral("0-20"));
    // The first field already holds a text from the drawings above, so the designer's own choice
    // is checked on a new one.
    auto fresh = Field<CPTFieldNormal>(QStringLiteral("血沉"));
    EXPECT_EQ(DrawnText(*fresh, nullptr, true), QStringLiteral("0-20"));
    auto missing = Field<CPTFieldNormal>(QStringLiteral("没有"));
    EXPECT_EQ(DrawnText(*missing, nullptr, true), QStringLiteral("[正常值]"));
}

TEST_F(RecordFieldsTest, UnitOfAnItemWithoutTheTestFlagKeepsItsStoredText)
{
    // With the flag cleared the unit of 血沉 is no longer looked up, so the field falls back on its
    // stored text. 压积 keeps its flag and still finds its unit.
    data.Execute(QStringLiteral("UPDATE Items SET Test = 0 WHERE Name = '血沉'"));
    auto rs = openRecord(addRecord({}));
    auto unit = Field<CPTFieldUnit>(QStringLiteral("血沉"));
    unit->SetText(QStringLiteral("[血沉 单位]"));
    EXPECT_EQ(DrawnText(*unit, rs.get()), QStringLiteral("[血沉 单位]"));
    auto known = Field<CPTFieldUnit>(QStringLiteral("压积"));
    EXPECT_EQ(DrawnText(*known, rs.get()), QStringLiteral("L/L"));
    // This field has no stored text, so the designer builds the placeholder from the item name.
    auto designed = Field<CPTFieldUnit>(QStringLiteral("血沉"));
    EXPECT_EQ(DrawnText(*designed, nullptr, true), QStringLiteral("[血沉 单位]"));
}

TEST_F(RecordFieldsTest, ViscosityRows)
{
    const int id = addRecord({{"性别", true}});
    // The rows count by rising shear rate and not by the order of insertion. The rate 1 is row 1
    // and 200 is row 2, which is why the fields ending in 2 show 200.
    addVisc(id, 200, 4.0f);   // below 4.20-5.30
    addVisc(id, 1, 15.0f);
    auto rs = openRecord(id);
    auto rate2 = Field<CPTFieldShearRate>(QStringLiteral("全血粘度2"));
    auto visc2 = Field<CPTFieldVisc>(QStringLiteral("全血粘度2"));
    auto normal2 = Field<CPTFieldViscNormal>(QStringLiteral("全血粘度2"));
    auto visc3 = Field<CPTFieldVisc>(QStringLiteral("全血粘度3"));
    EXPECT_EQ(DrawnText(*rate2, rs.get()), QStringLiteral("200.00"));
    EXPECT_EQ(DrawnText(*visc2, rs.get()), QStringLiteral("4.00↓"));
    EXPECT_EQ(DrawnText(*normal2, rs.get()), QStringLiteral("4.20-5.30"));
    // The record has only two rows, so a third viscosity prints empty.
    EXPECT_EQ(DrawnText(*visc3, rs.get()), QString());
    auto designed = Field<CPTFieldVisc>(QStringLiteral("全血粘度3"));
    EXPECT_EQ(DrawnText(*designed, nullptr, true), QStringLiteral("123.45"));
    auto designedRate = Field<CPTFieldShearRate>(QStringLiteral("全血粘度3"));
    // The digit at the end of the item name goes into the placeholder.
    EXPECT_EQ(DrawnText(*designedRate, nullptr, true), QStringLiteral("[切变率3]"));
}

TEST_F(RecordFieldsTest, ShearRateMatchIsByTwoDecimalsAsFloats)
{
    // 2.2 as a float widens to about 2.2000000477, so an exact comparison with a double 2.2 would
    // miss the row. Compared at two decimals, both are 2.20.
    data.Execute(QStringLiteral("INSERT INTO ShearRate (ShearRate, MaleNormal, FemaleNormal) VALUES (2.2, '1-2', '3-4')"));
    data.Execute(QStringLiteral("INSERT INTO ShearRate (ShearRate, MaleNormal, FemaleNormal) VALUES (2.345, '5-6', '7-8')"));
    const int id = addRecord({{"性别", false}});
    addVisc(id, 2.2f, 3.5f);
    addVisc(id, 2.345f, 1.0f);
    auto rs = openRecord(id);
    auto first = Field<CPTFieldViscNormal>(QStringLiteral("全血粘度1"));
    auto second = Field<CPTFieldViscNormal>(QStringLiteral("全血粘度2"));
    // The record's sex is false, so the second range of the row is used.
    EXPECT_EQ(DrawnText(*first, rs.get()), QStringLiteral("3-4"));
    EXPECT_EQ(DrawnText(*second, rs.get()), QString());   // more decimals than two: not found
}

TEST_F(RecordFieldsTest, CompanyPrintTimeAndAnalysis)
{
    CPTComName company;
    EXPECT_EQ(DrawnText(company, nullptr), DefaultCompanyName());
    // The company field is drawn once before and once after this write. The same object shows the
    // new name, so the setting is read at drawing time and not kept from the first drawing.
    CSettingsStore(CSettingsStore::kWorkstation)
        .WriteProfileString(AppSettings::kSettings, AppSettings::kCompany, QStringLiteral("第一医院"));
    EXPECT_EQ(DrawnText(company, nullptr, true), QStringLiteral("第一医院"));

    CPTPrintTime time;
    // The text changes with the clock, so only the character for the year is checked.
    EXPECT_TRUE(DrawnText(time, nullptr).contains(QStringLiteral("年")));

    CPTAnalyseResult analysis;
    EXPECT_EQ(DrawnText(analysis, nullptr, true), CPTAnalyseResult::SampleText());
    auto rs = openRecord(addRecord({{"结果分析", "自己写的结论"}}));
    // A conclusion stored in the record is printed in place of the sample that the designer
    // drawing showed.
    EXPECT_EQ(DrawnText(analysis, rs.get()), QStringLiteral("自己写的结论"));
}

TEST_F(RecordFieldsTest, ChartDrawsWithAndWithoutRecord)
{
    // Switches on the reference curves, so that the drawings below go through that part of the
    // chart as well.
    CSettingsStore(CSettingsStore::kWorkstation).WriteProfileInt(AppSettings::kSettings, AppSettings::kDrawNormal, 1);
    CPTFieldChart chart;
    chart.SetBoundsXYWH(10, 10, 80, 50, 0);
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The chart's box is in millimetres, so the painter has to be set to the same unit before
    // drawing.
    SetMillimetreUnits(painter);
    EXPECT_NO_THROW(chart.Draw({&painter, false, nullptr}));   // female reference curves
    EXPECT_NO_THROW(chart.Draw({&painter, true, nullptr}));
    // The box runs from 10 to 90 across and from 10 to 60 down, so this point lies well inside.
    EXPECT_TRUE(chart.HitTest(50, 30));
    // The record has no viscosity rows; the chart must cope with having no measured points.
    auto rs = openRecord(addRecord({{"性别", true}}));
    EXPECT_NO_THROW(chart.Draw({&painter, false, rs.get()}));
}
