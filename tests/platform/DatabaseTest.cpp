/*
 * Exercises the DAO-style layer over SQLite: column types, navigation, editing, searching,
 * transactions, error texts and a second connection. SetUp creates a database with table T, and
 * the tests work on it through the shared connection db, some adding tables or triggers of their
 * own. Values mostly go in through addRow and come out through readBack, which gives the column's
 * DAO type, or through stored, which gives the text SQLite holds. A recordset is opened before
 * use, and field writes stand between AddNew or Edit and Update or CancelUpdate.
 */
#include "platform/DaoException.h"
#include "platform/Database.h"
#include "platform/Recordset.h"
#include "support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>
#include <ctime>
#include <functional>

namespace {

// One column of every DAO type on a real file in the test's program folder.
class DatabaseTest : public testing::Test
{
protected:
    // GoogleTest runs this before each test on a new fixture object. The plain CREATE TABLE fails
    // if T exists, so Create has to leave a file without it.
    void SetUp() override
    {
        path = TestEnv::programFolder() + "Test.mdb";
        db.Create(path);
        db.ExecuteScript(R"(
            CREATE TABLE T (id INTEGER PRIMARY KEY AUTOINCREMENT, b BOOLEAN, y BYTE, s SHORT,
                            l LONG, c CURRENCY, f SINGLE, d DOUBLE, dt DATETIME, t TEXT(20),
                            m LONGTEXT, bin LONGBINARY);
        )");
    }

    // Adds a row with one column set and the rest left Null. The bookmark of the new row doubles
    // as its id, because SQLite makes an INTEGER PRIMARY KEY the row id itself; callers rely on
    // this when they query by id.
    int addRow(const char *column, const DaoValue &value)
    {
        Recordset rs(&db);
        rs.Open(Recordset::dbOpenDynaset, "T");
        rs.AddNew();
        rs.SetFieldValue(column, value);
        rs.Update();
        return int(rs.GetLastModifiedBookmark());
    }

    // Reads through a recordset of its own, so the value comes from the database and not from the
    // buffer of the recordset that wrote it.
    DaoValue readBack(int id, const char *column)
    {
        Recordset rs(&db);
        rs.Open(Recordset::dbOpenDynaset, "SELECT * FROM T WHERE id = ?", {DaoValue(id)});
        return rs.GetFieldValue(column);
    }

    // The CAST turns the column into a text expression, so the declared type no longer shapes the
    // result and the stored form can be seen. The column name goes into the SQL unquoted and must
    // therefore be a plain one such as dt.
    QString stored(int id, const char *column)
    {
        Recordset rs(&db);
        rs.Open(Recordset::dbOpenSnapshot, QStringLiteral("SELECT CAST(%1 AS TEXT) FROM T WHERE id = ?").arg(column),
                {DaoValue(id)});
        return rs.GetFieldValue(0).text();
    }

