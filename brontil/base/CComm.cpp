/*
 * Drives a serial line through termios and poll behind Win32-style settings, timeouts and events.
 * Each transfer borrows the descriptor through an IoScope, which counts it; closing refuses new
 * scopes, wakes the waiting ones through m_wakeFd and closes the descriptor when the count is
 * zero. m_controlMutex orders opening, closing and the monitor's start and stop, and is taken
 * before m_ioMutex, which guards descriptor, timeouts and count. The monitor thread watches the
 * input queue and reports its growth, using m_bytesRead to tell old bytes from new.
 */
#include "brontil/base/CComm.h"

#include "brontil/base/SerialPortSettings.h"
#include "platform/CArchive.h"
#include "platform/CClassRegistry.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSerial, "hemra.brontil.serial", QtInfoMsg)

namespace {

// While bytes wait unread, the arrival of more cannot be polled for; the monitor and
// WaitEvent look again after this step.
constexpr int QueueRecheckMs = 5;

struct Speed
{
    quint32 baud;
    speed_t code;
};

// SetCommState searches this table by rate and GetCommState by code; a rate that is not listed is
// refused.
constexpr Speed Speeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},
    {150, B150},       {200, B200},       {300, B300},       {600, B600},
    {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// The port whose monitor runs on this thread, if any.
thread_local const CComm *t_monitorOf = nullptr;

std::mutex g_mapMutex;
QMap<quint16, CComm *> g_commMap;   // guarded by g_mapMutex

using SteadyClock = std::chrono::steady_clock;

qint64 msLeft(SteadyClock::time_point deadline)
{
    using namespace std::chrono;
    // Rounded up, so that a remaining 0.3 ms still counts as 1; callers take 0 as time run out.
    return ceil<milliseconds>(deadline - SteadyClock::now()).count();
}

// Waits up to waitMs (-1: no limit) for the line to be ready for events. false when the
// port is closing (wakeFd) or the line failed or hung up; true when ready or the time ran
// out, so the caller tries its transfer again and checks its own limits.
bool awaitLine(int fd, short events, int wakeFd, qint64 waitMs)
{
    pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    if (::poll(fds, 2, int(std::min<qint64>(waitMs, INT_MAX))) < 0 && errno != EINTR)
        return false;
    // Looked at before the line, so closing wins even when data is ready.
    if (fds[1].revents)
        return false;
    // An error flag counts only when the wanted event is missing: after a hang-up, bytes that are
    // still readable are fetched first.
    return !((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) && !(fds[0].revents & events));
}

void drainEventFd(int fd)
{
    // One read sets the counter back to 0; the descriptor is non-blocking, so an empty one returns
    // at once.
    eventfd_t value;
    eventfd_read(fd, &value);
}

// The number after the first "COM" of the upper-cased name, 0 when none.
quint16 portNumberOf(const QString &name)
{
    const QString upper = name.toUpper();
    const int at = upper.indexOf(QLatin1String("COM"));
    if (at < 0)
        return 0;
    quint32 number = 0;
    // Stopping above 0xFFFF keeps the sum from overflowing: COM65536 leaves the loop at 65536 and
    // yields 0.
    for (int i = at + 3; i < upper.size() && upper[i].isDigit() && number <= 0xFFFF; ++i)
        number = number * 10 + quint32(upper[i].digitValue());
    return number > 0xFFFF ? 0 : quint16(number);
}

// Raw mode as a serial line needs it: bytes pass untouched in both directions.
void makeRaw(termios &tio)
{
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF
                     | IXANY | IUCLC | IMAXBEL);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag |= CLOCAL | CREAD;
    // With a minimum of 1, an empty line makes the non-blocking read fail with EAGAIN. A minimum
    // of 0 could return 0 bytes, which readEnded takes for the end of the line.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
}

// The library's classes are known to archive readers as soon as it is loaded.
const bool g_registered = [] {
    CClassRegistry::global().add(RUNTIME_CLASS(CComm));
    return true;
}();

} // namespace

IMPLEMENT_SERIAL(CComm, CObject, 1)

