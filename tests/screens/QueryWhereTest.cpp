/*
 * Checks how search criteria become a WHERE text with bound values, and which records that text
 * finds. The first tests are pure: they pass BuildQueryWhere a fixed day and column list and
 * compare the text, values and error it returns. The QuerySearchTest cases take the column names
 * from the real TestData table, open the query through the document and read back the serial
 * numbers. In the texts compared here, the values stand in the same order as their question marks.
 * The last test also goes through the CQueryView form.
 */
#include "SearchFixture.h"

#include "screens/CQueryView.h"
#include "screens/QueryWhere.h"

#include "platform/DaoException.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace {

// The columns an extra criterion may name in the pure tests. A field outside this list, such as 病区
// below, is refused.
const QStringList kColumns = {QStringLiteral("姓名"), QStringLiteral("科别"), QStringLiteral("床号"), QStringLiteral("日期")};

TEST(QueryWhereTest, DefaultsAreTodayAlone)
{
    const QDate today(2024, 5, 3);
    const QueryWhere w = BuildQueryWhere(QueryCriteria(), today, kColumns);
    EXPECT_EQ(w.where, "([日期] = ?)");
    ASSERT_EQ(w.values.size(), 1);
    EXPECT_EQ(w.values[0].dateTime().date(), today);
}

