// hemra-passwd system|debugger: sets a built-in operator's password in the program
// folder's "Setting.INI" as an argon2id hash. The password is asked twice, in Chinese as
// the workstation asks; on a terminal it is not echoed.
#include "app/BuiltInPassword.h"
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// One line from standard input, echo switched off while it is typed on a terminal.
bool askHidden(const char *prompt, std::string &line)
{
    // Echo goes off before the prompt shows: switching it off flushes what was typed, so
    // an answer typed right after the prompt must not be there yet.
    termios saved {};
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    const bool read = bool(std::getline(std::cin, line));
    if (terminal)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return read;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2 || (args[1] != QLatin1String("system") && args[1] != QLatin1String("debugger"))) {
        std::fputs("用法: hemra-passwd system|debugger\n", stderr);
        return 2;
    }
    std::string first;
    std::string second;
    if (!askHidden("新密码: ", first) || !askHidden("再次输入新密码: ", second)) {
        std::fputs("没有输入密码, 没有更改.\n", stderr);
        return 1;
    }
    if (first != second) {
        std::fputs("新密码和确认密码不一样! 没有更改.\n", stderr);
        return 1;
    }
    QString error;
    const QString folder = ProgramFolder();
    if (!SetBuiltInPassword(folder, args[1], QString::fromStdString(first), &error)) {
        std::fprintf(stderr, "%s, 没有更改.\n", error.toUtf8().constData());
        return 1;
    }
    std::fprintf(stderr, "%s 的密码已写入 %sSetting.INI\n", qPrintable(args[1]), folder.toUtf8().constData());
    return 0;
}
