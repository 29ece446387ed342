/*
 * Runs a throwaway PostgreSQL cluster for the life of one object. Construction calls Start, which
 * finds the binaries and the driver, makes a private folder, runs initdb to completion and then
 * leaves postgres running as a child process; if any step fails, Stop undoes what was done and the
 * reason stays readable. A positive m_pid means a child that still has to be reaped, and a
 * non-empty m_folder means files that still have to be deleted, so Stop can run after a partial
 * start or twice. FreshDatabase and ConnectString reach the server through the socket in that
 * folder.
 */
#include "support/PgServer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char *kSuperuser = "hemra";
constexpr const char *kPort = "5432";   // only names the socket file in our private folder
constexpr uid_t kSameUser = uid_t(-1);

// The newest PostgreSQL bin folder of the Debian layout.
std::string FindBinFolder()
{
    // Versions compare as numbers, so "16" beats "9.6" (read as 9), which a text comparison would
    // order the other way. A missing parent folder only sets ec: the loop is skipped and the
    // result stays empty.
    std::string best;
    int bestVersion = -1;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const std::string name = entry.path().filename().string();
        const int version = std::atoi(name.c_str());
        const fs::path bin = entry.path() / "bin";
        if (version > bestVersion && fs::exists(bin / "postgres") && fs::exists(bin / "initdb")) {
            bestVersion = version;
            best = bin.string();
        }
    }
    return best;
}

std::string Tail(const std::string &path, std::size_t lines = 12)
{
    std::ifstream in(path);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    std::string text;
    // The size is tested before subtracting because it is unsigned: 30 lines start at index 18,
    // while 5 lines start at 0 instead of wrapping round. A file that cannot be opened gives an
    // empty text.
    for (std::size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i)
        text += all[i] + '\n';
    return text;
}

// Starts argv as user uid (kSameUser: unchanged) with stdout and stderr appended to log.
// The child dies with the thread that started it (the test's main thread), so a crashed
// test leaves no server behind.
pid_t Spawn(const std::vector<std::string> &args, uid_t uid, gid_t gid, const std::string &log)
{
    // The pointers refer to the strings in args, and the array is built before the fork because
    // allocating memory in the child could deadlock on a lock held by another thread.
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    // Appending lets initdb and postgres share one log. The close-on-exec flag is not inherited by
    // the dup2 copies, so the new program keeps only its standard streams.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (out < 0)
        return -1;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only system calls between fork and exec: the test program has threads.
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        const int in = ::open("/dev/null", O_RDONLY);
        if (in >= 0)
            ::dup2(in, STDIN_FILENO);
        ::setpgid(0, 0);   // a Ctrl-C at the terminal is for the test program, not the server
        // Groups go first and the user last, since after setuid the process may no longer change
        // its groups. The death signal is requested after this block because a change of
        // credentials clears it.
        if (uid != kSameUser) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(126);
        }
        ::prctl(PR_SET_PDEATHSIG, SIGQUIT);
        // If the parent died before prctl took effect, no signal would ever come; a changed parent
        // id reveals that case.
        if (::getppid() != parent)
            ::_exit(125);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out);
    // A failed fork returns -1 here, the same value as a log that cannot be opened, so callers
    // test for one error value.
    return pid;
}

// Blocks until the program ends. The result is its exit code, 128 plus the signal number if it was
// killed (SIGKILL, 9, gives 137), or -1 if it was never started. Codes 125 to 127 can also come
// from Spawn's child when it fails before or at exec.
int Run(const std::vector<std::string> &args, uid_t uid, gid_t gid, const std::string &log)
{
    const pid_t pid = Spawn(args, uid, gid, log);
    if (pid < 0)
        return -1;
    int status = 0;
    // A signal delivered to the test program can interrupt the wait, which is then simply
    // repeated.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// postmaster.pid's eighth line reads "ready" once the server accepts connections.
bool Ready(const std::string &pidFile)
{
    std::ifstream in(pidFile);
    std::string line;
    for (int i = 0; i < 8 && std::getline(in, line); ++i) {
    }
    return line.rfind("ready", 0) == 0;
}

} // namespace