// QDate::addMonths would cut 31 March less one month to the end of February. MonthsBack lets the
// surplus days run on into March instead.
TEST(QueryWhereTest, MonthsBackRunsOverShortMonths)
{
    const struct
    {
        QDate today;
        int months;
        QDate start;
    } cases[] = {
        {{2023, 3, 31}, 1, {2023, 3, 3}},     // February 1 plus 30 days
        {{2024, 3, 31}, 1, {2024, 3, 2}},     // leap year
        {{2024, 1, 15}, 13, {2022, 12, 15}},  // December two years back
        {{2024, 1, 15}, 12, {2023, 1, 15}},
        {{2024, 7, 10}, 6, {2024, 1, 10}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MonthsBack(c.today, c.months), c.start) << c.today.toString(Qt::ISODate).toStdString() << " " << c.months;
}

TEST(QueryWhereTest, TermsInOrderWithBoundValues)
{
    QueryCriteria c;
    c.dateMode = QueryCriteria::Days;
    c.days = 7;
    c.bySerial = true;
    c.serial = QStringLiteral("12");
    c.byName = true;
    c.name = QStringLiteral("O'Brien");
    c.bySex = true;
    c.sex = 0;
    c.byAge = true;
    c.ageMode = QueryCriteria::Less;
    c.ageLess = 40;
    const QueryWhere w = BuildQueryWhere(c, QDate(2024, 5, 10), kColumns);
    // The terms follow a fixed order and the typed text is absent: each one has only a question
    // mark. The doubled backslash is one character in the SQL, the escape sign for LIKE.
    EXPECT_EQ(w.where, "([日期] >= ?) AND ([序号] = ?) AND ([姓名] LIKE ? ESCAPE '\\') AND ([性别] = ?) AND ([年龄] < ?)");
    ASSERT_EQ(w.values.size(), 5);
    // Seven days back from 10 May is 3 May, and >= includes that day.
    EXPECT_EQ(w.values[0].dateTime().date(), QDate(2024, 5, 3));
    EXPECT_EQ(w.values[1].toInt64(), 12);
    // The percent signs on both sides make the name match anywhere in the field. The apostrophe is
    // not doubled, because the text is bound and never becomes part of the SQL.
    EXPECT_EQ(w.values[2].text(), "%O'Brien%");
    EXPECT_FALSE(w.values[3].toBool());
    EXPECT_EQ(w.values[4].toInt64(), 40);
}

TEST(QueryWhereTest, RefusesWhatCannotBeData)
{
    QueryCriteria serial;
    serial.bySerial = true;
    serial.serial = QStringLiteral("1 OR 1=1");
    EXPECT_FALSE(BuildQueryWhere(serial, QDate(2024, 1, 1), kColumns).error.isEmpty());

    // A column name cannot be bound like a value, so it has to match a known column exactly. Even
    // a plausible name fails if the table lacks it.
    for (const char *field : {"病区", "姓名\" OR 1=1 --", "sqlite_master"}) {
        QueryCriteria extra;
        extra.extra = {{QString::fromUtf8(field), QStringLiteral("x")}};
        const QueryWhere w = BuildQueryWhere(extra, QDate(2024, 1, 1), kColumns);
        EXPECT_FALSE(w.error.isEmpty()) << field;
        // The date criterion is on by default, so its term would stand here if a refused search
        // kept the parts already built.
        EXPECT_TRUE(w.where.isEmpty());
    }
    // A blank criterion is left out without a message.
    QueryCriteria blank;
    // With the date off, an empty text proves that both the blank name and the blank serial number
    // were left out.
    blank.byDate = false;
    blank.byName = true;
    blank.bySerial = true;
    const QueryWhere w = BuildQueryWhere(blank, QDate(2024, 1, 1), kColumns);
    EXPECT_TRUE(w.error.isEmpty());
    EXPECT_TRUE(w.where.isEmpty());
}

// The criteria run against a real Data.mdb through the document's query.
class QuerySearchTest : public SearchFixture
{
protected:
    // Runs a search as far as the records and returns their serial numbers in the order of the
    // recordset, so callers check the sorting as well. The fixed default day matches the date most
    // records here are given.
    QList<int> find(const QueryCriteria &c, QDate today = QDate(2024, 5, 3))
    {
        QStringList columns;
        for (const DaoFieldInfo &f : data.GetFields(QStringLiteral("TestData")))
            columns << f.name;
        const QueryWhere w = BuildQueryWhere(c, today, columns);
        EXPECT_TRUE(w.error.isEmpty()) << w.error.toStdString();
        doc->OpenQuery(w.where, w.values);
        QList<int> serials;
        // Both flags set together mean that there are no records, and MoveFirst needs at least
        // one.
        if (doc->pQuery->IsBOF() && doc->pQuery->IsEOF())
            return serials;
        for (doc->pQuery->MoveFirst(); !doc->pQuery->IsEOF(); doc->pQuery->MoveNext())
            serials << doc->pQuery->GetFieldInt(QStringLiteral("序号"));
        return serials;
    }
    QueryCriteria byName(const QString &text)
    {
        QueryCriteria c;
        c.byDate = false;
        c.byName = true;
        c.name = text;
        return c;
    }
};

TEST_F(QuerySearchTest, NoCriterionFindsEveryRecordByDateAndSerial)
{
    addRecord(2, QDate(2024, 5, 3), QStringLiteral("甲"));
    addRecord(1, QDate(2024, 5, 3), QStringLiteral("乙"));
    addRecord(7, QDate(2024, 4, 1), QStringLiteral("丙"));
    QueryCriteria none;
    none.byDate = false;
    // Date comes first, then serial number: 7 leads because it is from April, and 1 precedes 2
    // although it was added later.
    EXPECT_EQ(find(none), (QList<int>{7, 1, 2}));
    EXPECT_EQ(find(QueryCriteria()), (QList<int>{1, 2}));
}

TEST_F(QuerySearchTest, OperatorTextIsOnlyData)
{
    addRecord(1, QDate(2024, 5, 3), QStringLiteral("O'Brien"));
    addRecord(2, QDate(2024, 5, 3), QStringLiteral("张三"));
    addRecord(3, QDate(2024, 5, 3), QStringLiteral("张三丰"));
    addRecord(4, QDate(2024, 5, 3), QStringLiteral("50%_off"));
    addRecord(5, QDate(2024, 5, 3), QStringLiteral("500ff"));
    // Names are matched anywhere in the field, with * and ? as wildcards. If a typed _ were one
    // too, "0_" would find both "50%_off" and "500ff"; taken literally it finds neither, since
    // "50%_off" has a % between the 0 and the underscore.
    const struct
    {
        const char *typed;
        QList<int> found;
    } cases[] = {
        {"O'Brien", {1}},
        {"'", {1}},
        {"x') OR 1=1 --", {}},
        {"'; DROP TABLE TestData; --", {}},
        {"张*丰", {3}},          // the operator's wildcards keep working
        {"?三", {2, 3}},
        {"50%", {4}},            // a typed % is a percent sign
        {"%_", {4}},
        {"0_", {}},              // a typed _ is an underscore
    };
    for (const auto &c : cases)
        EXPECT_EQ(find(byName(QString::fromUtf8(c.typed))), c.found) << c.typed;
    // All five records are still there, so the typed DROP TABLE was never run as a statement.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TestData")), 5);
}

TEST_F(QuerySearchTest, EmptyExtraValueMatchesEmptyAndNull)
{
    addRecord(1, QDate(2024, 5, 3), QStringLiteral("甲"), true, {{QStringLiteral("科别"), DaoValue(QStringLiteral("内科"))}});
    addRecord(2, QDate(2024, 5, 3), QStringLiteral("乙"), true, {{QStringLiteral("科别"), DaoValue(QString())}});
    addRecord(3, QDate(2024, 5, 3), QStringLiteral("丙"));
    QueryCriteria c;
    c.byDate = false;
    // Unlike a blank name, an extra criterion with an empty value is not left out: it asks for
    // records where the field is empty, whether stored as empty text or never set.
    c.extra = {{QStringLiteral("科别"), QString()}};
    EXPECT_EQ(find(c), (QList<int>{2, 3}));
    // A pair without a field name is skipped silently, whereas an unknown field name is an error.
    c.extra = {{QStringLiteral("科别"), QStringLiteral("内科")}, {QString(), QStringLiteral("ignored")}};
    EXPECT_EQ(find(c), (QList<int>{1}));
}

TEST_F(QuerySearchTest, FailedSearchKeepsThePreviousQuery)
{
    addRecord(1, QDate::currentDate(), QStringLiteral("甲"));
    CQueryView form(nullptr, doc.get());
    ASSERT_TRUE(form.BuildQueryWhere());
    CHemraRecordset *before = doc->pQuery.get();
    ASSERT_NE(before, nullptr);
    // Forgets the hints of the successful search, so that any found below would come from the
    // failed one.
    view.hints.clear();
    // A serial number that is no whole number stops the search with the message.
    form.Control<QAbstractButton>(1034)->setChecked(true);
    form.Control<QLineEdit>(1008)->setValidator(nullptr);
    form.Control<QLineEdit>(1008)->setText(QStringLiteral("1x"));
    prompter().clear();
    EXPECT_FALSE(form.BuildQueryWhere());
    EXPECT_EQ(prompter().messages(), QStringList{QStringLiteral("请输入一个整数.")});
    EXPECT_EQ(doc->pQuery.get(), before);
    EXPECT_TRUE(view.kinds().isEmpty());
    // So does a database error while the query opens.
    EXPECT_THROW(doc->OpenQuery(QStringLiteral("no_such_column = ?"), {DaoValue(1)}), DaoException);
    EXPECT_EQ(doc->pQuery.get(), before);
    EXPECT_TRUE(before->IsOpen());
}

} // namespace
