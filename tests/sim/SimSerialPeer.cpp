/*
 * Plays an instrument on the master side of a pseudo-terminal, one step per Poll(). A step first
 * hands arrived bytes to OnByte(), then sends a limited chunk of the queue, so an answer queued
 * from OnByte() can leave in the same step. Write() returns once the slave's input queue has grown
 * by the chunk, which needs the slave's reader to be idle meanwhile.
 */
#include "sim/SimSerialPeer.h"

#include "support/Pty.h"

#include <chrono>
#include <poll.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kArrivalWaitMs = 3000;

int Queued(int fd)
{
    int waiting = 0;
    return ioctl(fd, FIONREAD, &waiting) == 0 ? waiting : 0;
}

} // namespace

void SimSerialPeer::Poll(quint64 nowMs)
{
    TakeInput(nowMs, 0);
    if (m_outbound.empty())
        return;
    std::vector<uint8_t> chunk;
    while (!m_outbound.empty() && int(chunk.size()) < bytesPerStep) {
        chunk.push_back(m_outbound.front());
        m_outbound.pop_front();
    }
    Write(chunk.data(), chunk.size());
}

void SimSerialPeer::Drain()
{
    // The product's last bytes may still be on their way through the line.
    TakeInput(m_received.empty() ? 0 : m_received.back().atMs, 100);
}

std::vector<uint8_t> SimSerialPeer::receivedBytes() const
{
    std::vector<uint8_t> bytes;
    for (const Received &r : m_received)
        bytes.push_back(r.byte);
    return bytes;
}

void SimSerialPeer::Queue(const std::vector<uint8_t> &bytes)
{
    m_outbound.insert(m_outbound.end(), bytes.begin(), bytes.end());
}

void SimSerialPeer::TakeInput(quint64 nowMs, int waitMs)
{
    pollfd pfd {m_pty.masterFd(), POLLIN, 0};
    // Only the first poll waits; later rounds take what is already there.
    for (int wait = waitMs; poll(&pfd, 1, wait) > 0 && (pfd.revents & POLLIN); wait = 0) {
        uint8_t buffer[256];
        const ssize_t n = ::read(m_pty.masterFd(), buffer, sizeof buffer);
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i) {
            m_received.push_back({buffer[i], nowMs});
            OnByte(buffer[i], nowMs);
        }
    }
}

bool SimSerialPeer::Write(const uint8_t *bytes, size_t count)
{
    const int before = Queued(m_pty.slaveFd());
    if (::write(m_pty.masterFd(), bytes, count) != ssize_t(count))
        return false;
    // The product is idle until this step ends: wait until its input queue shows them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kArrivalWaitMs);
    // Bytes still unread count too: with 3 waiting and 10 sent, the loop ends at 13.
    while (Queued(m_pty.slaveFd()) < before + int(count)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}
