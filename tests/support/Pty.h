#pragma once

#include <QString>

// A pseudo-terminal pair for serial tests: the product opens the slave by its device
// path like any serial port; the simulated peer reads and writes the master side.
class Pty
{
public:
    Pty();            // opens the pair in raw mode; throws std::runtime_error on failure
    ~Pty();
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    int masterFd() const { return m_master; }
    QString slavePath() const { return m_slavePath; }
    // The kept slave descriptor (-1 once released): shares the product's input queue.
    int slaveFd() const { return m_slave; }
    // Closes the slave descriptor that keeps the line up while the product has not yet
    // opened it; after this, the master sees a hang-up once the product closes its side.
    void releaseSlave();

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};