    QString path;
    Database db;
};

TEST_F(DatabaseTest, ValuesComeBackWithTheColumnsDaoType)
{
    const QDateTime full(QDate(2026, 3, 9), QTime(14, 5, 6));
    // The written type often differs from the column's, so the rows show conversions: 12.34567
    // becomes 12.3457 with the four decimals of Currency, and in a text column a single keeps
    // seven digits, a double fifteen.
    struct Case
    {
        const char *column;
        DaoValue written;
        DaoType type;
        // Compared only if the value read back is numeric. True reads as -1 although 1 is stored.
        double number;
        // Empty means the stored text is not compared, as for the single.
        QString storedText;
    } cases[] = {
        {"b", DaoValue(true), DaoType::Boolean, -1.0, "1"},
        {"b", DaoValue("False"), DaoType::Boolean, 0.0, "0"},
        {"y", DaoValue(200), DaoType::Byte, 200.0, "200"},
        {"s", DaoValue(2.5), DaoType::Integer, 2.0, "2"},         // half to even, as Jet
        {"l", DaoValue("-70000"), DaoType::Long, -70000.0, "-70000"},
        {"c", DaoValue(12.34567), DaoType::Currency, 12.3457, "12.3457"},
        {"f", DaoValue(0.1), DaoType::Single, double(0.1f), ""},  // rounded through float
        {"d", DaoValue(0.1), DaoType::Double, 0.1, "0.1"},
        {"t", DaoValue(1.0f / 3.0f), DaoType::Text, 0.0, "0.3333333"},
        {"t", DaoValue(2.0 / 3.0), DaoType::Text, 0.0, "0.666666666666667"},
        {"m", DaoValue("007"), DaoType::Memo, 0.0, "007"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        const int id = addRow(c.column, c.written);
        const DaoValue v = readBack(id, c.column);
        EXPECT_EQ(v.type(), c.type);
        if (v.isNumeric()) {
            EXPECT_DOUBLE_EQ(v.toDouble(), c.number);
        }
        if (!c.storedText.isEmpty()) {
            EXPECT_EQ(stored(id, c.column), c.storedText);
        }
    }

    // A part that was not given is not stored: a bare date reads as the start of its day, a bare
    // time as that time on zeroDay. The text 3/9/2026 is taken month first, as 9 March.
    struct DateCase
    {
        DaoValue written;
        QString storedText;
        QDateTime read;
    } dates[] = {
        {DaoValue(QDate(2026, 3, 9)), "2026-03-09", QDate(2026, 3, 9).startOfDay()},
        {DaoValue(QTime(7, 8, 9)), "07:08:09", QDateTime(DaoValue::zeroDay(), QTime(7, 8, 9))},
        {DaoValue(full), "2026-03-09 14:05:06", full},
        {DaoValue("3/9/2026"), "2026-03-09", QDate(2026, 3, 9).startOfDay()},
    };
    for (const DateCase &c : dates) {
        const int id = addRow("dt", c.written);
        EXPECT_EQ(stored(id, "dt"), c.storedText);
        EXPECT_EQ(readBack(id, "dt").dateTime(), c.read);
    }

    // The explicit length keeps the leading zero byte, which would otherwise end the string at
    // once.
    const QByteArray bytes("\x00\x01\xFF", 3);
    EXPECT_EQ(readBack(addRow("bin", DaoValue(bytes)), "bin").bytes(), bytes);
    EXPECT_TRUE(readBack(addRow("l", DaoValue()), "l").isNull());
}

TEST_F(DatabaseTest, DateColumnsCompareByEqualityAndBetween)
{
    addRow("dt", DaoValue(QDate(2026, 3, 8)));
    addRow("dt", DaoValue(QDate(2026, 3, 9)));
    addRow("dt", DaoValue(QDateTime(QDate(2026, 3, 9), QTime(10, 0))));
    Recordset rs(&db);
    // Dates are stored as text, so equality finds the row holding just "2026-03-09" and not the
    // one with 10:00:00 behind it.
    rs.Open(Recordset::dbOpenSnapshot, "SELECT count(*) FROM T WHERE dt = ?", {DaoValue(QDate(2026, 3, 9))});
    EXPECT_EQ(rs.GetFieldValue(0).toInt64(), 1);
    // As text the bare date sorts before the same date with a time, so the range takes in both
    // rows of the 9th and leaves out the 8th.
    rs.Open(Recordset::dbOpenSnapshot, "SELECT count(*) FROM T WHERE dt BETWEEN ? AND ?",
            {DaoValue(QDate(2026, 3, 9)), DaoValue(QDateTime(QDate(2026, 3, 9), QTime(23, 59, 59)))});
    EXPECT_EQ(rs.GetFieldValue(0).toInt64(), 2);
}

TEST_F(DatabaseTest, ValuesThatDoNotFitAreRefusedAndNothingIsWritten)
{
    Recordset rs(&db);
    rs.Open(Recordset::dbOpenDynaset, "T");
    rs.AddNew();
    // Several values lie just past a limit: 256 for a byte, and 21 characters for TEXT(20). Others
    // are of a kind the column cannot take.
    const std::pair<const char *, DaoValue> refused[] = {
        {"y", DaoValue(256)},
        {"s", DaoValue(40000)},
        {"l", DaoValue("12abc")},
        {"b", DaoValue("maybe")},
        {"dt", DaoValue("yesterday")},
        {"t", DaoValue("twenty-one characters")},
        {"bin", DaoValue("text")},
        {"f", DaoValue(QByteArray("x"))},
        // Beyond the largest single: never stored as infinity.
        {"f", DaoValue(1e39)},
        {"f", DaoValue(-3.5e38)},
        {"f", DaoValue("1e39")},
    };
    // The refusal has to come from SetFieldValue itself; Update is not reached in this test.
    for (const auto &[column, value] : refused)
        EXPECT_THROW(rs.SetFieldValue(column, value), DaoException) << column;
    rs.CancelUpdate();
    EXPECT_EQ(rs.GetRecordCount(), 0);
}

TEST_F(DatabaseTest, ErrorsCarrySqlitesMessageAndMissingColumnsRaise)
{
    try {
        db.Execute("SELEC 1");
        FAIL() << "no exception";
    } catch (const DaoException &e) {
        EXPECT_TRUE(e.message().contains("syntax error")) << e.message().toStdString();
        EXPECT_NE(e.code(), 0);
    }
    addRow("l", DaoValue(1));
    Recordset rs(&db);
    rs.Open(Recordset::dbOpenDynaset, "T");
    EXPECT_THROW(rs.GetFieldValue("nope"), DaoException);
    EXPECT_THROW(db.GetFieldInfo("T", "nope"), DaoException);
    EXPECT_THROW(rs.Open(Recordset::dbOpenDynaset, "Missing"), DaoException);

    Database other;
    EXPECT_THROW(other.Open(TestEnv::programFolder() + "absent.mdb"), DaoException);
    // SQLite does not read a file's header until it first needs it, so Open must touch the file to
    // notice that 4096 times x is no database.
    QFile junk(TestEnv::programFolder() + "junk.mdb");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    try {
        other.Open(junk.fileName());
        FAIL() << "opened a file that is no database";
    } catch (const DaoException &e) {
        // The message has to name the file, or an operator's log would not tell which database was
        // bad.
        EXPECT_TRUE(e.message().contains(junk.fileName())) << e.message().toStdString();
    }
}

TEST_F(DatabaseTest, DynasetNavigatesEditsAndKeepsBookmarks)
{
    for (int i = 1; i <= 3; ++i)
        addRow("l", DaoValue(i * 10));
    Recordset rs(&db);
    // Sort and filter are set before Open, which builds the row order from them: here 30, 20, 10.
    rs.SetSort("l DESC");
    rs.Open(Recordset::dbOpenDynaset, "T");
    EXPECT_FALSE(rs.IsBOF());
    EXPECT_EQ(rs.GetFieldValue("l").toInt64(), 30);
    rs.MoveLast();
    EXPECT_EQ(rs.GetFieldValue("l").toInt64(), 10);
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    // EOF is one step past the last row; going further raises, as does reading there, while
    // MovePrev returns to the last row, 10.
    EXPECT_THROW(rs.MoveNext(), DaoException);
    EXPECT_THROW(rs.GetFieldValue("l"), DaoException);
    rs.MovePrev();
    const Recordset::Bookmark ten = rs.GetBookmark();
    rs.MoveFirst();
    rs.MovePrev();
    EXPECT_TRUE(rs.IsBOF());

    // An add-new leaves the row current before it; the new row is reachable by bookmark.
    rs.MoveFirst();
    rs.AddNew();
    rs.SetFieldValue("l", DaoValue(99));
    rs.Update();
    EXPECT_EQ(rs.GetFieldValue("l").toInt64(), 30);
    // The current row is still 30 after the add, so the new row has to be fetched by its bookmark.
    rs.SetBookmark(rs.GetLastModifiedBookmark());
    EXPECT_EQ(rs.GetFieldValue("l").toInt64(), 99);
    EXPECT_EQ(rs.GetRecordCount(), 4);

    rs.SetBookmark(ten);
    rs.Edit();
    rs.SetFieldValue("l", DaoValue(11));
    // During an edit a read gives the pending value; CancelUpdate brings the stored 10 back.
    EXPECT_EQ(rs.GetFieldValue("l").toInt64(), 11);
    rs.CancelUpdate();
    EXPECT_EQ(rs.GetFieldValue("l").toInt64(), 10);
    rs.Edit();
    rs.SetFieldValue("l", DaoValue(12));
    rs.Update();
    EXPECT_EQ(rs.GetFieldValue("l").toInt64(), 12);

    // Of 30, 20, 12 and 99 two lie between 15 and 50. The search meets 30, then 20, and the
    // failing third one leaves 20 current.
    const QString between = "l BETWEEN ? AND ?";
    EXPECT_TRUE(rs.FindFirst(between, {DaoValue(15), DaoValue(50)}));
    EXPECT_EQ(rs.GetFieldValue("l").toInt64(), 30);
    EXPECT_TRUE(rs.FindNext(between, {DaoValue(15), DaoValue(50)}));
    EXPECT_EQ(rs.GetFieldValue("l").toInt64(), 20);
    EXPECT_FALSE(rs.FindNext(between, {DaoValue(15), DaoValue(50)}));
    EXPECT_EQ(rs.GetFieldValue("l").toInt64(), 20);

    // The deleted row leaves a gap: nothing can be read until a move, and MoveNext then lands on
    // the row that followed, 12.
    rs.Delete();
    EXPECT_THROW(rs.GetFieldValue("l"), DaoException);
    rs.MoveNext();
    EXPECT_EQ(rs.GetFieldValue("l").toInt64(), 12);
    EXPECT_EQ(rs.GetRecordCount(), 3);

    // Running the query again sorts the added row into place, 99, 30, 12, and makes the first row
    // current.
    rs.Requery();
    EXPECT_EQ(rs.GetFieldValue("l").toInt64(), 99);
    EXPECT_EQ(rs.GetRecordCount(), 3);
}

TEST_F(DatabaseTest, BookmarksAndColumnValuesFollowAddsDeletesAndRequery)
{
    QList<int> ids;
    for (int i = 1; i <= 5; ++i) {
        const int id = addRow("l", DaoValue(i * 10));
        db.Execute("UPDATE T SET t = ? WHERE id = ?", {DaoValue(QStringLiteral("n%1").arg(i)), DaoValue(id)});
        ids << id;
    }
    Recordset rs(&db);
    // Of 10 to 50 the filter lets 10, 20 and 30 in, so ids[0] to ids[2] are reachable and ids[4]
    // is not.
    rs.SetFilter("l < ?", {DaoValue(40)});
    rs.SetSort("l DESC");
    rs.Open(Recordset::dbOpenDynaset, "T");
    for (int i = 0; i < 3; ++i) {
        rs.SetBookmark(ids[i]);
        EXPECT_EQ(rs.GetFieldValue("l").toInt64(), (i + 1) * 10);
    }
    EXPECT_THROW(rs.SetBookmark(ids[4]), DaoException);   // outside the filter

    // A row added after the first look-up, outside the filter, is found and read too.
    rs.AddNew();
    rs.SetFieldValue("l", DaoValue(99));
    rs.SetFieldValue("t", DaoValue(QStringLiteral("new")));
    rs.Update();
    const Recordset::Bookmark added = rs.GetLastModifiedBookmark();
    rs.SetBookmark(ids[1]);
    rs.Delete();
    EXPECT_THROW(rs.SetBookmark(ids[1]), DaoException);
    rs.SetBookmark(added);
    EXPECT_EQ(rs.GetFieldValue("l").toInt64(), 99);
    // The result maps bookmarks to values, so it holds the two remaining original rows and the
    // added one, but neither the deleted row nor one outside the filter.
    const auto values = rs.GetColumnValues("t");
    EXPECT_EQ(values.at(ids[0]).text(), "n1");
    EXPECT_EQ(values.at(ids[2]).text(), "n3");
    EXPECT_EQ(values.at(added).text(), "new");
    EXPECT_EQ(values.count(ids[1]), 0u);
    EXPECT_EQ(values.count(ids[4]), 0u);
    EXPECT_EQ(rs.GetFieldValue("l").toInt64(), 99);   // still where it was

    rs.Requery();
    // The filter is applied afresh, so the added 99 drops out and 10 and 30 remain.
    EXPECT_EQ(rs.GetRecordCount(), 2);
    rs.SetBookmark(ids[2]);
    EXPECT_EQ(rs.GetFieldValue("t").text(), "n3");
    EXPECT_THROW(rs.SetBookmark(added), DaoException);

    // In a snapshot bookmarks are row positions counted from 0. The table now holds 99, 50, 40,
    // 30, 10 in this order, so position 4 is n1.
    Recordset snap(&db);
    snap.Open(Recordset::dbOpenSnapshot, "SELECT t FROM T ORDER BY l DESC");
    const auto rows = snap.GetColumnValues("t");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.at(0).text(), "new");
    snap.SetBookmark(4);
    EXPECT_EQ(snap.GetFieldValue("t").text(), "n1");
}

// Rows added through one recordset each write their own fields, whatever the previous
// row wrote and in whatever order the fields were set.
TEST_F(DatabaseTest, RowsAddedOneAfterAnotherWriteTheirOwnFields)
{
    struct Row
    {
        QList<std::pair<QString, DaoValue>> sets;   // in the order they are set
        int l;
        QString t;                                  // empty: left Null
    };
    // Neighbouring rows differ in which fields they set or in what order, so an insert statement
    // reused for the wrong fields would show up as a shifted or left-over value. In the last row l
    // is set twice and the later 5 replaces 50.
    const QList<Row> rows = {
        {{{"l", DaoValue(1)}}, 1, {}},
        {{{"l", DaoValue(2)}, {"t", DaoValue("two")}}, 2, "two"},
        {{{"l", DaoValue(3)}}, 3, {}},
        {{{"t", DaoValue("four")}, {"l", DaoValue(4)}}, 4, "four"},
        {{{"l", DaoValue(50)}, {"t", DaoValue("five")}, {"l", DaoValue(5)}}, 5, "five"},
    };
    Recordset rs(&db);
    rs.Open(Recordset::dbOpenDynaset, "T");
    QList<Recordset::Bookmark> added;
    for (const Row &row : rows) {
        rs.AddNew();
        for (const auto &[name, value] : row.sets)
            rs.SetFieldValue(name, value);
        rs.Update();
        added << rs.GetLastModifiedBookmark();
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(readBack(int(added[i]), "l"), DaoValue(rows[i].l));
        // A row that did not set t must have Null there, not the text of the row before.
        EXPECT_EQ(readBack(int(added[i]), "t"), rows[i].t.isEmpty() ? DaoValue() : DaoValue(rows[i].t));
    }
}

// The same name asked of a recordset opened again on another source finds that source's field.
TEST_F(DatabaseTest, ANameAskedAgainAfterAnotherOpenFindsTheNewField)
{
    const int id = addRow("l", DaoValue(7));
    Recordset rs(&db);
    // One QString object serves both look-ups, so a position remembered for it has to be dropped
    // when the recordset is opened again.
    const QString name = "l";
    // Here l stands at index 1, then at index 2. A position kept from the first query would read
    // id in the second, which is 1 and not 7.
    for (const char *source : {"SELECT id, l, t FROM T WHERE id = ?", "SELECT t, id, l FROM T WHERE id = ?"}) {
        SCOPED_TRACE(source);
        rs.Open(Recordset::dbOpenDynaset, source, {DaoValue(id)});
        EXPECT_EQ(rs.GetFieldValue(name), DaoValue(7));
        EXPECT_EQ(rs.GetFieldInfo(name).type, DaoType::Long);
    }
}

TEST_F(DatabaseTest, QueriesOnOneTableAreUpdatableOthersAreSnapshots)
{
    addRow("l", DaoValue(5));
    Recordset query(&db);
    // The query covers a single table without grouping, so each result row stands for one table
    // row and can be written back.
    query.Open(Recordset::dbOpenDynaset, "SELECT id, l FROM T WHERE l = ?", {DaoValue(5)});
    EXPECT_TRUE(query.CanUpdate());
    query.Edit();
    query.SetFieldValue("l", DaoValue(6));
    query.Update();
    // The row no longer meets l = 5 after the update, yet stays current because the row set was
    // fixed at Open.
    EXPECT_EQ(query.GetFieldValue("L").toInt64(), 6);   // names are case-insensitive
    EXPECT_THROW(query.GetFieldValue("t"), DaoException);

    Recordset sums(&db);
    sums.Open(Recordset::dbOpenDynaset, "SELECT sum(l) AS total FROM T");
    // A sum belongs to no table row, so the dynaset asked for cannot be updated and AddNew raises.
    EXPECT_FALSE(sums.CanUpdate());
    EXPECT_EQ(sums.GetFieldValue("total").toInt64(), 6);
    EXPECT_THROW(sums.AddNew(), DaoException);

    Recordset empty(&db);
    empty.SetFilter("l = ?", {DaoValue(-1)});
    empty.Open(Recordset::dbOpenDynaset, "T");
    // With no rows, both ends are true at once and even MoveFirst raises, so callers have to test
    // for an empty set first.
    EXPECT_TRUE(empty.IsBOF());
    EXPECT_TRUE(empty.IsEOF());
    EXPECT_THROW(empty.MoveFirst(), DaoException);
}

TEST_F(DatabaseTest, OutsideTextIsStoredAsPlainText)
{
    // Pasted into a statement, the quote and semicolon in this text would end it early; bound to a
    // parameter they are only characters.
    const QString attack = "x'); DROP TABLE T; --\" OR 1=1";
    const int id = addRow("m", DaoValue(attack));
    db.Execute("INSERT INTO T (t) VALUES (?)", {DaoValue("'; --")});
    EXPECT_EQ(readBack(id, "m").text(), attack);
    Recordset rs(&db);
    // The comma expression opens the recordset first and gives just the result of FindFirst to the
    // check.
    EXPECT_TRUE((rs.Open(Recordset::dbOpenDynaset, "T"), rs.FindFirst("m = ?", {DaoValue(attack)})));
    EXPECT_TRUE(db.HasTable("T"));
    // One row from addRow and one from the direct INSERT.
    EXPECT_EQ(rs.GetRecordCount(), 2);
}

TEST_F(DatabaseTest, ColumnsAddedAtRunTimeAreReadBackAndQuotesInNamesAreHandled)
{
    // An apostrophe and non-ASCII letters are allowed in a column name; a double quote or a zero
    // character is refused further down.
    const QString quoted = "O'Brien 指数";
    addRow("l", DaoValue(1));   // statements prepared before the change must see it
    db.CreateField("T", {quoted, DaoType::Text, 50});
    const DaoFieldInfo info = db.GetFieldInfo("T", quoted);
    EXPECT_EQ(info.type, DaoType::Text);
    EXPECT_EQ(info.size, 50);
    const int id = addRow(quoted.toUtf8().constData(), DaoValue(3.5f));
    EXPECT_EQ(readBack(id, quoted.toUtf8().constData()).text(), "3.5");

    EXPECT_THROW(db.CreateField("T", {"say \"hi\"", DaoType::Text, 50}), DaoException);
    EXPECT_THROW(Database::QuoteIdentifier(QString("a") + QChar(0) + "b"), DaoException);
    EXPECT_FALSE(db.GetFields("T").isEmpty());
}

TEST_F(DatabaseTest, StDevAndGbkOrderOnEveryConnection)
{
    // The eight numbers have mean 5 and squared deviations adding up to 32; the sample deviation
    // divides by 7, one less than their count.
    db.ExecuteScript("CREATE TABLE V (x DOUBLE, name TEXT(20));"
                     "INSERT INTO V VALUES (2,'张'),(4,'阿'),(4,'王'),(4,NULL),(5,NULL),(5,NULL),(7,NULL),(9,NULL);");
    // SQLite keeps added functions and collations per connection, so a newly opened one shows
    // whether Open registers them.
    Database second;
    second.Open(path);
    Recordset rs(&second);
    rs.Open(Recordset::dbOpenSnapshot, "SELECT StDev(x), StDev(CASE WHEN x = 2 THEN x END), StDev(NULL) FROM V");
    EXPECT_NEAR(rs.GetFieldValue(0).toDouble(), std::sqrt(32.0 / 7.0), 1e-12);
    // The CASE leaves a single value, for which a sample deviation would divide by zero; the
    // result is Null, as it is for no values at all.
    EXPECT_TRUE(rs.GetFieldValue(1).isNull());
    EXPECT_TRUE(rs.GetFieldValue(2).isNull());

    rs.Open(Recordset::dbOpenSnapshot, "SELECT name FROM V WHERE name IS NOT NULL ORDER BY name COLLATE GBK");
    QStringList names;
    for (; !rs.IsEOF(); rs.MoveNext())
        names << rs.GetFieldValue(0).text();
    // By Unicode code point the order would be the exact reverse, so the collation must have been
    // used.
    EXPECT_EQ(names, QStringList({"阿", "王", "张"}));
}

TEST_F(DatabaseTest, SecondConnectionReadsAndWritesWhileTheFirstHoldsTheFile)
{
    addRow("l", DaoValue(1));
    Recordset first(&db);
    first.Open(Recordset::dbOpenDynaset, "T");

    Database second;
    second.Open(path);
    Recordset other(&second);
    other.Open(Recordset::dbOpenDynaset, "T");
    EXPECT_EQ(other.GetFieldValue("l").toInt64(), 1);
    other.Edit();
    other.SetFieldValue("l", DaoValue(2));
    other.Update();
    second.Execute("INSERT INTO T (l) VALUES (?)", {DaoValue(3)});

    // The set of rows was fixed when first was opened; the insert of the other connection shows
    // after Requery.
    EXPECT_EQ(first.GetRecordCount(), 1);
    first.Requery();
    EXPECT_EQ(first.GetRecordCount(), 2);
    EXPECT_EQ(first.GetFieldValue("l").toInt64(), 2);

    // The first writes inside a transaction; the second still reads the last commit.
    db.BeginTrans();
    db.Execute("UPDATE T SET l = 4 WHERE l = 3");
    Recordset during(&second);
    during.Open(Recordset::dbOpenSnapshot, "SELECT max(l) FROM T");
    // The change to 4 is not yet committed, so the second connection still sees 3 as the largest
    // value.
    EXPECT_EQ(during.GetFieldValue(0).toInt64(), 3);
    db.CommitTrans();
    during.Requery();
    EXPECT_EQ(during.GetFieldValue(0).toInt64(), 4);

    Database reader;
    reader.Open(path, Database::Mode::ReadOnly);
    EXPECT_THROW(reader.Execute("DELETE FROM T"), DaoException);
    Recordset readOnly(&reader);
    readOnly.Open(Recordset::dbOpenDynaset, "T");
    // A dynaset was asked for, but on a read-only connection it opens without the right to update.
    EXPECT_FALSE(readOnly.CanUpdate());
}

TEST_F(DatabaseTest, TransactionsCommitRollBackAndNest)
{
    {
        DaoTransaction t(db);
        db.Execute("INSERT INTO T (l) VALUES (1)");
    }   // left without commit: rolled back
    {
        DaoTransaction outer(db);
        db.Execute("INSERT INTO T (l) VALUES (2)");
        {
            DaoTransaction inner(db);
            db.Execute("INSERT INTO T (l) VALUES (3)");
            // An inner commit only closes its level; rows 2 and 3 reach the database with the
            // outer one.
            inner.Commit();
        }
        outer.Commit();
    }
    db.BeginTrans();
    db.BeginTrans();
    db.Execute("INSERT INTO T (l) VALUES (4)");
    // Rolling back the inner level spoils the whole nest, so the outer commit has to raise instead
    // of seeming to succeed.
    db.Rollback();
    EXPECT_THROW(db.CommitTrans(), DaoException);   // the inner rollback wins
    Recordset rs(&db);
    rs.Open(Recordset::dbOpenSnapshot, "SELECT group_concat(l) FROM T");
    // 1 was left uncommitted and 4 was rolled back, so neither appears.
    EXPECT_EQ(rs.GetFieldValue(0).text(), "2,3");
}

// What waits for the commit runs after it, never after a rollback; a savepoint outlives a
// refused statement but not an error that ended the transaction.
TEST_F(DatabaseTest, AfterCommitActionsAndSavepoints)
{
    QStringList ran;
    // With no transaction open there is nothing to wait for, and the action runs at once.
    db.AfterCommit([&] { ran << "now"; });
    {
        DaoTransaction outer(db);
        db.AfterCommit([&] { ran << "outer"; });
        DaoTransaction inner(db);
        db.AfterCommit([&] { ran << "inner"; });
        inner.Commit();
        // The inner commit must not release its action, since the outer level could still roll
        // everything back.
        EXPECT_EQ(ran, QStringList{"now"});
        outer.Commit();
    }
    // Actions run in the order they were registered, whichever level they came from.
    EXPECT_EQ(ran, (QStringList{"now", "outer", "inner"}));
    {
        DaoTransaction dropped(db);
        db.AfterCommit([&] { ran << "dropped"; });
    }
    EXPECT_EQ(ran.size(), 3);

    // RAISE(ABORT) undoes just the failing statement and leaves the transaction open, while
    // RAISE(ROLLBACK) in the next trigger ends the whole transaction.
    db.Execute("CREATE TRIGGER refuse BEFORE INSERT ON T WHEN NEW.l = 7 BEGIN SELECT RAISE(ABORT, 'no'); END");
    db.Execute("CREATE TRIGGER gone BEFORE INSERT ON T WHEN NEW.l = 8 BEGIN SELECT RAISE(ROLLBACK, 'gone'); END");
    {
        DaoTransaction t(db);
        db.Execute("INSERT INTO T (l) VALUES (5)");
        DaoSavepoint savepoint(db);
        EXPECT_THROW(db.Execute("INSERT INTO T (l) VALUES (7)"), DaoException);
        // The refused 7 left the savepoint in place, so it can be released and the 5 committed.
        savepoint.Release();
        t.Commit();
    }
    {
        DaoTransaction t(db);
        db.Execute("INSERT INTO T (l) VALUES (6)");
        db.AfterCommit([&] { ran << "ended"; });
        DaoSavepoint savepoint(db);
        EXPECT_THROW(db.Execute("INSERT INTO T (l) VALUES (8)"), DaoException);
        // The savepoint went with the transaction, so there is nothing to release and the caller
        // has to learn of it. When t then leaves scope, its transaction is already gone.
        EXPECT_THROW(savepoint.Release(), DaoException);
    }
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(ran.size(), 3);
    Recordset rs(&db);
    rs.Open(Recordset::dbOpenSnapshot, "SELECT group_concat(l) FROM T");
    // The 6 was lost when the trigger ended its transaction, though its own insert had succeeded.
    EXPECT_EQ(rs.GetFieldValue(0).text(), "5");
}

// What the operator is shown of a database error: in Chinese, naming the fields a refused
// write was for and why, never SQLite's or the layer's English message.
TEST_F(DatabaseTest, ErrorsTellTheOperatorWhichFieldsAndWhyInChinese)
{
    const int id = addRow("l", DaoValue(1));
    // This trigger fires when d is among the updated columns, so the type and size cases are
    // refused by SetFieldValue and just the last case by the database.
    db.Execute("CREATE TRIGGER refuse BEFORE UPDATE OF d ON T BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Recordset rs(&db);
    rs.Open(Recordset::dbOpenDynaset, "SELECT * FROM T WHERE id = ?", {DaoValue(id)});
    // Runs one write inside an edit and returns what the operator would read, or "<stored>" if
    // nothing raised. Either way it cancels the edit, so the next case starts from a clean one.
    const auto refused = [&](const std::function<void()> &write) -> QString {
        rs.Edit();
        try {
            write();
            rs.Update();
        } catch (const DaoException &e) {
            rs.CancelUpdate();
            return e.operatorText();
        }
        rs.CancelUpdate();
        return "<stored>";
    };
    EXPECT_EQ(refused([&] { rs.SetFieldValue("t", DaoValue(QString(21, QChar(u'长')))); }), "“t”: 内容超过20个字符.");
    EXPECT_EQ(refused([&] { rs.SetFieldValue("l", DaoValue("abc")); }), "“l”: 数值的类型与这一栏不符.");
    EXPECT_EQ(refused([&] { rs.SetFieldValue("y", DaoValue(300)); }), "“y”: 数值超出这一栏的范围.");
    EXPECT_EQ(refused([&] { rs.SetFieldValue("nope", DaoValue(1)); }), "“nope”: 数据库中没有这一栏.");
    // The value for f is fine in itself, but the database refuses the row as a whole, so the text
    // names each field being written.
    EXPECT_EQ(refused([&] {
                  rs.SetFieldValue("f", DaoValue(1.5f));
                  rs.SetFieldValue("d", DaoValue(2.5));
              }),
              "“f”、“d”: 数据库拒绝了这次写入.");
    try {
        db.Execute("SELECT * FROM Missing");
        ADD_FAILURE();
    } catch (const DaoException &e) {
        EXPECT_EQ(e.operatorText(), "数据库操作失败: 数据库中没有表 Missing.");
        EXPECT_TRUE(e.message().contains("no such table")) << e.message().toStdString();   // the log's
    }
    // An exception made from English text alone shows a general Chinese sentence, while one made
    // by forOperator shows its own text unchanged.
    EXPECT_EQ(DaoException("No current record.").operatorText(), "数据库操作失败: 数据库出错.");
    EXPECT_EQ(DaoException::forOperator("库文件没有打开.").operatorText(), "库文件没有打开.");
}

// A COMMIT that SQLite refuses (a deferred foreign key, checked only then): nothing of the
// transaction stays, its after-commit actions never run, and the connection goes on.
TEST_F(DatabaseTest, AFailedCommitDropsItsActionsAndRollsBack)
{
    db.ExecuteScript("PRAGMA foreign_keys = ON;"
                     "CREATE TABLE P (id INTEGER PRIMARY KEY);"
                     "CREATE TABLE C (p INTEGER REFERENCES P(id) DEFERRABLE INITIALLY DEFERRED);");
    QStringList ran;
    {
        DaoTransaction t(db);
        db.Execute("INSERT INTO T (l) VALUES (1)");
        db.AfterCommit([&] { ran << "outer"; });
        DaoSavepoint savepoint(db);
        db.Execute("INSERT INTO C (p) VALUES (42)");   // accepted until the commit
        db.AfterCommit([&] { ran << "inner"; });
        // Releasing a savepoint inside a transaction does not check deferred keys, so the missing
        // parent 42 first matters at the commit.
        savepoint.Release();
        try {
            t.Commit();
            ADD_FAILURE() << "the commit went through";
        } catch (const DaoException &e) {
            // The mask strips an extended result code to its primary one: a foreign key failure is
            // 787, and 787 - 3 * 256 = 19.
            EXPECT_EQ(e.code() & 0xff, 19) << e.message().toStdString();   // SQLITE_CONSTRAINT
        }
    }
    // SQLite leaves the transaction open when a deferred key stops its COMMIT, so the layer has to
    // roll back itself.
    EXPECT_FALSE(db.InTransaction());
    EXPECT_TRUE(ran.isEmpty());
    Recordset rs(&db);
    rs.Open(Recordset::dbOpenSnapshot, "SELECT (SELECT count(*) FROM T) || ',' || (SELECT count(*) FROM C)");
    EXPECT_EQ(rs.GetFieldValue(0).text(), "0,0");

    // The next transaction commits, and only its own action runs.
    {
        DaoTransaction t(db);
        db.Execute("INSERT INTO T (l) VALUES (2)");
        db.AfterCommit([&] { ran << "next"; });
        t.Commit();
    }
    // Had the earlier actions merely been held back, this commit would have run them too.
    EXPECT_EQ(ran, QStringList{"next"});
}

} // namespace

TEST_F(DatabaseTest, LargestSingleIsStillStored)
{
    // The other side of the limit that refuses 1e39: widening to double loses nothing, so the same
    // float must return.
    const int id = addRow("f", DaoValue(double(FLT_MAX)));
    EXPECT_EQ(readBack(id, "f").toFloat(), FLT_MAX);
}

// Dates are wall-clock values: a zone whose daylight-saving time starts at midnight has no
// 00:00 on that day, and must not move a date to 01:00.
TEST_F(DatabaseTest, DatesKeepTheirClockInAZoneWhereMidnightIsSkipped)
{
    // The zone comes from tzdata (scripts/install-deps).
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "America/Santiago");
    // The C library takes up a changed TZ when tzset is called, hence the second call after the
    // zone is put back.
    tzset();
    const QDate day(2026, 9, 6);   // Santiago went from 23:59:59 on the 5th to 01:00 on the 6th
    const int dateOnly = addRow("dt", DaoValue(day));
    // This time falls into the skipped hour too, so a conversion through local time would move it.
    const int halfPast = addRow("dt", DaoValue(QDateTime(day, QTime(0, 30))));
    const int fromText = addRow("dt", DaoValue("9/6/2026"));
    // Everything is read while the zone is set, and compared after the old one is back.
    const QString dateOnlyText = stored(dateOnly, "dt");
    const QString halfPastText = stored(halfPast, "dt");
    const QString fromTextText = stored(fromText, "dt");
    const QDateTime readDate = readBack(dateOnly, "dt").dateTime();
    // A null array means TZ was not set at all, which differs from set but empty, so it is removed
    // rather than written back.
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();

