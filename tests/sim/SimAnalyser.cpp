/*
 * Plays the analyser at the master end of a pseudo-terminal whose slave path the product opens as
 * its serial port. Input is read either by the thread that start() runs or by a caller using
 * pump(); both go through handleInput(), which cuts out frames from '>' to CR, records them in the
 * journal and answers those with a correct CRC and a present unit. answer() gets the data from a
 * handler, applies the current fault and writes the reply. m_mutex guards the state that tests
 * change while the line runs, and it stays held while handlers and the byte hook are called.
 */
#include "sim/SimAnalyser.h"

#include "sim/SimCrc.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Between the two writes of a split reply, long enough for the product to read the first
// part on its own, far below its 100 ms byte time-out.
constexpr int SplitGapMs = 10;
// A late reply comes this long after its request unless the fault names a delay: past the
// product's 100 ms byte time-out, well inside the time a retry takes.
constexpr int AfterTimeoutMs = 150;

// Noise that a disturbed line might carry: no '>' and no CR, flow-control bytes included.
QByteArray noise(int count)
{
    // An array and not a string, because the second byte is zero. The pattern repeats: noise(10)
    // gives all eight bytes and then the first two again.
    static const char pattern[] = {'x', '\x00', '\x11', '\x13', '\xFF', '\n', '<', '7'};
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(pattern[i % int(sizeof pattern)]);
    return bytes;
}

} // namespace

