// The serial port from several threads: blocked calls woken by Close, the monitor, and
// opening, closing and monitoring at once. Runs under ThreadSanitizer (scripts/test-tsan).
#include "CommFixture.h"

#include "brontil/base/CComm.h"
#include "support/Pty.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <vector>

TEST_F(CCommTest, ClosingWakesAReaderBlockedWithoutTimeLimit)
{
    ASSERT_TRUE(openPty());
    const COMMTIMEOUTS none {};
    ASSERT_TRUE(comm.SetCommTimeouts(&none));
    bool result = true;
    std::thread reader([&] {
        char byte;
        result = comm.Read(&byte, 1);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto start = steady_clock::now();
    EXPECT_TRUE(comm.Close());
    reader.join();
    EXPECT_LT(msSince(start), 1000);
    EXPECT_FALSE(result);
    EXPECT_FALSE(comm.IsOpen());
    char byte;
    EXPECT_FALSE(comm.Read(&byte, 1));
    // The port opens again after a close.
    EXPECT_TRUE(openPty());
}

TEST_F(CCommTest, MonitorReportsReceivedBytesAndStopsCleanly)
{
    std::mutex mutex;
    std::condition_variable arrived;
    quint32 lastQueued = 0;
    int events = 0;
    comm.SetOwner([&](CComm *port, quint32 bits, quint32 queued) {
        EXPECT_EQ(port, &comm);
        EXPECT_EQ(bits, EV_RXCHAR);
        std::lock_guard lock(mutex);
        ++events;
        lastQueued = queued;
        arrived.notify_all();
    });
    ASSERT_TRUE(openPty());
    ASSERT_TRUE(comm.StartMonitor(EV_RXCHAR));
    EXPECT_TRUE(comm.IsMonitoring());
    EXPECT_EQ(comm.GetEventMask(), EV_RXCHAR);

    peerWrite("abc");
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(5), [&] { return lastQueued >= 3; }));
    }
    // Unread bytes are not reported again; new ones are.
    peerWrite("d");
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(5), [&] { return lastQueued >= 4; }));
    }
    EXPECT_TRUE(comm.StopMonitor());
    EXPECT_FALSE(comm.IsMonitoring());
    int before;
    {
        std::lock_guard lock(mutex);
        before = events;
    }
    peerWrite("e");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::lock_guard lock(mutex);
    EXPECT_EQ(events, before);
}

// A peer that answers each echo at once: its next byte may arrive while the callback still
// runs, and must raise an event all the same (also after a purge).
TEST_F(CCommTest, MonitorReportsABytePeerSentWhileTheCallbackRan)
{
    comm.SetOwner([](CComm *port, quint32, quint32 queued) {
        if (queued > 1) {
            port->ClearInQueue();
            const char nak = '!';
            port->Write(&nak, 1);
            return;
        }
        char byte = 0;
        quint32 done = 0;
        if (queued == 1 && port->Read(&byte, 1, &done) && done == 1) {
            port->Write(&byte, 1);
            // Still busy when the peer's next byte comes in.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    ASSERT_TRUE(openPty());
    ASSERT_TRUE(comm.StartMonitor(EV_RXCHAR));
    auto answer = [&]() -> int {
        pollfd fd {pty.masterFd(), POLLIN, 0};
        if (::poll(&fd, 1, 3000) <= 0)
            return -1;
        char byte = 0;
        return ::read(pty.masterFd(), &byte, 1) == 1 ? byte : -1;
    };
    for (int round = 0; round < 100; ++round) {
        const char byte = char('a' + round % 26);
        peerWrite(QByteArray(1, byte));
        ASSERT_EQ(answer(), byte) << "round " << round;
        if (round % 50 == 49) {
            peerWrite("xy");
            ASSERT_EQ(answer(), '!');
        }
    }
    EXPECT_TRUE(comm.StopMonitor());
}

TEST_F(CCommTest, MonitorWithoutCallbackCallsOnEventAndCloseStopsIt)
{
    struct Port : CComm
    {
        void OnEvent(quint32 events, quint32 queued) override
        {
            std::lock_guard lock(mutex);
            seen = events;
            bytes = queued;
            cv.notify_all();
        }
        std::mutex mutex;
        std::condition_variable cv;
        quint32 seen = 0, bytes = 0;
    } port;
    ASSERT_TRUE(port.Open(pty.slavePath().toUtf8().constData()));
    ASSERT_TRUE(port.StartMonitor(EV_RXCHAR));
    peerWrite("xy");
    {
        std::unique_lock lock(port.mutex);
        ASSERT_TRUE(port.cv.wait_for(lock, std::chrono::seconds(5), [&] { return port.bytes >= 2; }));
        EXPECT_EQ(port.seen, EV_RXCHAR);
    }
    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.IsMonitoring());
}

TEST_F(CCommTest, WaitEventReturnsWhenBytesArriveOrTheTimeRunsOut)
{
    ASSERT_TRUE(openPty());
    EXPECT_FALSE(comm.WaitEvent(30, EV_RXCHAR));
    std::thread peer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        peerWrite("z");
    });
    const auto start = steady_clock::now();
    EXPECT_TRUE(comm.WaitEvent(5000, EV_RXCHAR));
    EXPECT_LT(msSince(start), 2000);
    peer.join();
    EXPECT_EQ(comm.GetBytesInQueue(), 1u);
    EXPECT_TRUE(comm.ClearInQueue());
    EXPECT_EQ(comm.GetBytesInQueue(), 0u);
}