// Holds the descriptor for one call; Close waits until no scope is left.
class CComm::IoScope
{
public:
    // fd stays -1 when the port is closed or closing, so callers must test the scope before they
    // use it.
    explicit IoScope(CComm &comm) : m_comm(comm)
    {
        std::lock_guard lock(comm.m_ioMutex);
        if (comm.m_fd < 0 || comm.m_closing)
            return;
        fd = comm.m_fd;
        // A copy taken under the lock: SetCommTimeouts during a transfer affects the next call,
        // not this one.
        timeouts = comm.m_timeouts;
        ++comm.m_activeIo;
    }
    ~IoScope()
    {
        // A scope that got no descriptor was never counted, so it must not count down.
        if (fd < 0)
            return;
        std::lock_guard lock(m_comm.m_ioMutex);
        if (--m_comm.m_activeIo == 0)
            m_comm.m_ioIdle.notify_all();
    }
    explicit operator bool() const { return fd >= 0; }

    int fd = -1;
    COMMTIMEOUTS timeouts;

private:
    CComm &m_comm;
};

CComm::CComm(Callback callback) : m_callback(std::move(callback))
{
    // Two separate signals: m_wakeFd ends waits because the port closes, m_stopFd ends those of
    // the monitor only.
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

CComm::~CComm()
{
    // The event descriptors go last, because transfers and the monitor poll them until they have
    // ended.
    Close();
    StopMonitor();   // a monitor that closed the port from its callback
    ::close(m_wakeFd);
    ::close(m_stopFd);
}

// Takes effect at the next StartMonitor; a running monitor keeps the copy it started with.
void CComm::SetOwner(Callback callback) { m_callback = std::move(callback); }

// An absolute path is used as it stands, a COM name is looked up in the settings in either case of
// letters, and any other name is taken as an entry of /dev.
QString CComm::DevicePathOf(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')))
        return name;
    static const QRegularExpression comName(QStringLiteral("^COM([0-9]+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = comName.match(name);
    if (match.hasMatch())
        return SerialPortSettings::devicePath(match.captured(1).toUInt());
    return QStringLiteral("/dev/") + name;
}

bool CComm::Open(const char *name)
{
    MonitorHandoff monitor;   // ended as it goes, after the lock is released
    std::lock_guard control(m_controlMutex);
    // The old monitor and device go first, so the port ends up closed when the new open fails.
    monitor = takeMonitor();
    closeDevice();
    const QString portName = QString::fromUtf8(name);
    const QString path = DevicePathOf(portName);
    // O_NONBLOCK keeps open from waiting for a carrier and leaves all later waiting to poll;
    // O_NOCTTY keeps the line from becoming the process's controlling terminal.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        qCWarning(lcSerial, "cannot open %s: %s", qPrintable(path), std::strerror(errno));
        return false;
    }
    termios tio {};
    if (tcgetattr(fd, &tio) != 0) {
        qCWarning(lcSerial, "%s is no serial device", qPrintable(path));
        ::close(fd);
        return false;
    }
    // Nobody else opens the line while we hold it.
    ioctl(fd, TIOCEXCL);
    makeRaw(tio);
    tcsetattr(fd, TCSANOW, &tio);

    const quint16 port = portNumberOf(portName);
    m_lineLost = false;
    {
        // IoScope lends the descriptor as soon as m_fd is set, so this comes after the line is
        // fully set up.
        std::lock_guard lock(m_ioMutex);
        m_fd = fd;
        m_timeouts = COMMTIMEOUTS {2, 2, 100, 2, 100};
        m_devicePath = path;
        m_port = port;
    }
    if (port) {
        std::lock_guard lock(g_mapMutex);
        g_commMap.insert(port, this);
    }
    return true;
}

bool CComm::Open(int port) { return Open(QStringLiteral("COM%1").arg(unsigned(port)).toUtf8().constData()); }

// Succeeds on a closed port too. Unless the monitor's own callback calls it, it returns after the
// running transfers have ended and the monitor has stopped or been given up.
bool CComm::Close()
{
    MonitorHandoff monitor;
    {
        std::lock_guard control(m_controlMutex);
        monitor = takeMonitor();
        closeDevice();
    }
    // The monitor ends as the handoff goes, outside the lock.
    return true;
}

// What the monitor thread shares with the port. The loop holds useMutex whenever it uses
// the port, that is always but while the callback runs; a port that gives up waiting sets
// abandoned under it, and the loop, back from the callback, then leaves at once.
struct CComm::MonitorState
{
    explicit MonitorState(Callback cb) : callback(std::move(cb)) {}
    const Callback callback;   // a copy: the port's own may go while it runs
    std::mutex useMutex;
    bool abandoned = false;    // guarded by useMutex
    std::mutex doneMutex;
    // Finish waits on this because joining a thread has no time limit.
    std::condition_variable ended;
    bool finished = false;     // guarded by doneMutex
};

CComm::MonitorHandoff::MonitorHandoff(std::jthread thread, std::shared_ptr<MonitorState> state)
    : m_thread(std::move(thread)), m_state(std::move(state))
{
}

CComm::MonitorHandoff::~MonitorHandoff() { Finish(); }

// Waits at most MonitorStopMs for the loop to end and then joins it. Otherwise it marks the
// monitor as abandoned, detaches it and returns false. With no thread to wait for it returns true,
// so the destructor may call it again.
bool CComm::MonitorHandoff::Finish()
{
    if (!m_thread.joinable())
        return true;
    bool finished = true;
    if (m_state) {
        std::unique_lock lock(m_state->doneMutex);
        finished = m_state->ended.wait_for(lock, std::chrono::milliseconds(MonitorStopMs),
                                           [this] { return m_state->finished; });
    }
    if (finished) {
        m_thread.join();
        return true;
    }
    {
        // The loop lets go of useMutex around its callback, so getting it here means that the loop
        // is in the callback or over, and not in the middle of using the port.
        std::lock_guard use(m_state->useMutex);
        m_state->abandoned = true;
    }
    qCWarning(lcSerial, "the monitor's callback did not return within %d ms; the port no longer waits for it",
              MonitorStopMs);
    // The thread holds its own share of the state, so the mutexes outlive this handoff.
    m_thread.detach();
    return false;
}

// Call with m_controlMutex held. The wait is left to the returned handoff, to be done after
// unlocking, since a callback that calls Close or IsMonitoring needs that mutex before it can
// return.
CComm::MonitorHandoff CComm::takeMonitor()
{
    // The monitor itself (its callback closing the port) cannot wait for itself: it ends
    // on its own once the port is closed, and a later stop ends it.
    if (!m_monitor.joinable() || t_monitorOf == this)
        return {};
    // Both signals are needed: the loop tests the stop request, but only m_stopFd wakes it from
    // poll.
    m_monitor.request_stop();
    eventfd_write(m_stopFd, 1);
    return MonitorHandoff(std::move(m_monitor), std::move(m_monitorState));
}

void CComm::closeDevice()
{
    std::unique_lock lock(m_ioMutex);
    if (m_fd < 0)
        return;
    // New scopes are refused from here on, while m_fd stays valid for those still running. Closing
    // it at once could let the system give its number to another file in the middle of a transfer.
    m_closing = true;
    eventfd_write(m_wakeFd, 1);
    m_ioIdle.wait(lock, [this] { return m_activeIo == 0; });
    ::close(m_fd);
    m_fd = -1;
    // A signal left standing would end every wait of the next session at once.
    drainEventFd(m_wakeFd);
    m_closing = false;
    const quint16 port = m_port;
    m_port = 0;
    m_devicePath.clear();
    // Released first, so that m_ioMutex and g_mapMutex are not held together.
    lock.unlock();

    if (port) {
        std::lock_guard mapLock(g_mapMutex);
        // Another object may have opened the same port number since; its entry must stay.
        if (g_commMap.value(port) == this)
            g_commMap.remove(port);
    }
}

quint16 CComm::GetPort() const
{
    std::lock_guard lock(m_ioMutex);
    return m_port;
}

QString CComm::GetDevicePath() const
{
    std::lock_guard lock(m_ioMutex);
    return m_devicePath;
}

quint32 CComm::GetEventMask() const
{
    std::lock_guard lock(m_ioMutex);
    return m_eventMask;
}

// Stays true after a monitor has ended by itself, until a stop, close or open collects the thread.
bool CComm::IsMonitoring() const
{
    std::lock_guard control(m_controlMutex);
    return m_monitor.joinable();
}

// Tells whether a descriptor is held, which is still so after the device has gone and while
// closing waits for transfers.
bool CComm::IsOpen() const
{
    std::lock_guard lock(m_ioMutex);
    return m_fd >= 0;
}

void CComm::noteError(int error)
{
    // Only the codes of a vanished device are logged, and m_lineLost limits that to one warning
    // until the next Open.
    if (error == EIO || error == ENXIO || error == ENODEV) {
        if (!m_lineLost.exchange(true))
            qCWarning(lcSerial, "the device is gone: %s", std::strerror(error));
    }
}

// Judges a read that brought no bytes: true ends the transfer, false means wait and try again.
// Call it straight after the read, as it looks at errno.
bool CComm::readEnded(int fd, ssize_t n)
{
    if (n == 0) {
        noteHangUp(fd);
        return true;
    }
    if (errno != EAGAIN && errno != EINTR) {
        noteError(errno);
        return true;
    }
    return false;
}

void CComm::noteHangUp(int fd)
{
    // poll reports hang-up and error flags even when no event is asked for, and a timeout of 0
    // makes this a mere look. Callers also come here when a wait ended because the port is
    // closing; a healthy line then logs nothing.
    pollfd line {fd, 0, 0};
    if (::poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        if (!m_lineLost.exchange(true))
            qCWarning(lcSerial, "the line hung up");
    }
}

// Succeeds only when the whole count has arrived; after a timeout or failure done still tells how
// many bytes did. A count of 0 succeeds even on a closed port and leaves done untouched.
bool CComm::Read(void *buffer, quint32 count, quint32 *done)
{
    if (count == 0)
        return true;
    quint32 local = 0;
    quint32 &moved = done ? *done : local;
    moved = 0;
    IoScope io(*this);
    if (!io)
        return false;
    const COMMTIMEOUTS &t = io.timeouts;
    auto *bytes = static_cast<char *>(buffer);

    // An interval of "infinite" with no totals: take what is there and return.
    const bool immediate = t.ReadIntervalTimeout == UINT_MAX && t.ReadTotalTimeoutMultiplier == 0
        && t.ReadTotalTimeoutConstant == 0;
    // With a multiplier of 2 and a constant of 100, ten bytes get 2 * 10 + 100 = 120 ms. A total
    // of 0 means no overall limit.
    const quint64 totalMs = quint64(t.ReadTotalTimeoutMultiplier) * count + t.ReadTotalTimeoutConstant;
    const auto start = SteadyClock::now();
    const auto deadline = start + std::chrono::milliseconds(totalMs);
    auto lastByte = start;

    while (moved < count) {
        const ssize_t n = ::read(io.fd, bytes + moved, count - moved);
        if (n > 0) {
            moved += quint32(n);
            // The monitor compares this counter before and after its callback to learn how much
            // was taken.
            m_bytesRead += quint64(n);
            lastByte = SteadyClock::now();
            continue;
        }
        if (readEnded(io.fd, n))
            return false;
        if (immediate)
            return false;
        // -1: no limit applies.
        qint64 wait = -1;
        if (totalMs > 0)
            wait = std::max<qint64>(msLeft(deadline), 0);
        // The gap between bytes is limited only once a first byte has come, and the shorter limit
        // wins: with 80 ms left in total and a 2 ms interval the wait is 2 ms.
        if (moved > 0 && t.ReadIntervalTimeout > 0 && t.ReadIntervalTimeout != UINT_MAX) {
            const qint64 interval =
                std::max<qint64>(msLeft(lastByte + std::chrono::milliseconds(t.ReadIntervalTimeout)), 0);
            wait = wait < 0 ? interval : std::min(wait, interval);
        }
        // Tested after the read above, so bytes that came at the last moment are still taken.
        if (wait == 0)
            return false;
        if (!awaitLine(io.fd, POLLIN, m_wakeFd, wait)) {
            noteHangUp(io.fd);
            return false;
        }
    }
    return true;
}

// Returns with whatever the first successful read brings and waits only while there is nothing.
// Unlike in Read, done must not be null and the interval timeout plays no part.
bool CComm::ReadSome(void *buffer, quint32 count, quint32 *done)
{
    *done = 0;
    if (count == 0)
        return true;
    IoScope io(*this);
    if (!io)
        return false;
    const COMMTIMEOUTS &t = io.timeouts;
    // The limit is that of a single byte, however large count is: multiplier 2 and constant 100
    // give 102 ms.
    const quint64 totalMs = quint64(t.ReadTotalTimeoutMultiplier) + t.ReadTotalTimeoutConstant;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(totalMs);
    for (;;) {
        const ssize_t n = ::read(io.fd, buffer, count);
        if (n > 0) {
            *done = quint32(n);
            m_bytesRead += quint64(n);
            return true;
        }
        if (readEnded(io.fd, n))
            return false;
        const qint64 wait = totalMs > 0 ? std::max<qint64>(msLeft(deadline), 0) : -1;   // -1: no limit
        if (wait == 0)
            return false;
        if (!awaitLine(io.fd, POLLIN, m_wakeFd, wait)) {
            noteHangUp(io.fd);
            return false;
        }
    }
}

// Success means the driver has accepted all bytes, not that they have left the line. Unlike in
// Read, a count of 0 fails.
bool CComm::Write(const void *buffer, quint32 count, quint32 *done)
{
    if (count == 0)
        return false;
    quint32 local = 0;
    quint32 &moved = done ? *done : local;
    moved = 0;
    IoScope io(*this);
    if (!io)
        return false;
    const COMMTIMEOUTS &t = io.timeouts;
    const auto *bytes = static_cast<const char *>(buffer);
    const quint64 totalMs = quint64(t.WriteTotalTimeoutMultiplier) * count + t.WriteTotalTimeoutConstant;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(totalMs);

    while (moved < count) {
        const ssize_t n = ::write(io.fd, bytes + moved, count - moved);
        if (n > 0) {
            moved += quint32(n);
            continue;
        }
        // A full output queue gives EAGAIN, which is no failure: the code below waits for room and
        // tries again.
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            noteError(errno);
            return false;
        }
        const qint64 wait = totalMs > 0 ? std::max<qint64>(msLeft(deadline), 0) : -1;   // -1: no limit
        if (wait == 0)
            return false;
        if (!awaitLine(io.fd, POLLOUT, m_wakeFd, wait)) {
            noteHangUp(io.fd);
            return false;
        }
    }
    return true;
}

// Waits until the input queue holds more than baseline bytes. timeoutMs < 0: no limit.
bool CComm::waitForBytes(int baseline, int timeoutMs, int stopFd)
{
    IoScope io(*this);
    if (!io)
        return false;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        int queued = 0;
        if (ioctl(io.fd, FIONREAD, &queued) != 0)
            return false;
        if (queued > baseline)
            return true;
        // If the baseline is 5 and a reader takes the queue down to 2, a third byte is already
        // new; keeping 5 would hide it.
        if (queued < baseline)
            baseline = queued;   // someone read meanwhile
        qint64 wait = timeoutMs < 0 ? -1 : msLeft(deadline);
        if (timeoutMs >= 0 && wait <= 0)
            return false;
        // With bytes already queued POLLIN stays set: look again after a short step.
        const bool stepping = queued > 0;
        if (stepping)
            wait = wait < 0 ? QueueRecheckMs : std::min<qint64>(wait, QueueRecheckMs);
        // While stepping, the line is polled for no event, which still reports a hang-up. stopFd
        // may be m_wakeFd itself when only closing should end the wait.
        pollfd fds[3] = {{m_wakeFd, POLLIN, 0}, {stopFd, POLLIN, 0}, {io.fd, short(stepping ? 0 : POLLIN), 0}};
        if (::poll(fds, 3, int(std::min<qint64>(wait, INT_MAX))) < 0 && errno != EINTR)
            return false;
        if (fds[0].revents || fds[1].revents)
            return false;
        if (fds[2].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            noteHangUp(io.fd);
            return false;
        }
    }
}

