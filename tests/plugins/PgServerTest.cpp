/*
 * Takes a table and a row through the ODBC wrapper on a PostgreSQL server shared by the tests,
 * then reads them back over a second connection. The database is a fresh one, so the table name is
 * free and the row count is known.
 */
#include "plugins/odbc/OdbcConnection.h"
#include "support/PgServer.h"

#include <gtest/gtest.h>

namespace {

TEST(PgServer, TakesATableAndRoundTripsAValueOverOdbc)
{
    PgServer &server = PgServer::Shared();
    // A machine without a usable server skips the test; a server that runs but gives no database
    // fails it.
    if (!server.IsRunning())
        GTEST_SKIP() << server.Reason().toStdString();
    const QString database = server.FreshDatabase();
    ASSERT_FALSE(database.isEmpty()) << server.Reason().toStdString();

    Odbc::CConnection connection;
    connection.Open(server.ConnectString(database));
    connection.Execute(QStringLiteral("CREATE TABLE t (name TEXT, n INTEGER)"));
    connection.Execute(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {QStringLiteral("王芳 O'Brien"), 7});
    Odbc::CStatement select(connection, QStringLiteral("SELECT name, n FROM t"));
    select.Execute();
    ASSERT_TRUE(select.Fetch());
    EXPECT_EQ(select.Text(QStringLiteral("name")), QStringLiteral("王芳 O'Brien"));
    EXPECT_EQ(select.Value(QStringLiteral("n")).toInt(), 7);

    // The completed connect string reaches the same database again.
    Odbc::CConnection again;
    again.Open(connection.ConnectString());
    Odbc::CStatement count(again, QStringLiteral("SELECT COUNT(*) AS c FROM t"));
    count.Execute();
    ASSERT_TRUE(count.Fetch());
    // Also shows that an insert outside a transaction is committed at once, since another
    // connection sees it.
    EXPECT_EQ(count.Value(QStringLiteral("c")).toInt(), 1);

    // No TCP listener: only the private socket.
    Odbc::CConnection tcp;
    EXPECT_ANY_THROW(tcp.Open(server.ConnectString(database).replace(server.SocketFolder(), QStringLiteral("localhost"))));
}

} // namespace