SimAnalyser::SimAnalyser(const QByteArray &units) : m_pty(std::make_unique<Pty>()), m_units(units)
{
    // Wakes the thread out of its endless poll. It is non-blocking so that start() can drain it
    // even when nothing is pending.
    m_stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

SimAnalyser::~SimAnalyser()
{
    // The thread polls m_stopFd, so it must have ended before the descriptor is closed.
    stop();
    ::close(m_stopFd);
}

QString SimAnalyser::portPath() const { return m_pty ? m_pty->slavePath() : QString(); }

void SimAnalyser::start()
{
    if (m_thread.joinable() || !m_pty)
        return;
    // stop() leaves its wake-up count in the eventfd. Without this read, a restarted thread would
    // see it at its first poll and return at once.
    eventfd_t drained;
    eventfd_read(m_stopFd, &drained);
    m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
}

void SimAnalyser::stop()
{
    if (!m_thread.joinable())
        return;
    // Both are needed: the flag ends the loop, and the write wakes a poll that has no time-out. A
    // handler running on the line's thread must not call this, as the thread would be joining
    // itself.
    m_thread.request_stop();
    eventfd_write(m_stopFd, 1);
    m_thread.join();
    m_thread = std::jthread();
}

void SimAnalyser::run(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        pollfd fds[2] = {{m_pty->masterFd(), POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        // After an interrupted poll both revents are still zero, so the loop just goes round
        // again.
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;
        // Input is tested before the hang-up, so bytes written just before the slave side closed
        // are still read.
        if (fds[0].revents & POLLIN)
            handleInput();
        else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // Nobody holds the slave side right now: wait for the product to (re)open it.
            pollfd wait {m_stopFd, POLLIN, 0};
            ::poll(&wait, 1, 5);
        }
    }
}

// Does one read on the caller's thread, for use without start(). Returns how many requests were
// accepted, or 0 on time-out.
int SimAnalyser::pump(int timeoutMs)
{
    if (!m_pty)
        return 0;
    pollfd fd {m_pty->masterFd(), POLLIN, 0};
    if (::poll(&fd, 1, timeoutMs) <= 0 || !(fd.revents & POLLIN))
        return 0;
    return handleInput();
}

int SimAnalyser::handleInput()
{
    char buffer[512];
    const ssize_t n = ::read(m_pty->masterFd(), buffer, sizeof buffer);
    if (n <= 0)
        return 0;
    std::lock_guard lock(m_mutex);
    m_input.append(buffer, int(n));
    int answered = 0;
    for (;;) {
        // Bytes outside a frame are dropped, and an unfinished frame waits for the next read: of
        // "xx>A1" the part ">A1" stays. A second '>' before the CR does not start a new frame.
        const int start = m_input.indexOf('>');
        if (start < 0) {
            m_input.clear();
            break;
        }
        const int end = m_input.indexOf('\r', start);
        if (end < 0) {
            m_input.remove(0, start);
            break;
        }
        const QByteArray frame = m_input.mid(start, end - start + 1);
        m_input.remove(0, end + 1);
        // The smallest frame is '>', unit, command, four CRC digits and CR. Anything shorter does
        // not even reach the journal.
        if (frame.size() < 8)
            continue;
        SimRequest request;
        request.frame = frame;
        request.unit = frame[1];
        request.command = frame[2];
        request.data = frame.mid(3, frame.size() - 8);
        // The CRC covers everything before it, including the '>'. A 10-byte frame has 2 data bytes
        // and its CRC at positions 5 to 8.
        request.crcOk = frame.mid(frame.size() - 5, 4).toUpper() == SimCrc::crcText(frame.left(frame.size() - 5));
        // Recorded before the checks, so requests with a wrong CRC or for an absent unit are in
        // the journal too.
        m_journal.append(request);
        if (request.crcOk && m_units.contains(request.unit)) {
            answer(request);
            ++answered;
        }
    }
    return answered;
}

void SimAnalyser::answer(const SimRequest &request)
{
    // Without a handler the reply carries no data. A handler that returns nullopt suppresses the
    // reply, and this does not use up a fault.
    std::optional<QByteArray> data = QByteArray();
    const auto handler = m_handlers.constFind(qMakePair(request.unit, request.command));
    if (handler != m_handlers.constEnd())
        data = (*handler)(request);
    if (!data)
        return;

    // A positive count covers that many replies, and a negative one lasts until setFault() is
    // called again.
    const Fault fault = m_faultTimes != 0 ? m_fault : Fault::None;
    if (m_faultTimes > 0 && --m_faultTimes == 0)
        m_fault = Fault::None;

    char unit = request.unit;
    char command = request.command;
    // Changed before the frame is built, so the reply has a valid CRC and only the address is
    // wrong.
    if (fault == Fault::OtherUnit)
        unit = char(unit + 1);
    if (fault == Fault::OtherCommand)
        command = char(command + 1);
    QByteArray frame = buildFrame(unit, command, *data);

    switch (fault) {
    case Fault::Silence:
        return;
    case Fault::WrongCrc: {
        // The last CRC digit, just before the CR.
        const int at = frame.size() - 2;
        frame[at] = frame[at] == '0' ? '1' : '0';
        break;
    }
    case Fault::LowerCaseCrc:
        frame = frame.left(frame.size() - 5) + frame.mid(frame.size() - 5).toLower();
        break;
    case Fault::ShortReply:
        frame = QByteArray(">") + unit + command + '\r';
        break;
    case Fault::NoCr:
        frame.chop(1);
        break;
    case Fault::NoiseBefore:
        frame.prepend(noise(m_faultAmount));
        break;
    case Fault::FalseStart:
        frame.prepend(QByteArray(">") + unit + "?!");
        break;
    case Fault::SplitReply: {
        // Without an amount the reply is split in the middle.
        const int first = m_faultAmount > 0 ? m_faultAmount : int(frame.size()) / 2;
        writeAll(frame.left(first));
        std::this_thread::sleep_for(std::chrono::milliseconds(SplitGapMs));
        frame = frame.mid(first);
        break;
    }
    case Fault::LateReply:
        // Held until releaseLate(); a second late reply replaces the first.
        m_late = frame;
        return;
    case Fault::AfterTimeout:
        std::this_thread::sleep_for(std::chrono::milliseconds(m_faultAmount > 0 ? m_faultAmount : AfterTimeoutMs));
        break;
    case Fault::Flood:
        frame = QByteArray(m_faultAmount, '>');
        break;
    case Fault::Trickle:
        // Single bytes bypass the line pace, so the hook alone decides what happens between them.
        for (int i = 0; i < m_faultAmount; ++i) {
            writeAll(">");
            if (m_byteHook)
                m_byteHook();
        }
        return;
    default:
        break;
    }
    writeAll(frame);
}

void SimAnalyser::writeAll(const QByteArray &bytes)
{
    if (!m_pty)
        return;
    if (m_paceBaud > 0 && bytes.size() > 1) {
        // Each byte leaves when a real line would have sent it: absolute deadlines, so the
        // pace does not drift with the time the writes take.
        const auto gap = std::chrono::nanoseconds(10'000'000'000LL / m_paceBaud);
        // The gap is the time of ten bits, a byte with its start and stop bit: 1041666 ns at 9600
        // baud. The first byte leaves at once.
        auto next = std::chrono::steady_clock::now();
        for (char byte : bytes) {
            std::this_thread::sleep_until(next);
            if (::write(m_pty->masterFd(), &byte, 1) != 1)
                return;
            next += gap;
        }
        return;
    }
    // write() may take only part of the bytes, so the loop continues from where it stopped.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_pty->masterFd(), bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

void SimAnalyser::setUnitPresent(char unit, bool present)
{
    std::lock_guard lock(m_mutex);
    // Removed first in either case, so a unit added twice is still listed once.
    m_units.replace(unit, "");
    if (present)
        m_units.append(unit);
}

bool SimAnalyser::unitPresent(char unit) const
{
    std::lock_guard lock(m_mutex);
    return m_units.contains(unit);
}

void SimAnalyser::setHandler(char unit, char command, Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_handlers.insert(qMakePair(unit, command), std::move(handler));
}

void SimAnalyser::setFault(Fault fault, int times, int amount)
{
    std::lock_guard lock(m_mutex);
    m_fault = fault;
    m_faultTimes = fault == Fault::None ? 0 : times;
    m_faultAmount = amount;
}

void SimAnalyser::setByteHook(std::function<void()> hook)
{
    std::lock_guard lock(m_mutex);
    m_byteHook = std::move(hook);
}

void SimAnalyser::setLinePace(quint32 baud)
{
    std::lock_guard lock(m_mutex);
    // Zero turns the pacing off.
    m_paceBaud = baud;
}

bool SimAnalyser::releaseLate()
{
    std::lock_guard lock(m_mutex);
    if (m_late.isEmpty())
        return false;
    writeAll(m_late);
    m_late.clear();
    return true;
}

QList<SimRequest> SimAnalyser::journal() const
{
    std::lock_guard lock(m_mutex);
    // A list of its own, not one sharing the journal's buffer: the caller's thread would
    // otherwise detach from a buffer the line's thread is appending to.
    return QList<SimRequest>(m_journal.cbegin(), m_journal.cend());
}

void SimAnalyser::clearJournal()
{
    std::lock_guard lock(m_mutex);
    m_journal.clear();
}

void SimAnalyser::sendRaw(const QByteArray &bytes)
{
    // The lock keeps these bytes from landing in the middle of a reply. Faults do not apply to
    // them.
    std::lock_guard lock(m_mutex);
    writeAll(bytes);
}

void SimAnalyser::hangUp()
{
    // run() uses m_pty without the lock, so the thread must end before the terminal is destroyed.
    stop();
    std::lock_guard lock(m_mutex);
    m_pty.reset();
}

QString SimAnalyser::stablePath()
{
    if (!m_linkDir) {
        // The link keeps one name while the terminal behind it is replaced by replug().
        m_linkDir = std::make_unique<QTemporaryDir>();
        QFile::link(portPath(), m_linkDir->filePath(QStringLiteral("ttyUSB0")));
    }
    return m_linkDir->filePath(QStringLiteral("ttyUSB0"));
}

void SimAnalyser::unplug()
{
    // Fetched before hanging up, because portPath() is empty once the terminal is gone. The
    // running state is noted early for the same reason: hangUp() stops the thread.
    const QString link = stablePath();
    m_runBeforeUnplug = m_thread.joinable();
    hangUp();
    QFile::remove(link);
}

void SimAnalyser::replug()
{
    const QString link = stablePath();
    {
        std::lock_guard lock(m_mutex);
        m_pty = std::make_unique<Pty>();
        // Half a request from the old line must not be joined to the first bytes of the new one.
        m_input.clear();
    }
    // QFile::link does not overwrite an existing file.
    QFile::remove(link);
    QFile::link(portPath(), link);
    if (m_runBeforeUnplug)
        start();
}

QByteArray SimAnalyser::buildFrame(char unit, char command, const QByteArray &data)
{
    // Mirrors the parsing in handleInput(): the frame is always eight bytes longer than its data.
    QByteArray frame = QByteArray(">") + unit + command + data;
    return frame + SimCrc::crcText(frame) + '\r';
}