bool CComm::WaitEvent(quint32 ms, quint32 mask)
{
    // Capped, because a larger value would turn negative as an int, which waitForBytes takes as no
    // limit.
    const int limit = int(std::min<quint32>(ms, INT_MAX));
    if (!(mask & EV_RXCHAR)) {
        // No other event is produced on this platform: the wait simply runs out.
        IoScope io(*this);
        if (!io)
            return false;
        pollfd wake {m_wakeFd, POLLIN, 0};
        ::poll(&wake, 1, limit);
        return false;
    }
    // Bytes already queued do not satisfy the wait; only growth beyond the present count does.
    return waitForBytes(int(GetBytesInQueue()), limit, m_wakeFd);
}

bool CComm::StartMonitor(quint32 mask)
{
    std::lock_guard control(m_controlMutex);
    // A monitor that ended by itself still counts as present here until it is collected.
    if (!IsOpen() || m_monitor.joinable())
        return false;
    {
        std::lock_guard lock(m_ioMutex);
        m_eventMask = mask;
    }
    // A stop signal left from an earlier monitor would end the new one's waits at once.
    drainEventFd(m_stopFd);
    auto state = std::make_shared<MonitorState>(m_callback);
    m_monitorState = state;
    m_monitor = std::jthread([this, mask, state](std::stop_token stop) {
        // Lets takeMonitor and StopMonitor recognise calls made from the callback on this thread.
        t_monitorOf = this;
        monitorLoop(stop, mask, *state);
        {
            // Set under the mutex, so that Finish cannot miss the notification between its test
            // and its wait.
            std::lock_guard lock(state->doneMutex);
            state->finished = true;
        }
        state->ended.notify_all();
    });
    return true;
}

