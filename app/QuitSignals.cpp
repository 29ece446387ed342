#include "app/QuitSignals.h"

#include "platform/CPrompter.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcQuit, "hemra.app.quit")

// [0] written by the handler, [1] read on the UI thread; the same for the watchdog.
int g_notify[2] = {-1, -1};
int g_watchdog[2] = {-1, -1};
volatile std::sig_atomic_t g_received = 0;

void onSignal(int)
{
    const int saved = errno;
    g_received = 1;
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_notify[0], &byte, 1);
    n = ::write(g_watchdog[0], &byte, 1);
    errno = saved;
}

// Runs apart from the UI thread, so that a UI thread stuck anywhere cannot keep the
// process alive past the limit.
void watchdog()
{
    char byte;
    while (::read(g_watchdog[1], &byte, 1) < 0 && errno == EINTR) {
    }
    pollfd never {-1, 0, 0};
    ::poll(&never, 0, QuitSignals::QuitLimitMs);
    static const char text[] = "hemra: the shut-down did not end in time; the process ends now\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text, sizeof text - 1);
    std::_Exit(EXIT_FAILURE);
}

// Asks every window to close, the modal ones first. Unlike QApplication::closeAllWindows
// a window that refuses (a dialog in the middle of a measurement) keeps none of the others,
// the main window among them, from closing: the main window's shut-down is what ends that
// measurement.
void CloseEveryWindow()
{
    QSet<const QWidget *> asked;
    while (QWidget *modal = QApplication::activeModalWidget()) {
        if (asked.contains(modal) || !modal->isVisible())
            break;
        asked.insert(modal);
        if (!modal->close())
            break;
    }
    QList<QPointer<QWidget>> windows;
    for (QWidget *window : QApplication::topLevelWidgets())
        windows << window;
    for (const QPointer<QWidget> &window : windows) {
        if (window && !asked.contains(window) && window->isVisible() && window->windowType() != Qt::Desktop)
            window->close();
    }
}

} // namespace

namespace QuitSignals {

bool Received() { return g_received != 0; }

void Install(QObject *parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_notify) != 0
        || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_watchdog) != 0) {
        qCWarning(lcQuit) << "no termination signal handling:" << std::strerror(errno);
        return;
    }
    std::thread(watchdog).detach();
    auto *notifier = new QSocketNotifier(g_notify[1], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [notifier] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(g_notify[1], &byte, 1);
        notifier->setEnabled(false);
        qCInfo(lcQuit) << "ending on a termination signal";
        // First, so that closing the frame asks nothing and no box opens from here on.
        CPrompter::setQuitting();
        CloseEveryWindow();
        // Ends every running event loop, the modal ones included; loops started after
        // this return at once until the main loop has returned.
        QApplication::exit(0);
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &sa, nullptr);
}

} // namespace QuitSignals