    EXPECT_EQ(dateOnlyText, "2026-09-06");
    EXPECT_EQ(halfPastText, "2026-09-06 00:30:00");
    EXPECT_EQ(fromTextText, "2026-09-06");
    EXPECT_EQ(readDate.date(), day);
    EXPECT_EQ(readDate.time(), QTime(0, 0));
}

// SQLite reaches a row's id as rowid, _rowid_ or oid unless a column takes the name.
TEST_F(DatabaseTest, RowsAreAddressedWhateverTheColumnsAreNamed)
{
    // Column names ignore case, so "RowId" and oid take two of the three names and leave _rowid_
    // to reach the row id.
    db.ExecuteScript(R"(CREATE TABLE R (name TEXT(20), "RowId" TEXT(20), oid LONG);
                        INSERT INTO R VALUES ('a', 'x', 7), ('b', 'y', 8), ('c', 'z', 9);)");
    Recordset rs(&db);
    rs.Open(Recordset::dbOpenDynaset, "R");
    ASSERT_EQ(rs.GetRecordCount(), 3);
    rs.MoveNext();
    EXPECT_EQ(rs.GetFieldValue("name").text(), "b");
    // The name gives the column's own text here, not the number of the row.
    EXPECT_EQ(rs.GetFieldValue("rowid").text(), "y");
    rs.Edit();
    rs.SetFieldValue("name", DaoValue("B"));
    rs.Update();
    EXPECT_TRUE(rs.FindFirst("oid = ?", {DaoValue(9)}));
    EXPECT_EQ(rs.GetFieldValue("name").text(), "c");
    rs.Delete();
    // Of b with 8 and c with 9, c has just been deleted, leaving one row. The query does not
    // select oid, and the result can still be updated.
    rs.Open(Recordset::dbOpenDynaset, "SELECT name FROM R WHERE oid > ? ORDER BY name", {DaoValue(7)});
    ASSERT_EQ(rs.GetRecordCount(), 1);
    EXPECT_EQ(rs.GetFieldValue("name").text(), "B");
    EXPECT_TRUE(rs.CanUpdate());

    // No new column may hide the row id; a table that hides all three names says so.
    for (const char *name : {"rowid", "ROWID", "_rowid_", "Oid"}) {
        DaoFieldInfo field;
        field.name = QString::fromLatin1(name);
        try {
            db.CreateField("T", field);
            ADD_FAILURE() << name << " was added";
        } catch (const DaoException &e) {
            EXPECT_TRUE(e.message().contains(name)) << e.message().toStdString();
        }
    }
    // The columns T was created with, so none of the four refused names slipped in.
    EXPECT_EQ(db.GetFields("T").size(), 12);
    // With all three names taken no expression reaches the row id, so the dynaset cannot address
    // its rows and the error names the table.
    db.ExecuteScript(R"(CREATE TABLE H (rowid TEXT, _rowid_ TEXT, oid TEXT);)");
    try {
        rs.Open(Recordset::dbOpenDynaset, "H");
        FAIL() << "opened";
    } catch (const DaoException &e) {
        EXPECT_TRUE(e.message().contains("'H'")) << e.message().toStdString();
    }
}