// True also when no monitor was running or its callback had to be given up; false only on the
// monitor's own thread.
bool CComm::StopMonitor()
{
    MonitorHandoff monitor;
    {
        std::lock_guard control(m_controlMutex);
        if (t_monitorOf == this)
            return false;   // the monitor cannot wait for itself
        monitor = takeMonitor();
    }
    if (monitor.Finish())
        drainEventFd(m_stopFd);
    return true;
}

void CComm::monitorLoop(std::stop_token stop, quint32 mask, MonitorState &state)
{
    std::unique_lock use(state.useMutex);
    // The number of queued bytes that the callback was told of and left unread; only a longer
    // queue raises an event.
    int reported = 0;
    while (!stop.stop_requested()) {
        if (!(mask & EV_RXCHAR)) {
            // Without EV_RXCHAR there is nothing to report, so the thread sleeps until it is
            // stopped.
            pollfd fd {m_stopFd, POLLIN, 0};
            ::poll(&fd, 1, -1);
            continue;
        }
        const int before = int(GetBytesInQueue());
        // Bytes were read elsewhere; without lowering the mark, arrivals up to the old level would
        // go unnoticed.
        if (before < reported)
            reported = before;
        if (before <= reported && !waitForBytes(reported, -1, m_stopFd)) {
            if (stop.stop_requested() || !IsOpen())
                break;
            continue;
        }
        const quint32 queued = GetBytesInQueue();
        // Noted before the callback so that its reads can be subtracted: with 10 queued and 4
        // read, reported becomes 6. If 3 bytes came meanwhile the queue holds 9, and the next
        // event follows at once.
        const quint64 readBefore = m_bytesRead;
        use.unlock();
        if (state.callback)
            state.callback(this, EV_RXCHAR, queued);
        else
            OnEvent(EV_RXCHAR, queued);
        use.lock();
        if (state.abandoned)
            return;   // the port may be gone: nothing of it is touched any more
        // Only the bytes reported and not read since are old: a byte that arrived while
        // the callback ran (a reply to its echo) is new and must raise the next event.
        reported = std::max(0, int(queued) - int(m_bytesRead - readBefore));
    }
}

