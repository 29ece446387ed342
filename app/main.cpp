// The workstation program: everything lives in the workstation library.
#include "app/AppLocale.h"
#include "app/CHemraApp.h"
#include "platformgui/CGuiPrompter.h"
#include "platformgui/CGuiSound.h"

#include <QApplication>
#include <QSocketNotifier>
#include <clocale>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalFds[2] = {-1, -1};
volatile std::sig_atomic_t g_quitRequested = 0;

void onSignal(int)
{
    g_quitRequested = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalFds[0], &byte, 1);
}

// SIGTERM and SIGINT end the run the orderly way: every window and dialog is closed and
// the shut-down runs as after closing the main window.
void installQuitSignals(QObject *parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalFds) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(g_signalFds[1], &byte, 1);
        QApplication::closeAllWindows();
        QApplication::exit(0);
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication qapp(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    installQuitSignals(&qapp);
    SetApplicationTitle();
    InstallOperatorLocale();
    InstallQtTranslation();
    InstallGuiPrompter();
    InstallGuiSound();

    int result = 0;
    {
        CHemraApp app;
        QStringList arguments = QApplication::arguments();
        arguments.removeFirst();
        // The messages of a failed start have been shown; the status says it failed.
        if (!app.InitInstance(arguments))
            return 1;
        if (!g_quitRequested)
            result = QApplication::exec();
        app.ExitInstance();
    }
    return result;
}
