/*
 * Uploads records through Lomar::CLomarApp into a real database over ODBC and reads the rows back
 * through a separate connection. A test creates its tables with that connection, adds a record to
 * the fixture's database, gives the application its binding sets and calls UploadBindings with the
 * record's id. One fixture writes to an SQLite file, the other to a PostgreSQL server. The
 * settings format and the quoting of table names are tested here too, by direct calls.
 */
#include "LomarSets.h"
#include "PlugInFixture.h"

#include "plugins/lomar/CLomarApp.h"
#include "plugins/odbc/OdbcConnection.h"
#include "support/PgServer.h"

#include <QTemporaryDir>

namespace {

// Gives one string per row, its values joined by '|' in column order. A null value becomes the
// word NULL, so it can be told from an empty text, though not from a text that reads NULL.
QStringList Rows(Odbc::CConnection &connection, const QString &sql)
{
    Odbc::CStatement st(connection, sql);
    st.Execute();
    QStringList result;
    while (st.Fetch()) {
        QStringList values;
        for (const QString &column : st.Columns())
            values << (st.Value(column).isNull() ? QStringLiteral("NULL") : st.Text(column));
        result << values.join(QLatin1Char('|'));
    }
    return result;
}

class LomarTest : public PlugInFixture
{
protected:
    void SetUp() override
    {
        PlugInFixture::SetUp();
        app.SetDBName(dbPath.toUtf8().constData());
        // The application and the outside connection share this one file, so the connect string
        // has to be set before the connection is opened with it.
        app.m_strConnect = QStringLiteral("Driver=SQLite3;Database=") + site.filePath(QStringLiteral("out.db"));
        outside.Open(app.m_strConnect);
    }

    QStringList rows(const QString &sql) { return Rows(outside, sql); }

    // Declared before the connection and the application, so it is destroyed after them and the
    // directory is removed once they are gone.
    QTemporaryDir site;
    Odbc::CConnection outside;
    Lomar::CLomarApp app;
};

TEST_F(LomarTest, InsertsBoundValuesWithQuotedNamesAndNullForMissingOnes)
{
    outside.Execute(QStringLiteral("CREATE TABLE \"out res\" (\"pat\"\"name\" TEXT, SEX TEXT, V1 TEXT, R2 TEXT, V3 TEXT, NOPE TEXT)"));
    const int id = addRecord({{QStringLiteral("姓名"), DaoValue(QStringLiteral("O'Brien; DROP"))},
                              {QStringLiteral("性别"), DaoValue(true)}});
    // The rows are added with the higher shear rate first but are numbered by rising rate. Index 0
    // is thus rate 1 with viscosity 20.5, and index 1 is rate 200: V1 gets 20.50 and R2 gets 200.
    // V3 asks for a third row and becomes NULL, as does the local field that does not exist.
    addVisc(id, 200.0f, 4.0f);
    addVisc(id, 1.0f, 20.5f);
    app.m_sets.push_back(LomarSet(QStringLiteral("main.out res"),
                             {{QStringLiteral("pat\"name"), QStringLiteral("姓名"), 0, 0},
                              {QStringLiteral("SEX"), QStringLiteral("性别"), 0, 0},
                              {QStringLiteral("V1"), QStringLiteral("全血粘度1"), 2, 0},
                              {QStringLiteral("R2"), QStringLiteral("全血切变率2"), 1, 1},
                              {QStringLiteral("V3"), QStringLiteral("全血粘度3"), 2, 2},
                              {QStringLiteral("NOPE"), QStringLiteral("没有这列"), 0, 0}}));
    ASSERT_EQ(app.UploadBindings(id), 1);
    // The same record is uploaded again with the flag set, so the two result rows differ in SEX
    // alone: 男 first, then 1.
    app.m_bSexAsNumber = 1;
    ASSERT_EQ(app.UploadBindings(id), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM \"out res\"")),
              QStringList({QStringLiteral("O'Brien; DROP|男|20.50|200|NULL|NULL"),
                           QStringLiteral("O'Brien; DROP|1|20.50|200|NULL|NULL")}));
}