// The monitor comes here when no callback was set; the event is dropped.
void CComm::OnEvent(quint32, quint32) {}

// Starts from the line's present state, or from fixed defaults when that cannot be had, then lays
// the given values over it and turns flow control by CTS, DSR and XON/XOFF off. It fills the
// structure only; SetCommState applies it.
void CComm::InitDCB(DCB *dcb, quint32 baud, quint8 byteSize, quint8 parity, quint8 stopBits)
{
    *dcb = DCB();
    dcb->DCBlength = DCB::ArchiveSize;
    if (!IsOpen() || !GetCommState(dcb)) {
        *dcb = DCB();
        dcb->DCBlength = DCB::ArchiveSize;
        dcb->fBinary = true;
        dcb->fTXContinueOnXoff = true;
        dcb->XonLim = 2048;
        dcb->XoffLim = 512;
        dcb->XonChar = 0x11;
        dcb->XoffChar = 0x13;
    }
    dcb->BaudRate = baud;
    dcb->ByteSize = byteSize;
    dcb->Parity = parity;
    dcb->StopBits = stopBits;
    dcb->EvtChar = 0x0D;
    dcb->fParity = parity != NOPARITY;
    dcb->fDsrSensitivity = false;
    dcb->fOutxCtsFlow = false;
    dcb->fOutxDsrFlow = false;
    dcb->fOutX = false;
    dcb->fInX = false;
}