// Find looks only at the recordset's rows, in its order, also past the row-by-row limit
// (where the recordset's own query finds them) and at rows added after it was opened.
TEST_F(DatabaseTest, FindSearchesTheRecordsetsRowsInItsOrder)
{
    // The filter keeps half the rows: 3 stay below the limit of 64 and 100 exceed it, so both ways
    // of searching face the same checks.
    for (int rows : {6, 200}) {
        db.Execute("DELETE FROM T");
        for (int i = 0; i < rows; ++i)
            db.Execute("INSERT INTO T (l, t) VALUES (?, ?)", {DaoValue(i), DaoValue(i % 2 ? "odd" : "even")});
        Recordset rs(&db);
        rs.SetFilter("t = ?", {DaoValue("odd")});
        rs.SetSort("l DESC");
        rs.Open(Recordset::dbOpenDynaset, "T");
        ASSERT_EQ(rs.GetRecordCount(), rows / 2) << rows;

        EXPECT_FALSE(rs.FindFirst("l = ?", {DaoValue(2)})) << rows;          // an even row: not in the set
        EXPECT_EQ(rs.GetFieldValue("l").toInt64(), rows - 1) << rows;        // left where it was
        ASSERT_TRUE(rs.FindFirst("l < ?", {DaoValue(4)})) << rows;
        EXPECT_EQ(rs.GetFieldValue("l").toInt64(), 3) << rows;               // descending: 3 before 1
        ASSERT_TRUE(rs.FindNext("l < ?", {DaoValue(4)})) << rows;
        EXPECT_EQ(rs.GetFieldValue("l").toInt64(), 1) << rows;
        EXPECT_FALSE(rs.FindNext("l < ?", {DaoValue(4)})) << rows;
        // Searching from the end meets 1 first, as the set runs downwards to 3, 1; the one before
        // it is then 3.
        ASSERT_TRUE(rs.FindLast("l > ?", {DaoValue(0)})) << rows;
        EXPECT_EQ(rs.GetFieldValue("l").toInt64(), 1) << rows;
        ASSERT_TRUE(rs.FindPrev("l > ?", {DaoValue(0)})) << rows;
        EXPECT_EQ(rs.GetFieldValue("l").toInt64(), 3) << rows;

        // A row outside the recordset is never looked at: abs() of it would fail.
        db.Execute("INSERT INTO T (l, t) VALUES (-9223372036854775808, 'even')");
        // SQLite raises an overflow for abs() of the smallest 64-bit integer. In the large set the
        // search is a query, where SQLite may choose which condition to test first, so this is
        // asked of the small set alone.
        if (rows <= 64) {
            ASSERT_TRUE(rs.FindFirst("abs(l) = ?", {DaoValue(3)})) << rows;
            EXPECT_EQ(rs.GetFieldValue("l").toInt64(), 3) << rows;
        }

        rs.AddNew();
        rs.SetFieldValue("l", DaoValue(-5));
        rs.SetFieldValue("t", DaoValue("added"));
        rs.Update();
        // The added row does not meet t = 'odd', but it was added through this recordset and so is
        // searched until deleted.
        ASSERT_TRUE(rs.FindFirst("t = ?", {DaoValue("added")})) << rows;
        EXPECT_EQ(rs.GetFieldValue("l").toInt64(), -5) << rows;
        rs.Delete();
        EXPECT_FALSE(rs.FindFirst("t = ?", {DaoValue("added")})) << rows;
    }
}