// Each viscosity and shear-rate binding finds its row whatever came before it, also when
// an earlier binding, in its set or in an earlier one, asked past the record's last row.
TEST_F(LomarTest, ViscosityBindingsFindTheirRowsInAnyOrder)
{
    outside.Execute(QStringLiteral("CREATE TABLE few (V3 TEXT, V1 TEXT, R1 TEXT)"));
    const int two = addRecord({{QStringLiteral("姓名"), DaoValue(QStringLiteral("两行"))}});
    addVisc(two, 200.0f, 4.0f);
    addVisc(two, 1.0f, 20.5f);
    // V3 comes first and asks past the two rows. The bindings after it must still find row 0,
    // giving 20.50 and 1, so a search may not depend on where the previous one stopped.
    app.m_sets.push_back(LomarSet(QStringLiteral("few"), {{QStringLiteral("V3"), QStringLiteral("全血粘度3"), 2, 2},
                                                          {QStringLiteral("V1"), QStringLiteral("全血粘度1"), 2, 0},
                                                          {QStringLiteral("R1"), QStringLiteral("全血切变率1"), 1, 0}}));
    ASSERT_EQ(app.UploadBindings(two), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM few")), QStringList({QStringLiteral("NULL|20.50|1")}));

    // The usual layout, ten viscosities then ten shear rates, on a record of eight rows,
    // and a later set after it.
    app.m_sets.clear();
    // Eight rates for ten numbered fields, so indexes 8 and 9 have no row in either block.
    const QList<float> rates = {1, 5, 10, 30, 50, 100, 150, 200};
    const int eight = addRecord({{QStringLiteral("姓名"), DaoValue(QStringLiteral("八行"))}});
    for (float rate : rates)
        addVisc(eight, rate, 4.0f + 16.0f / rate);
    std::vector<LomarBinding> bindings;
    QStringList columns, expected;
    // Builds the bindings, the column list and the expected values in one pass, so that the three
    // stay in step. Viscosity is 4 + 16 / rate with two decimals: rate 1 gives 20.00 and rate 5
    // gives 7.20. The shear rate is written as a plain number.
    for (int kind : {2, 1}) {
        for (int i = 0; i < 10; ++i) {
            const QString column = QStringLiteral("%1%2").arg(kind == 2 ? "V" : "R").arg(i + 1);
            bindings.push_back({column, QStringLiteral("%1%2").arg(kind == 2 ? "全血粘度" : "全血切变率").arg(i + 1),
                                kind, i});
            columns << column + QStringLiteral(" TEXT");
            if (i >= rates.size())
                expected << QStringLiteral("NULL");
            else if (kind == 2)
                expected << QString::asprintf("%.2f", double(4.0f + 16.0f / rates[i]));
            else
                expected << QString::number(rates[i]);
        }
    }
    outside.Execute(QStringLiteral("CREATE TABLE usual (%1)").arg(columns.join(QStringLiteral(", "))));
    outside.Execute(QStringLiteral("CREATE TABLE later (V2 TEXT)"));
    app.m_sets.push_back(LomarSet(QStringLiteral("usual"), bindings));
    app.m_sets.push_back(LomarSet(QStringLiteral("later"), {{QStringLiteral("V2"), QStringLiteral("全血粘度2"), 2, 1}}));
    // The result is 1 although two sets are inserted, so it does not count the sets.
    ASSERT_EQ(app.UploadBindings(eight), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM usual")), QStringList({expected.join(QLatin1Char('|'))}));
    // The earlier set ended with requests past the last row. Index 1 must still give the viscosity
    // at rate 5, which is 4 + 16 / 5 = 7.20.
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM later")), QStringList({QStringLiteral("7.20")}));
}

TEST_F(LomarTest, SetsRunInOrderAndAFailureKeepsTheRowsBefore)
{
    outside.Execute(QStringLiteral("CREATE TABLE first (A TEXT)"));
    const int id = addRecord({{QStringLiteral("姓名"), DaoValue(QStringLiteral("张三"))}});
    app.m_sets.push_back(LomarSet(QStringLiteral("first"), {{QStringLiteral("A"), QStringLiteral("姓名"), 0, 0}}));
    // This table is never created, so the second insertion fails after the first has been made.
    app.m_sets.push_back(LomarSet(QStringLiteral("missing"), {{QStringLiteral("A"), QStringLiteral("姓名"), 0, 0}}));
    EXPECT_ANY_THROW(app.UploadBindings(id));
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM first")), QStringList({QStringLiteral("张三")}));
    // The record pointer has to be cleared on the way out of a failed upload as well.
    EXPECT_EQ(app.m_pRecord, nullptr);
}

TEST_F(LomarTest, SettingsRoundTripWithThePasswordProtected)
{
    app.m_strConnect = QStringLiteral("DSN=lab;UID=u;PWD=se'cret");
    app.m_bSexAsNumber = 1;
    app.m_sets.push_back(LomarSet(QStringLiteral("[dbo].t"), {{QStringLiteral("V"), QStringLiteral("全血切变率3"), 1, 2}}));
    const QByteArray bytes = app.SettingsBytes();
    // The password holds an apostrophe, and the search is for the part after it, so a password
    // stored in clear but with the apostrophe escaped would still be found.
    EXPECT_FALSE(bytes.contains("cret"));

    Lomar::CLomarApp back;
    ASSERT_TRUE(back.ReadSettings(bytes));
    EXPECT_EQ(back.m_strConnect, app.m_strConnect);
    EXPECT_EQ(back.m_bSexAsNumber, 1);
    ASSERT_EQ(back.m_sets.size(), 1u);
    EXPECT_EQ(back.m_sets[0]->m_strTableName, QStringLiteral("[dbo].t"));
    EXPECT_EQ(back.m_sets[0]->m_items[0]->m_nIndex, 2);
    // The part already in brackets stays as it is. The plain part t"x is put in the given quote
    // character, and the quote inside it is doubled.
    EXPECT_EQ(Lomar::QuoteTableName(QStringLiteral("[dbo].t\"x"), QStringLiteral("\"")),
              QStringLiteral("[dbo].\"t\"\"x\""));

    // A cut file drops the binding sets and keeps what was read before them.
    EXPECT_FALSE(back.ReadSettings(bytes.left(bytes.size() - 3)));
    // The list held a set from the full read before, so it being empty shows that a failed read
    // drops earlier sets too.
    EXPECT_TRUE(back.m_sets.empty());
}

// A stored table name that would end the statement is refused with its message and
// nothing runs; one bracketed name with a space or a dot in it is used as it stands.
TEST_F(LomarTest, StoredTableNameThatIsNotOneNameAPartIsRefused)
{
    outside.Execute(QStringLiteral("CREATE TABLE T (V TEXT)"));
    outside.Execute(QStringLiteral("CREATE TABLE \"My.Table\" (V TEXT)"));
    const int id = addRecord({{QStringLiteral("姓名"), DaoValue(QStringLiteral("甲"))}});
    // The dot is inside the brackets, so this is one name and not a schema with a table.
    app.m_sets.push_back(LomarSet(QStringLiteral("[My.Table]"), {{QStringLiteral("V"), QStringLiteral("姓名"), 0, 0}}));
    ASSERT_EQ(app.UploadBindings(id), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT V FROM \"My.Table\"")), QStringList(QStringLiteral("甲")));

    app.m_sets.clear();
    app.m_sets.push_back(LomarSet(QStringLiteral("[a]; DROP TABLE T; --]"), {{QStringLiteral("V"), QStringLiteral("姓名"), 0, 0}}));
    try {
        app.UploadBindings(id);
        // Reached when the upload did not throw, which means the name was let through.
        ADD_FAILURE() << "the name was run";
    } catch (const PlugIn::PlugInError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("[a]; DROP TABLE T; --]"))) << e.message().toStdString();
    }
    // The count shows two things: T still exists, so the DROP did not run, and it has no rows, so
    // nothing was inserted.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM T")), QStringList(QStringLiteral("0")));

    // Without a quote character of the driver a plain part goes in raw: one word only.
    EXPECT_EQ(Lomar::QuoteTableName(QStringLiteral("dbo.结果_1"), QString()), QStringLiteral("dbo.结果_1"));
    EXPECT_THROW(Lomar::QuoteTableName(QStringLiteral("t; DROP TABLE T"), QString()), PlugIn::PlugInError);
}

