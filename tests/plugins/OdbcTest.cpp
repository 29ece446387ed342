/*
 * Runs the ODBC wrapper against real SQLite files through the driver manager, and checks how
 * passwords inside connect strings are protected. The database tests follow one path: open a
 * connection, execute statements with bound values, then step a statement with Fetch and read
 * columns by name. Each test gets its own temporary folder, so tables made in one are not there in
 * the next. The password test opens no database and works on strings and the key file in the
 * settings folder.
 */
#include "plugins/odbc/OdbcConnection.h"
#include "platform/CSettingsStore.h"
#include "platform/DaoException.h"
#include "platform/ProtectedText.h"
#include "support/CScriptedPrompter.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class OdbcTest : public testing::Test
{
protected:
    // Gives the same file on each call within one test, so two connections of a test meet in one
    // database.
    QString connectString() const
    {
        return QStringLiteral("Driver=SQLite3;Database=") + dir.filePath(QStringLiteral("site.db"));
    }
    // Outlives the connections, which are locals of the test bodies, and removes the folder with
    // its databases when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(OdbcTest, BoundValuesRoundTripWithoutSplicing)
{
    Odbc::CConnection connection;
    // The "odbc;" prefix is accepted here; the next test opens the same kind of string without it.
    connection.Open(QStringLiteral("odbc;") + connectString());
    // A DSN-less connection keeps a string that connects again.
    EXPECT_TRUE(connection.ConnectString().contains(QStringLiteral("SQLite3"), Qt::CaseInsensitive))
        << connection.ConnectString().toStdString();
    connection.Execute(QStringLiteral("CREATE TABLE t (name TEXT, n INTEGER, x REAL)"));
    // The apostrophe would end a literal if the value were spliced into the SQL. Bound to a
    // marker, the whole text has to come back as one name.
    const QString quoted = QStringLiteral("O'Brien'); DROP TABLE t; --");
    connection.Execute(QStringLiteral("INSERT INTO t VALUES (?, ?, ?)"), {quoted, 7, 2.5});
    connection.Execute(QStringLiteral("INSERT INTO t VALUES (?, ?, ?)"),
                       {QStringLiteral("王芳"), QVariant(), QVariant()});

    // Ordering by rowid returns the rows as inserted, which the two Fetch calls below depend on.
    Odbc::CStatement select(connection, QStringLiteral("SELECT name, n, x FROM t ORDER BY rowid"));
    select.Execute();
    ASSERT_TRUE(select.Fetch());
    // The column was selected as "name": the lookup by name ignores case.
    EXPECT_EQ(select.Text(QStringLiteral("NAME")), quoted);
    EXPECT_EQ(select.Value(QStringLiteral("n")).toInt(), 7);
    EXPECT_DOUBLE_EQ(select.Value(QStringLiteral("x")).toDouble(), 2.5);
    ASSERT_TRUE(select.Fetch());
    EXPECT_EQ(select.Text(QStringLiteral("name")), QStringLiteral("王芳"));
    EXPECT_TRUE(select.Value(QStringLiteral("n")).isNull());
    EXPECT_FALSE(select.Fetch());
    EXPECT_THROW(select.Value(QStringLiteral("missing")), DaoException);

    Odbc::CConnection again;
    again.Open(connection.ConnectString());
    EXPECT_TRUE(again.IsOpen());
}

TEST_F(OdbcTest, RolledBackTransactionLeavesNothingAndErrorsCarryTheDriversText)
{
    Odbc::CConnection connection;
    connection.Open(connectString());
    connection.Execute(QStringLiteral("CREATE TABLE t (n INTEGER)"));
    {
        // The block ends without Commit, so the destructor rolls the insert of 1 back. The second
        // block commits its 2.
        Odbc::CTransaction transaction(connection);
        connection.Execute(QStringLiteral("INSERT INTO t VALUES (?)"), {1});
    }
    {
        Odbc::CTransaction transaction(connection);
        connection.Execute(QStringLiteral("INSERT INTO t VALUES (?)"), {2});
        transaction.Commit();
    }
    // The two figures together tell which row survived: a count of 1 with a maximum of 2 means the
    // committed row alone. The aliases give the computed columns names to read them by.
    Odbc::CStatement count(connection, QStringLiteral("SELECT COUNT(*) AS c, MAX(n) AS m FROM t"));
    count.Execute();
    ASSERT_TRUE(count.Fetch());
    EXPECT_EQ(count.Value(QStringLiteral("c")).toInt(), 1);
    EXPECT_EQ(count.Value(QStringLiteral("m")).toInt(), 2);

    try {
        connection.Execute(QStringLiteral("SELECT * FROM no_such_table"));
        FAIL();
    } catch (const DaoException &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("no_such_table"))) << e.message().toStdString();
    }
    Odbc::CConnection bad;
    EXPECT_THROW(bad.Open(QStringLiteral("Driver=NoSuchDriver")), DaoException);
}