// Threads open and close the port, start and stop its monitor and read its names while the
// peer keeps sending; the monitor's callback closes the port now and then. Nothing joins a
// thread twice or itself, and the port ends closed and unmonitored.
TEST_F(CCommTest, OpeningClosingAndMonitoringFromManyThreads)
{
    const QString path = pty.slavePath();
    std::atomic<int> callbacks {0};
    comm.SetOwner([&](CComm *port, quint32, quint32) {
        if (++callbacks % 5 == 0)
            port->Close();
        EXPECT_FALSE(port->StopMonitor());   // the monitor never waits for itself
    });
    std::atomic<bool> done {false};
    constexpr int Rounds = 150;
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int i = 0; i < Rounds; ++i) {
            comm.Open(path.toUtf8().constData());
            std::this_thread::yield();
            if (i % 3 == 0)
                comm.Close();
        }
    });
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < Rounds; ++i) {
                comm.StartMonitor(EV_RXCHAR);
                std::this_thread::yield();
                comm.StopMonitor();
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < Rounds; ++i) {
            comm.Close();
            std::this_thread::yield();
        }
    });
    std::thread reader([&] {
        while (!done) {
            const QString device = comm.GetDevicePath();
            EXPECT_TRUE(device.isEmpty() || device == path);
            comm.GetName();
            comm.IsMonitoring();
            comm.GetEventMask();
        }
    });
    std::thread peer([&] {
        // Only while the line takes more: nobody reads the queue here.
        while (!done) {
            pollfd out {pty.masterFd(), POLLOUT, 0};
            if (::poll(&out, 1, 1) == 1 && (out.revents & POLLOUT))
                ::write(pty.masterFd(), "x", 1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (std::thread &t : threads)
        t.join();
    done = true;
    reader.join();
    peer.join();
    EXPECT_TRUE(comm.Close());
    EXPECT_TRUE(comm.StopMonitor());
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_FALSE(comm.IsMonitoring());
    EXPECT_EQ(comm.GetPort(), 0);
}

// A monitor whose callback blocks does not hold up closing beyond its limit; once the
// callback returns, the monitor ends without touching the port, which is gone by then.
TEST_F(CCommTest, CloseGivesUpOnABlockedMonitorCallbackAfterItsLimit)
{
    std::mutex mutex;
    std::condition_variable cv;
    bool entered = false, release = false, returned = false;
    auto port = std::make_unique<CComm>([&](CComm *, quint32, quint32) {
        std::unique_lock lock(mutex);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        returned = true;
        cv.notify_all();
    });
    ASSERT_TRUE(port->Open(pty.slavePath().toUtf8().constData()));
    ASSERT_TRUE(port->StartMonitor(EV_RXCHAR));
    peerWrite("q");
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return entered; }));
    }
    // Before the fix Close waited for the callback: release it late so the test ends.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(CComm::MonitorStopMs + 3000));
        std::lock_guard lock(mutex);
        release = true;
        cv.notify_all();
    });
    const auto start = steady_clock::now();
    EXPECT_TRUE(port->Close());
    const qint64 took = msSince(start);
    EXPECT_GE(took, CComm::MonitorStopMs - 100);
    EXPECT_LT(took, CComm::MonitorStopMs + 1500);
    EXPECT_FALSE(port->IsMonitoring());
    port.reset();
    {
        std::unique_lock lock(mutex);
        release = true;
        cv.notify_all();
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return returned; }));
    }
    releaser.join();
    // The monitor has left by now; a sanitizer would report it using the freed port.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}
