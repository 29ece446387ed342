#pragma once

#include <QString>

#include <string>
#include <sys/types.h>

// A real PostgreSQL server for tests that reach a server database over ODBC: a fresh
// cluster in a temporary folder, listening on a Unix socket in that folder only (no TCP),
// stopped and removed by the destructor. Run as root (CI), the server runs as the
// unprivileged "postgres" user (or "nobody"), since PostgreSQL refuses root.
//
//   PgServer &pg = PgServer::Shared();
//   if (!pg.IsRunning()) GTEST_SKIP() << pg.Reason().toStdString();
//   connection.Open(pg.ConnectString(pg.FreshDatabase()));
class PgServer
{
public:
    PgServer();    // starts the server; IsRunning() tells whether that worked
    ~PgServer();
    PgServer(const PgServer &) = delete;
    PgServer &operator=(const PgServer &) = delete;

    // One server for the whole test program, started on first use and stopped at exit.
    static PgServer &Shared();

    bool IsRunning() const { return m_pid > 0; }
    // Why the server is not running (missing package, failed start with its log's tail).
    QString Reason() const { return m_reason; }

    // A DSN-less connect string for psqlODBC's Unicode driver, as the superuser "hemra"
    // without a password (trust over the private socket).
    QString ConnectString(const QString &database = QStringLiteral("postgres")) const;
    // Creates a new empty database with a unique name and returns its name (empty on failure,
    // Reason() then says why), so that each test has its own tables.
    QString FreshDatabase();

    QString SocketFolder() const { return QString::fromStdString(m_folder); }
    // The psqlODBC Unicode driver's shared object, found through odbcinst or the package's
    // usual places; empty when it is not installed.
    static QString DriverPath();

private:
    bool Start();
    void Stop();
    bool Fail(const std::string &why);

    std::string m_folder;    // temporary folder: data/, the socket, server.log
    std::string m_bin;       // PostgreSQL's bin folder
    uid_t m_uid = 0;         // the user the server runs as
    gid_t m_gid = 0;
    pid_t m_pid = -1;
    int m_databases = 0;
    QString m_reason;
};