// What a connection learns of a recordset's columns at one open it keeps for the next;
// a column added meanwhile by another connection still shows, and is read and written.
TEST_F(DatabaseTest, ColumnsAddedByAnotherConnectionShowAtTheNextOpen)
{
    addRow("l", DaoValue(1));
    // A table name and a query are opened once each before the change, so that the connection
    // already has column details for both.
    for (const char *source : {"T", "SELECT * FROM T WHERE l = 1"}) {
        Recordset rs(&db);
        rs.Open(Recordset::dbOpenDynaset, source);
        EXPECT_FALSE(rs.HasField("extra_1")) << source;
    }
    {
        Database second;
        second.Open(path);
        second.Execute("ALTER TABLE T ADD COLUMN extra_1 TEXT(10)");
        second.Execute("ALTER TABLE T ADD COLUMN extra_2 LONG");
        second.Execute("UPDATE T SET extra_1 = 'x', extra_2 = 7");
    }
    for (const char *source : {"T", "SELECT * FROM T WHERE l = 1"}) {
        Recordset rs(&db);
        rs.Open(Recordset::dbOpenDynaset, source);
        // The 12 columns of SetUp and the two added by the other connection.
        ASSERT_EQ(rs.GetFieldCount(), 14) << source;
        EXPECT_EQ(rs.GetFieldValue("extra_1").text(), "x") << source;
        EXPECT_EQ(rs.GetFieldInfo("extra_2").type, DaoType::Long) << source;
        rs.Edit();
        rs.SetFieldValue("extra_2", DaoValue(8));
        // An old and a new column go into one update. Writing 1 again leaves the row inside WHERE
        // l = 1 for the second source.
        rs.SetFieldValue("l", DaoValue(1));
        rs.Update();
        EXPECT_EQ(rs.GetFieldValue("extra_2").toInt64(), 8) << source;
    }
}
