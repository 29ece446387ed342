// The plug-ins' record classes: ranges, value texts and the analysis text over a real
// Data.mdb.
#include "model/AnalysisText.h"
#include "model/NormalRange.h"
#include "platform/CSettingsStore.h"
#include "platform/DaoException.h"
#include "plugins/PlugInRecords.h"
#include "support/QStringPrinter.h"

#include "PlugInFixture.h"

namespace {

TEST(PlugInRanges, ValuesAgainstRangesZeroIncluded)
{
    struct Case { const char *range; const char *value; int expected; };
    const Case cases[] = {
        {"3.5~5.0", "5.00", 0}, {">10", "10.00", 0}, {"<2", "1.99", 0}, {"3.5~5.0", "abc", 0},
        {"3.5~5.0", "-", 0},    {"0-1.2", "0.00", 0}, {"3.5~5.0", "3.49", -1}, {"3.5~5.0", "5.01", 1},
        // A zero result is compared like any other, unlike on the workstation's screens.
        {"1-2", "0.00", -1},    {">1", "0", -1},     {"x", "1", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CompareWithRange(QString::fromUtf8(c.range), QString::fromUtf8(c.value), true), c.expected)
            << c.range << " " << c.value;
    EXPECT_EQ(CompareWithRange(QStringLiteral("1-2"), QStringLiteral("0.00")), 0);
}

TEST(PlugInRanges, ValueTextsByDeclaredType)
{
    struct Case { DaoValue value; QString text; };
    const Case cases[] = {
        {DaoValue(), QString()},
        {DaoValue::integer(-7), QStringLiteral("-7")},
        {DaoValue(123456), QStringLiteral("123456")},
        {DaoValue(4.555f), QStringLiteral("4.55")},
        {DaoValue(2.5), QStringLiteral("2.50")},
        {DaoValue(QStringLiteral("王")), QStringLiteral("王")},
        {DaoValue(true), QStringLiteral("男")},
        {DaoValue(false), QStringLiteral("女")},
        {DaoValue::byte(0x0A), QStringLiteral("0x0A")},
        {DaoValue(QByteArray("ab")), QStringLiteral("Array of VT_UI1")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VariantToText(c.value), c.text) << qPrintable(c.text);
}

class PlugInRecords : public PlugInFixture
{
protected:
    void SetUp() override
    {
        PlugInFixture::SetUp();
        // The items the analysis counts, each with a TestData column and a range.
        for (const char *item : {"血糖", "血胆固醇", "甘油三脂"})
            db.Execute(QStringLiteral("ALTER TABLE TestData ADD COLUMN \"%1\" SINGLE").arg(QString::fromUtf8(item)));
        for (const char *item : {"体外血栓干重", "体外血栓长度"}) {
            db.Execute(QStringLiteral("ALTER TABLE TestData ADD COLUMN \"%1\" SINGLE").arg(QString::fromUtf8(item)));
            db.Execute(QStringLiteral("INSERT INTO Items (Name, Class, Test) VALUES (?, '其它结果', 1)"),
                       {QString::fromUtf8(item)});
        }
        for (const QString &item : AnalysisItemNames())
            setRange(item, QStringLiteral("1-2"));
        PlugIn::AnalysePhrases().clear();
    }

    QString analysis(int id)
    {
        PlugIn::CHemraRecordset record(&db);
        record.OpenRecord(id);
        return record.BuildAnalysisText();
    }

    // A male record with the nine items at the given values (in AnalysisItemNames order).
    int record(const QList<float> &items, const QString &own = QString())
    {
        QList<std::pair<QString, DaoValue>> values = {{QStringLiteral("性别"), DaoValue(true)}};
        const QStringList names = AnalysisItemNames();
        for (int i = 0; i < items.size(); ++i)
            values.append({names[i], DaoValue(items[i])});
        if (!own.isNull())
            values.append({QStringLiteral("结果分析"), DaoValue(own)});
        return addRecord(values);
    }

    static QString phrase(int i) { return BuiltInAnalysePhrases().at(i); }
};

TEST_F(PlugInRecords, AnalysisTextFromTheRecordsResults)
{
    const QString crlf = QStringLiteral("\r\n");
    // Nine items out of range but no rule's pattern: 血糖, 血胆固醇, 甘油三脂 low, one high
    // of 血浆粘度/压积 and one in each pair.
    const QList<float> allOut = {3, 0.5f, 0.5f, 0.5f, 0.5f, 3, 0.5f, 3, 0.5f};
    const int noVisc = record(allOut);
    EXPECT_EQ(analysis(noVisc), phrase(9));

    const int oneRowInside = record(allOut);
    addVisc(oneRowInside, 200, 4.5f);   // 4.20-5.30 for men
    EXPECT_EQ(analysis(oneRowInside), phrase(0));

    const int fourHigh = record({1.5f, 1.5f, 3, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f});
    for (float rate : {1.0f, 5.0f, 10.0f, 200.0f})
        addVisc(fourHigh, rate, 40);
    EXPECT_EQ(analysis(fourHigh), phrase(3) + crlf + phrase(5));

    const int thrombus = record({1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 3, 3});
    EXPECT_EQ(analysis(thrombus), phrase(8));

    // A zero counts against the range: 压积 0 is low here.
    const int zeroHct = record({1.5f, 0, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f});
    PlugIn::CHemraRecordset rs(&db);
    rs.OpenRecord(zeroHct);
    EXPECT_EQ(rs.CompareWithNormal(QStringLiteral("压积")), -1);

    // The operator's own text wins; blanks only are no text.
    EXPECT_EQ(analysis(record({1.5f}, QStringLiteral("复查 "))), QStringLiteral("复查"));
    EXPECT_EQ(analysis(record({1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f}, QStringLiteral("   "))),
              phrase(0));
}

TEST_F(PlugInRecords, StoredPhrasesAreReadForEveryText)
{
    const QString crlf = QStringLiteral("\r\n");
    CSettingsStore workstation(CSettingsStore::kWorkstation);
    workstation.WriteProfileInt(QStringLiteral("Analyse"), QStringLiteral("Valid"), 1);
    for (int i : {0, 1, 2, 4, 5, 6, 7, 8, 9})
        workstation.WriteProfileString(QStringLiteral("Analyse"), QString::number(i), QStringLiteral("P%1").arg(i));

    const int fourHigh = record({1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f});
    for (float rate : {1.0f, 5.0f, 10.0f, 200.0f})
        addVisc(fourHigh, rate, 40);
    // Phrase "3" is missing: its line is empty and stays a lone CR LF.
    EXPECT_EQ(analysis(fourHigh), crlf);
    const int withGlucose = record({1.5f, 1.5f, 3, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f});
    for (float rate : {1.0f, 5.0f, 10.0f, 200.0f})
        addVisc(withGlucose, rate, 40);
    EXPECT_EQ(analysis(withGlucose), crlf + QStringLiteral("P5"));

    // Switched off: the built-in phrases at the next text, without a restart.
    workstation.WriteProfileInt(QStringLiteral("Analyse"), QStringLiteral("Valid"), 0);
    EXPECT_EQ(analysis(withGlucose), phrase(3) + crlf + phrase(5));
}

TEST_F(PlugInRecords, FieldTextsAndIntegers)
{
    const int id = addRecord({{QStringLiteral("年龄"), DaoValue(0)},
                              {QStringLiteral("血浆粘度"), DaoValue(1.236f)},
                              {QStringLiteral("姓名"), DaoValue(QStringLiteral("7.6"))}});
    PlugIn::CHemraRecordset rs(&db);
    rs.OpenRecord(id);
    EXPECT_EQ(rs.GetFieldText(QStringLiteral("年龄")), QString());
    EXPECT_EQ(rs.GetFieldText(QStringLiteral("血浆粘度")), QStringLiteral("1.24"));
    EXPECT_EQ(rs.GetFieldInt(QStringLiteral("姓名")), 7);
    EXPECT_EQ(rs.GetFieldInt(QStringLiteral("性别")), -1);   // the column's default: male
    EXPECT_THROW(rs.GetFieldText(QStringLiteral("没有")), DaoException);

    // All items, not only those in use, by class and order.
    PlugIn::CItemSet items(&db);
    items.Open();
    bool sawUnused = false;
    QString lastClass;
    for (; !items.IsEOF(); items.MoveNext()) {
        sawUnused = sawUnused || !items.m_Test;
        EXPECT_GE(items.m_Class, lastClass);
        lastClass = items.m_Class;
    }
    EXPECT_TRUE(sawUnused);
}

} // namespace
