#pragma once

#include <cstdint>
#include <vector>

class Pty;

// The Talvo sedimentation analyser on the master side of a pseudo-terminal: it sends one
// byte at a time and waits for the workstation's echo, as the instrument does.
class SimTalvo
{
public:
    explicit SimTalvo(Pty &pty) : m_pty(pty) {}

    // Sends a byte and waits for the echo: true when that byte came back.
    bool send(uint8_t byte);
    // Sends a byte that must not be echoed and waits until the module has read it;
    // true when nothing came back.
    bool sendUnechoed(uint8_t byte);
    // Sends each byte with send(); the number of bytes echoed before the first that was not.
    int sendAll(const std::vector<uint8_t> &bytes);
    // Several bytes in one write, so the module finds them waiting together.
    void sendBurst(const std::vector<uint8_t> &bytes);
    // Waits until the module has taken every byte sent; false on time-out.
    bool waitTaken();
    // Whether any byte arrives from the module within ms.
    bool anyEcho(int ms);

private:
    Pty &m_pty;
};
