#include "support/Pty.h"

#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

Pty::Pty()
{
    char name[256] = {};
    termios tio {};
    cfmakeraw(&tio);
    if (openpty(&m_master, &m_slave, name, &tio, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    m_slavePath = QString::fromLocal8Bit(name);
    // The master side is raw too, so the peer sees the product's bytes untouched.
    termios mt {};
    if (tcgetattr(m_master, &mt) == 0) {
        cfmakeraw(&mt);
        tcsetattr(m_master, TCSANOW, &mt);
    }
}

Pty::~Pty()
{
    releaseSlave();
    if (m_master >= 0)
        ::close(m_master);
}

void Pty::releaseSlave()
{
    if (m_slave >= 0) {
        ::close(m_slave);
        m_slave = -1;
    }
}