bool CComm::SetCommState(DCB *dcb)
{
    dcb->DCBlength = DCB::ArchiveSize;
    // Kept even when the port is closed or a value is refused below, so Serialize stores the last
    // request.
    m_dcb = *dcb;
    IoScope io(*this);
    if (!io)
        return false;
    termios tio {};
    // Work starts from the present attributes and reaches the line in the one tcsetattr at the
    // end, so a refused value leaves the line as it was.
    if (tcgetattr(io.fd, &tio) != 0)
        return false;
    const auto speed = std::find_if(std::begin(Speeds), std::end(Speeds),
                                    [&](const Speed &s) { return s.baud == dcb->BaudRate; });
    if (speed == std::end(Speeds))
        return false;
    makeRaw(tio);
    cfsetispeed(&tio, speed->code);
    cfsetospeed(&tio, speed->code);

    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    switch (dcb->ByteSize) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    case 8: tio.c_cflag |= CS8; break;
    default: return false;
    }
    switch (dcb->Parity) {
    case NOPARITY: break;
    case ODDPARITY: tio.c_cflag |= PARENB | PARODD; break;
    case EVENPARITY: tio.c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit constant: 1 with PARODD (mark), 0 without it (space).
    case MARKPARITY: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SPACEPARITY: tio.c_cflag |= PARENB | CMSPAR; break;
    default: return false;
    }
    // termios has one flag for more than one stop bit, so one and a half reads back as two.
    if (dcb->StopBits == ONE5STOPBITS || dcb->StopBits == TWOSTOPBITS)
        tio.c_cflag |= CSTOPB;
    else if (dcb->StopBits != ONESTOPBIT)
        return false;
    if (dcb->fOutxCtsFlow || dcb->fRtsControl == RTS_CONTROL_HANDSHAKE)
        tio.c_cflag |= CRTSCTS;
    // With INPCK set and neither IGNPAR nor PARMRK, a byte with wrong parity is delivered as 0.
    tio.c_iflag &= ~(INPCK | IGNPAR);
    if (dcb->fParity)
        tio.c_iflag |= INPCK;
    if (dcb->fOutX)
        tio.c_iflag |= IXON;
    if (dcb->fInX)
        tio.c_iflag |= IXOFF;
    tio.c_cc[VSTART] = cc_t(dcb->XonChar);
    tio.c_cc[VSTOP] = cc_t(dcb->XoffChar);
    return tcsetattr(io.fd, TCSANOW, &tio) == 0;
}

