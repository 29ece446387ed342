#include "app/BuiltInPassword.h"
#include "model/AppSettings.h"
#include "model/CUser.h"
#include "model/CUserFile.h"
#include "platform/CIniFile.h"
#include "support/Pty.h"
#include "support/TestEnv.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <signal.h>
#include <unistd.h>

extern char **environ;

namespace {

QString iniPath() { return TestEnv::programFolder() + AppSettings::kIniFile; }

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// hemra-passwd on a terminal that echoes, as an operator's would: the answers are typed
// after each prompt; returns the exit status and everything the terminal showed.
int runPasswd(const char *user, const QList<QByteArray> &answers, QByteArray *shown)
{
    Pty pty;
    termios tio {};
    tcgetattr(pty.masterFd(), &tio);
    tio.c_lflag |= ECHO | ICANON;
    tcsetattr(pty.masterFd(), TCSANOW, &tio);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray slave = pty.slavePath().toLocal8Bit();
    posix_spawn_file_actions_addopen(&actions, 0, slave.constData(), O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, 0, 1);
    posix_spawn_file_actions_adddup2(&actions, 0, 2);
    const QByteArray program = QByteArrayLiteral(HEMRA_BINARY_DIR "/bin/hemra-passwd");
    char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>(user), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    pty.releaseSlave();

    // Reads what the terminal shows until the text appears or the program ends.
    const auto showUntil = [&](const QByteArray &text) {
        while (!shown->contains(text)) {
            pollfd p {pty.masterFd(), POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0)
                return;
            char chunk[256];
            const ssize_t n = ::read(pty.masterFd(), chunk, sizeof chunk);
            if (n <= 0)
                return;
            shown->append(chunk, int(n));
        }
    };
    // It asks in Chinese, whatever the locale (the tests run under C).
    const QByteArray prompts[] = {"新密码: ", "再次输入新密码: "};
    for (int i = 0; i < 2; ++i) {
        showUntil(prompts[i]);
        const QByteArray answer = answers.value(i) + '\n';
        [[maybe_unused]] const ssize_t n = ::write(pty.masterFd(), answer.constData(), size_t(answer.size()));
    }
    showUntil("\x04");   // everything up to the end
    // A program still waiting for input would hang the suite: give it a bounded time.
    int status = 0;
    for (int i = 0; i < 300 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        ::usleep(100 * 1000);
    if (waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// The program asks twice without echo and writes the argon2id hash that the login
// checks; two different answers change nothing.
TEST(BuiltInPassword, ProgramAsksTwiceWithoutEchoAndWritesTheHash)
{
    QByteArray shown;
    EXPECT_EQ(runPasswd("debugger", {"Kalm-7x", "Kalm-7y"}, &shown), 1);
    EXPECT_TRUE(shown.contains("新密码和确认密码不一样!")) << shown.constData();
    EXPECT_FALSE(QFile::exists(iniPath()));

    shown.clear();
    ASSERT_EQ(runPasswd("system", {"Kalm-7x", "Kalm-7x"}, &shown), 0) << shown.constData();
    EXPECT_FALSE(shown.contains("Kalm")) << shown.constData();
    const QString hash = CUserFile(TestEnv::programFolder()).SystemPasswordHash();
    EXPECT_TRUE(hash.startsWith("$argon2id$")) << hash.toStdString();
    CUser system;
    system.strPasswordHash = hash;
    EXPECT_TRUE(system.CheckPassword("Kalm-7x"));
    EXPECT_FALSE(system.CheckPassword("Kalm-7y"));
}

// The file keeps its other lines; unknown users and empty passwords are refused.
TEST(BuiltInPassword, OtherLinesStayAndBadRequestsChangeNothing)
{
    const CIniFile ini(iniPath());
    ASSERT_TRUE(ini.writeString(AppSettings::kIniSection, AppSettings::kIniModel, "4"));
    QString error;
    ASSERT_TRUE(SetBuiltInPassword(TestEnv::programFolder(), "debugger", "Quill-3", &error)) << error.toStdString();
    EXPECT_EQ(ini.readString(AppSettings::kIniSection, AppSettings::kIniModel), "4");
    CUser debugger;
    debugger.strPasswordHash = CUserFile(TestEnv::programFolder()).DebuggerPasswordHash();
    EXPECT_TRUE(debugger.CheckPassword("Quill-3"));

    const QByteArray before = readAll(iniPath());
    for (const auto &[user, password] : {std::pair{"admin", "x"}, std::pair{"system", ""}}) {
        error.clear();
        EXPECT_FALSE(SetBuiltInPassword(TestEnv::programFolder(), user, password, &error)) << user;
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(readAll(iniPath()), before);
}
