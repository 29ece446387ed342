#pragma once

#include <QByteArray>
#include <chrono>
#include <poll.h>
#include <unistd.h>

// What a peer reads from fd until a frame's ETX, the line closes or the limit runs out.
inline QByteArray ReadFrame(int fd, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    QByteArray bytes;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!bytes.endsWith('\x03') && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}