PgServer::PgServer()
{
    // After a failed start, Stop ends a server that is still starting and removes the folder. The
    // log's tail is already copied into m_reason, so it outlives the log.
    if (!Start())
        Stop();
}

PgServer::~PgServer()
{
    Stop();
    // Debian registers psqlODBC with CommLog=1, which no connect string turns off: the
    // driver's trace file of this process goes with the server.
    if (const passwd *user = ::getpwuid(::geteuid())) {
        // The name must match the driver's own pattern: program "tests", user "ci" and process 42
        // give psqlodbc_tests_ci42.log. A file that is not there is no error.
        const std::string name = std::string("psqlodbc_") + program_invocation_short_name + "_" + user->pw_name
                                 + std::to_string(::getpid()) + ".log";
        std::error_code ec;
        fs::remove(fs::path("/tmp") / name, ec);
    }
}

PgServer &PgServer::Shared()
{
    // A start that failed is not tried again: later calls get the same object with the same
    // reason.
    static PgServer server;
    return server;
}

bool PgServer::Fail(const std::string &why)
{
    // Returning false lets Start record the reason and leave in one statement.
    m_reason = QString::fromStdString(why);
    return false;
}

bool PgServer::Start()
{
    m_bin = FindBinFolder();
    if (m_bin.empty())
        return Fail("PostgreSQL is not installed (no /usr/lib/postgresql/<version>/bin/postgres; "
                    "scripts/install-deps installs it)");
    if (DriverPath().isEmpty())
        return Fail("the psqlODBC driver (odbc-postgresql) is not installed");

    m_uid = ::geteuid();
    m_gid = ::getegid();
    // Stays kSameUser unless the tests run as root, so that Spawn leaves the credentials of an
    // ordinary user alone.
    uid_t runUid = kSameUser;
    if (m_uid == 0) {
        // initdb and postgres refuse root: the server runs as an ordinary user.
        const passwd *user = ::getpwnam("postgres");
        if (!user)
            user = ::getpwnam("nobody");
        if (!user)
            return Fail("running as root and neither user \"postgres\" nor \"nobody\" exists");
        m_uid = runUid = user->pw_uid;
        m_gid = user->pw_gid;
    }

    // mkdtemp writes the final name into this array, so it must be writable. The folder is open to
    // its owner only, which is why root has to hand it over below before initdb can create
    // anything in it.
    char folder[] = "/tmp/hemra-pg-XXXXXX";
    if (!::mkdtemp(folder))
        return Fail("cannot create a temporary folder");
    m_folder = folder;
    if (runUid != kSameUser && ::chown(folder, m_uid, m_gid) != 0)
        return Fail("cannot hand the temporary folder to the server's user");

    const std::string data = m_folder + "/data";
    const std::string log = m_folder + "/server.log";
    const int initdb = Run({m_bin + "/initdb", "-D", data, "-U", kSuperuser, "-A", "trust", "-E", "UTF8",
                            "--no-locale", "--no-sync"},
                           runUid, m_gid, log);
    if (initdb != 0)
        return Fail("initdb failed (" + std::to_string(initdb) + "):\n" + Tail(log));

    // The empty listen_addresses turns TCP off and -k puts the socket into the private folder, so
    // servers of parallel test programs can share the port number. The durability settings are off
    // for speed: the cluster is deleted anyway.
    m_pid = Spawn({m_bin + "/postgres", "-D", data, "-k", m_folder, "-p", kPort, "-c", "listen_addresses=",
                   "-c", "fsync=off", "-c", "synchronous_commit=off", "-c", "full_page_writes=off",
                   "-c", "max_connections=40", "-c", "shared_buffers=16MB"},
                  runUid, m_gid, log);
    if (m_pid < 0)
        return Fail("cannot start postgres");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Ready(data + "/postmaster.pid")) {
        int status = 0;
        // A server that exits early is noticed at once instead of after the full minute. This call
        // has reaped it, so m_pid is reset; otherwise Stop could signal an unrelated process that
        // got the same number.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return Fail("postgres stopped at start:\n" + Tail(log));
        }
        // m_pid stays set here, so the constructor's call to Stop still ends the process.
        if (std::chrono::steady_clock::now() > deadline)
            return Fail("postgres did not become ready within a minute:\n" + Tail(log));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void PgServer::Stop()
{
    if (m_pid > 0) {
        // Fast shutdown: open connections are cut, nothing is kept.
        ::kill(m_pid, SIGINT);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Zero means the server is still running; its process id or an error ends the loop. After
        // 20 seconds it is killed, and the blocking wait then reaps it.
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_pid = -1;
    }
    // The folder goes only after the server has ended, so that nothing is written into it during
    // the removal.
    if (!m_folder.empty()) {
        std::error_code ec;
        fs::remove_all(m_folder, ec);
        m_folder.clear();
    }
}