// The same insertions into a server database, where names are case-sensitive once quoted.
class LomarPgTest : public PlugInFixture
{
protected:
    void SetUp() override
    {
        PlugInFixture::SetUp();
        PgServer &server = PgServer::Shared();
        // Without a running server the tests are skipped, but a running server that yields no
        // database is a failure. GTest does not run the test body after either.
        if (!server.IsRunning())
            GTEST_SKIP() << server.Reason().toStdString();
        const QString database = server.FreshDatabase();
        ASSERT_FALSE(database.isEmpty()) << server.Reason().toStdString();
        app.SetDBName(dbPath.toUtf8().constData());
        app.m_strConnect = server.ConnectString(database);
        outside.Open(app.m_strConnect);
    }

    Odbc::CConnection outside;
    Lomar::CLomarApp app;
};

TEST_F(LomarPgTest, InsertsIntoQuotedNamesWithNullForEmptyValuesAndQuotesUnchanged)
{
    outside.Execute(QStringLiteral("CREATE SCHEMA \"Lab\""));
    // The mixed-case names are created in quotes. PostgreSQL folds unquoted names to lower case,
    // so the insertion succeeds just when it quotes the schema, the table and the columns as well.
    outside.Execute(QStringLiteral("CREATE TABLE \"Lab\".\"Result Rows\" (\"PatName\" TEXT, \"it\"\"s\" TEXT, "
                                   "\"V1\" NUMERIC, \"V3\" NUMERIC, \"Age\" TEXT)"));
    const int id = addRecord({{QStringLiteral("姓名"), DaoValue(QStringLiteral("O'Brien \"Jr\"; --"))},
                              {QStringLiteral("性别"), DaoValue(false)}});
    addVisc(id, 200.0f, 4.0f);
    addVisc(id, 1.0f, 20.5f);
    // The columns are NUMERIC and not TEXT for V1 and V3, so a missing viscosity has to arrive as
    // NULL; an empty text would be refused by the server.
    app.m_sets.push_back(LomarSet(QStringLiteral("Lab.Result Rows"),
                             {{QStringLiteral("PatName"), QStringLiteral("姓名"), 0, 0},
                              {QStringLiteral("it\"s"), QStringLiteral("性别"), 0, 0},
                              {QStringLiteral("V1"), QStringLiteral("全血粘度1"), 2, 0},
                              {QStringLiteral("V3"), QStringLiteral("全血粘度3"), 2, 2},
                              {QStringLiteral("Age"), QStringLiteral("年龄"), 0, 0}}));
    ASSERT_EQ(app.UploadBindings(id), 1);
    // A record that is gone still inserts its row, every value NULL.
    ASSERT_EQ(app.UploadBindings(id + 100), 1);
    EXPECT_EQ(Rows(outside, QStringLiteral("SELECT * FROM \"Lab\".\"Result Rows\"")),
              QStringList({QStringLiteral("O'Brien \"Jr\"; --|女|20.50|NULL|NULL"),
                           QStringLiteral("NULL|NULL|NULL|NULL|NULL")}));
}

