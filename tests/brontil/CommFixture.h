/*
 * Connects a CComm to a pseudo-terminal so that serial tests need no hardware: openPty opens the
 * slave side, and peerWrite and peerRead use the master.
 */
#pragma once

#include "brontil/base/CComm.h"
#include "support/Pty.h"

#include <QByteArray>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <unistd.h>

// A serial port and the pseudo-terminal it opens; the test writes and reads the far side.

using std::chrono::steady_clock;

inline qint64 msSince(steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - start).count();
}

class CCommTest : public testing::Test
{
protected:
    bool openPty() { return comm.Open(pty.slavePath().toUtf8().constData()); }
    void peerWrite(const QByteArray &bytes) { ASSERT_EQ(::write(pty.masterFd(), bytes.constData(), bytes.size()), bytes.size()); }
    // Reads until count bytes have come; an error or end of file gives a shorter result.
    QByteArray peerRead(int count)
    {
        QByteArray bytes;
        char chunk[512];
        while (bytes.size() < count) {
            const ssize_t n = ::read(pty.masterFd(), chunk, std::min<size_t>(sizeof chunk, size_t(count - bytes.size())));
            if (n <= 0)
                break;
            bytes.append(chunk, int(n));
        }
        return bytes;
    }

    // Declared before comm, so comm is destroyed first, while the terminal still exists.
    Pty pty;
    CComm comm;
};