TEST_F(OdbcTest, ChooserOffersTheDriverManagersSourcesAndCancelGivesFalse)
{
    // A temporary odbc.ini with one DSN, as a user defines it. unixODBC caches the entries
    // it read for a while by DSN name, whichever odbc.ini they came from: a name of this
    // run's own keeps a repeat in one process from reaching an earlier run's database.
    static int run = 0;
    const QString dsn = QStringLiteral("SiteDb%1").arg(++run);
    const QString ini = dir.filePath(QStringLiteral("odbc.ini"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[%1]\nDriver=SQLite3\nDatabase=%2\n")
                   .arg(dsn, dir.filePath(QStringLiteral("dsn.db"))).toUtf8());
    // Closing writes out what QFile still buffers; the driver manager reads the file by its path
    // later.
    file.close();
    qputenv("ODBCINI", QFile::encodeName(ini));
    // The guard also runs when an ASSERT below returns early, so the variable doesn't leak into
    // later tests.
    const auto restore = qScopeGuard([] { qunsetenv("ODBCINI"); });

    CScriptedPrompter prompter;
    PrompterOverride over(prompter);
    Odbc::CConnection connection;
    // No answer is scripted yet, which counts as a cancel: false, and no message box.
    EXPECT_FALSE(connection.OpenChosen(nullptr));
    EXPECT_TRUE(prompter.offeredDataSources().contains(dsn)) << prompter.offeredDataSources().join(u',').toStdString();
    EXPECT_TRUE(prompter.messages().isEmpty());

    prompter.answerDataSource(QStringLiteral("DSN=") + dsn);
    ASSERT_TRUE(connection.OpenChosen(nullptr));
    EXPECT_TRUE(connection.ConnectString().startsWith(QStringLiteral("DSN=") + dsn, Qt::CaseInsensitive))
        << connection.ConnectString().toStdString();
}

TEST(ProtectedText, PasswordsAreStoredProtectedAndPlainOnesStillRead)
{
    // Braces quote the password: the ";" inside doesn't end it and "}}" stands for one "}", so the
    // value is s;e}cret.
    const QString plain = QStringLiteral("Driver=X;UID=lab;PWD={s;e}}cret};Server=h");
    QString stored, error;
    ASSERT_TRUE(ProtectConnectString(plain, stored, error)) << error.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("cret")));
    EXPECT_TRUE(stored.contains(QStringLiteral("UID=lab")));
    QString back;
    ASSERT_TRUE(UnprotectConnectString(stored, back, error)) << error.toStdString();
    EXPECT_EQ(ConnectStringValue(back, QStringLiteral("pwd")), QStringLiteral("s;e}cret"));
    EXPECT_EQ(ConnectStringValue(back, QStringLiteral("Server")), QStringLiteral("h"));

    // A string stored plain (older settings) reads as it stands.
    ASSERT_TRUE(UnprotectConnectString(QStringLiteral("DSN=a;Password=p"), back, error));
    EXPECT_EQ(back, QStringLiteral("DSN=a;Password=p"));
    // Masking works on the protected form too, and the fixed six asterisks don't show the
    // password's length.
    EXPECT_EQ(MaskConnectString(stored), QStringLiteral("Driver=X;UID=lab;PWD=******;Server=h"));

    // The key is the user's alone.
    const QFileInfo key(QDir(CSettingsStore::folderPath()).filePath(QStringLiteral("protect.key")));
    ASSERT_TRUE(key.exists());
    // Masks out the owner's bits: with mode 0600 nothing is left, while 0640 would leave ReadGroup
    // and fail.
    EXPECT_EQ(key.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup
                                   | QFile::WriteOther), QFile::Permissions());

    // A tampered value is an error, not a wrong password sent on.
    QString tampered = stored;
    // The marker is 16 characters long, so +20 hits the fifth character after it. The marker
    // itself stays whole, otherwise the value could pass for a plain one.
    const qsizetype at = tampered.indexOf(QStringLiteral("hemra-protected:")) + 20;
    // Swapping A and B changes the character whatever it was.
    tampered[at] = tampered[at] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_FALSE(UnprotectConnectString(tampered, back, error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
