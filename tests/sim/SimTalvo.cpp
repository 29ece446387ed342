#include "sim/SimTalvo.h"

#include "support/Pty.h"

#include <chrono>
#include <poll.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kEchoWaitMs = 3000;

} // namespace

bool SimTalvo::waitTaken()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEchoWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        // A byte written to the master reaches the slave's queue later, from a kernel worker;
        // a poll of the slave hands over what is pending, so an empty queue means taken.
        pollfd slave {m_pty.slaveFd(), POLLIN, 0};
        poll(&slave, 1, 0);
        int waiting = 0;
        if (ioctl(m_pty.slaveFd(), FIONREAD, &waiting) == 0 && waiting == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool SimTalvo::anyEcho(int ms)
{
    pollfd pfd {m_pty.masterFd(), POLLIN, 0};
    if (poll(&pfd, 1, ms) <= 0)
        return false;
    uint8_t got = 0;
    return ::read(m_pty.masterFd(), &got, 1) == 1;
}

bool SimTalvo::send(uint8_t byte)
{
    if (::write(m_pty.masterFd(), &byte, 1) != 1)
        return false;
    pollfd pfd {m_pty.masterFd(), POLLIN, 0};
    if (poll(&pfd, 1, kEchoWaitMs) <= 0)
        return false;
    uint8_t got = 0;
    return ::read(m_pty.masterFd(), &got, 1) == 1 && got == byte;
}

bool SimTalvo::sendUnechoed(uint8_t byte)
{
    if (::write(m_pty.masterFd(), &byte, 1) != 1 || !waitTaken())
        return false;
    // An echo is written right after the byte is read; a short look catches a wrong one,
    // and the next send() would see it in any case.
    return !anyEcho(20);
}

int SimTalvo::sendAll(const std::vector<uint8_t> &bytes)
{
    int echoed = 0;
    for (uint8_t byte : bytes) {
        if (!send(byte))
            break;
        ++echoed;
    }
    return echoed;
}

void SimTalvo::sendBurst(const std::vector<uint8_t> &bytes)
{
    (void)::write(m_pty.masterFd(), bytes.data(), bytes.size());
}