QString PgServer::ConnectString(const QString &database) const
{
    // A server name that starts with "/" is taken as the folder of a Unix socket. The five values
    // are filled in by one arg call, so a "%" sequence inside one of them is not replaced by
    // another.
    return QStringLiteral("Driver=%1;Servername=%2;Port=%3;Database=%4;UID=%5")
        .arg(DriverPath(), SocketFolder(), QString::fromLatin1(kPort), database, QString::fromLatin1(kSuperuser));
}

QString PgServer::FreshDatabase()
{
    if (!IsRunning())
        return QString();
    // The counter rises before the attempt, so a name is not used again even when createdb fails:
    // test1, test2 and so on.
    const std::string name = "test" + std::to_string(++m_databases);
    const std::string log = m_folder + "/createdb.log";
    // createdb runs as the test's own user, even when that is root; the group argument is ignored
    // with kSameUser.
    const int result = Run({m_bin + "/createdb", "-h", m_folder, "-p", kPort, "-U", kSuperuser, name},
                           kSameUser, 0, log);
    if (result != 0) {
        m_reason = QString::fromStdString("createdb failed:\n" + Tail(log));
        return QString();
    }
    return QString::fromStdString(name);
}

QString PgServer::DriverPath()
{
    // The search runs once per process and its result is kept, even when it is empty.
    static const QString path = [] {
        // The driver manager's registration names the shared object, often without a folder.
        QProcess odbcinst;
        odbcinst.start(QStringLiteral("odbcinst"),
                       {QStringLiteral("-q"), QStringLiteral("-d"), QStringLiteral("-n"),
                        QStringLiteral("PostgreSQL Unicode")});
        QString named;
        // If odbcinst is missing or takes over ten seconds, the name stays empty and the package's
        // usual file name is used below.
        if (odbcinst.waitForFinished(10000)) {
            for (const QString &line : QString::fromLocal8Bit(odbcinst.readAllStandardOutput()).split(u'\n')) {
                if (line.startsWith(QStringLiteral("Driver="), Qt::CaseInsensitive))
                    named = line.mid(7).trimmed();
            }
        }
        if (named.isEmpty())
            named = QStringLiteral("psqlodbcw.so");
        // An absolute path from the registration is final: if that file is missing, the driver
        // counts as not installed and no other folder is searched.
        if (QFileInfo(named).isAbsolute())
            return QFileInfo::exists(named) ? named : QString();
        QStringList folders;
        for (const QString &triplet : QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("*-linux-gnu*")}, QDir::Dirs))
            folders << QStringLiteral("/usr/lib/") + triplet + QStringLiteral("/odbc");
        folders << QStringLiteral("/usr/lib/odbc") << QStringLiteral("/usr/lib64");
        // The first match wins, with the multiarch folders, such as
        // /usr/lib/x86_64-linux-gnu/odbc, ahead of the general ones.
        for (const QString &folder : folders) {
            const QString candidate = QDir(folder).filePath(named);
            if (QFileInfo::exists(candidate))
                return candidate;
        }
        return QString();
    }();
    return path;
}