TEST_F(LomarPgTest, TwoSetsRunInOrderAndTheFirstRowStaysWhenTheSecondFails)
{
    // The serial column numbers the insertions, so the rows can be read back in a fixed order.
    outside.Execute(QStringLiteral("CREATE TABLE one (seq SERIAL, name TEXT)"));
    outside.Execute(QStringLiteral("CREATE TABLE two (seq SERIAL, name TEXT NOT NULL)"));
    const int named = addRecord({{QStringLiteral("姓名"), DaoValue(QStringLiteral("张三"))}});
    // This record has an age but no name, so the binding of 姓名 gives NULL. Table one accepts that
    // as its second row, while table two refuses it and keeps just the row from the first upload.
    const int unnamed = addRecord({{QStringLiteral("年龄"), DaoValue(40)}});
    app.m_sets.push_back(LomarSet(QStringLiteral("one"), {{QStringLiteral("name"), QStringLiteral("姓名"), 0, 0}}));
    app.m_sets.push_back(LomarSet(QStringLiteral("two"), {{QStringLiteral("name"), QStringLiteral("姓名"), 0, 0}}));
    ASSERT_EQ(app.UploadBindings(named), 1);
    // The second set's NOT NULL column refuses the empty name: the first row is kept.
    EXPECT_ANY_THROW(app.UploadBindings(unnamed));
    EXPECT_EQ(Rows(outside, QStringLiteral("SELECT seq, name FROM one ORDER BY seq")),
              QStringList({QStringLiteral("1|张三"), QStringLiteral("2|NULL")}));
    EXPECT_EQ(Rows(outside, QStringLiteral("SELECT seq, name FROM two ORDER BY seq")),
              QStringList(QStringLiteral("1|张三")));
}

} // namespace