bool CComm::GetCommState(DCB *dcb)
{
    IoScope io(*this);
    if (!io)
        return false;
    termios tio {};
    if (tcgetattr(io.fd, &tio) != 0)
        return false;
    *dcb = DCB();
    dcb->DCBlength = DCB::ArchiveSize;
    dcb->fBinary = true;
    const speed_t code = cfgetospeed(&tio);
    // A speed missing from the table leaves BaudRate as a fresh DCB has it.
    for (const Speed &s : Speeds) {
        if (s.code == code)
            dcb->BaudRate = s.baud;
    }
    switch (tio.c_cflag & CSIZE) {
    case CS5: dcb->ByteSize = 5; break;
    case CS6: dcb->ByteSize = 6; break;
    case CS7: dcb->ByteSize = 7; break;
    default: dcb->ByteSize = 8; break;
    }
    if (tio.c_cflag & PARENB) {
        if (tio.c_cflag & CMSPAR)
            dcb->Parity = (tio.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
        else
            dcb->Parity = (tio.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    }
    dcb->StopBits = (tio.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
    dcb->fParity = tio.c_iflag & INPCK;
    dcb->fOutxCtsFlow = tio.c_cflag & CRTSCTS;
    dcb->fOutX = tio.c_iflag & IXON;
    dcb->fInX = tio.c_iflag & IXOFF;
    dcb->fTXContinueOnXoff = true;
    dcb->XonChar = char(tio.c_cc[VSTART]);
    dcb->XoffChar = char(tio.c_cc[VSTOP]);
    return true;
}

// On a closed port this returns false, yet m_dcb holds the new values.
bool CComm::SetSetting(quint32 baud, quint8 byteSize, quint8 parity, quint8 stopBits)
{
    InitDCB(&m_dcb, baud, byteSize, parity, stopBits);
    return SetCommState(&m_dcb);
}

// Needs an open port, and Open puts its own defaults back, so callers set their timeouts after
// each opening.
bool CComm::SetCommTimeouts(const COMMTIMEOUTS *timeouts)
{
    std::lock_guard lock(m_ioMutex);
    if (m_fd < 0)
        return false;
    m_timeouts = *timeouts;
    return true;
}

bool CComm::GetCommTimeouts(COMMTIMEOUTS *timeouts)
{
    std::lock_guard lock(m_ioMutex);
    if (m_fd < 0)
        return false;
    *timeouts = m_timeouts;
    return true;
}

bool CComm::EscapeCommFunction(quint32 function)
{
    IoScope io(*this);
    if (!io)
        return false;
    // TIOCMBIS and TIOCMBIC change just the bits given, so RTS and DTR do not disturb each other.
    int line = 0;
    switch (function) {
    case SETRTS: line = TIOCM_RTS; return ioctl(io.fd, TIOCMBIS, &line) == 0;
    case CLRRTS: line = TIOCM_RTS; return ioctl(io.fd, TIOCMBIC, &line) == 0;
    case SETDTR: line = TIOCM_DTR; return ioctl(io.fd, TIOCMBIS, &line) == 0;
    case CLRDTR: line = TIOCM_DTR; return ioctl(io.fd, TIOCMBIC, &line) == 0;
    case SETBREAK: return ioctl(io.fd, TIOCSBRK) == 0;
    case CLRBREAK: return ioctl(io.fd, TIOCCBRK) == 0;
    case SETXOFF: return tcflow(io.fd, TCOOFF) == 0;
    case SETXON: return tcflow(io.fd, TCOON) == 0;
    default: return false;
    }
}

// 0 stands for a closed port or a failed query as well as for an empty queue.
quint32 CComm::GetBytesInQueue()
{
    IoScope io(*this);
    int queued = 0;
    if (!io || ioctl(io.fd, FIONREAD, &queued) != 0)
        return 0;
    return quint32(std::max(queued, 0));
}

bool CComm::ClearInQueue()
{
    IoScope io(*this);
    if (!io)
        return false;
    // Purged bytes count as taken, so the monitor treats what comes next as new.
    int queued = 0;
    if (ioctl(io.fd, FIONREAD, &queued) != 0)
        queued = 0;
    if (tcflush(io.fd, TCIFLUSH) != 0)
        return false;
    m_bytesRead += quint64(std::max(queued, 0));
    return true;
}

// Carries the port number and the settings in that order, the settings as a block of
// DCB::ArchiveSize bytes. Loading neither opens the port nor applies the settings to a line.
void CComm::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        ar << GetPort();
        ar.WriteBytes(m_dcb.toBytes());
    } else {
        quint16 port = 0;
        ar >> port;
        DCB dcb;
        DCB::fromBytes(ar.ReadBytes(DCB::ArchiveSize), &dcb);
        {
            std::lock_guard lock(m_ioMutex);
            m_port = port;
        }
        m_dcb = dcb;
    }
}

bool CComm::EnumPort(QStringList &names) { return EnumPortAt(QStringLiteral("/sys"), QStringLiteral("/dev"), names); }

// Gathers ports from the tty class directory and the device directory, then adds the extra ports
// from the settings. The result tells whether the class directory exists, not whether a port was
// found.
bool CComm::EnumPortAt(const QString &sysRoot, const QString &devRoot, QStringList &names)
{
    names.clear();
    const QDir ttyClass(sysRoot + QStringLiteral("/class/tty"));
    const bool readable = ttyClass.exists();
    // The kernel's console ("console=ttyS0"): writing frames to it would disturb whatever
    // listens there, and a connection without "/COM" tries every listed port.
    QStringList consoles;
    QFile active(ttyClass.filePath(QStringLiteral("console/active")));
    if (active.open(QIODevice::ReadOnly))
        consoles = QString::fromLatin1(active.readAll()).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);

    QStringList found;
    for (const QString &entry : ttyClass.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        // Only terminals with hardware behind them have a device entry; virtual consoles have
        // none.
        if (consoles.contains(entry) || !QFile::exists(ttyClass.filePath(entry + QStringLiteral("/device"))))
            continue;
        QFile console(ttyClass.filePath(entry + QStringLiteral("/console")));
        if (console.open(QIODevice::ReadOnly) && console.readAll().trimmed() == "Y")
            continue;
        // UART slots without a chip behind them report the type 0 (PORT_UNKNOWN).
        QFile type(ttyClass.filePath(entry + QStringLiteral("/type")));
        if (type.open(QIODevice::ReadOnly) && type.readAll().trimmed() == "0")
            continue;
        found << devRoot + QLatin1Char('/') + entry;
    }
    const QDir dev(devRoot);
    // The device directory is searched as well, so USB ports appear even when the class directory
    // lists none.
    for (const QString &entry : dev.entryList({QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")}, QDir::System | QDir::Files)) {
        if (!consoles.contains(entry))
            found << dev.filePath(entry);
    }
    found.sort();
    // A USB port is often found by both searches. The extra ports come after the sorting and keep
    // their stored order.
    found.removeDuplicates();
    for (const QString &extra : SerialPortSettings::extraPorts()) {
        if (!extra.isEmpty() && !found.contains(extra))
            found << extra;
    }
    names = found;
    return readable;
}

// The caller does not own the returned port, and its entry goes when the port closes. A number
// opened by two objects gives the later one.
CComm *CComm::Lookup(quint16 port)
{
    std::lock_guard lock(g_mapMutex);
    return g_commMap.value(port, nullptr);
}
