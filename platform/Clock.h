#pragma once

#include <QtGlobal>
#include <atomic>
#include <functional>

// The one clock behind every wait of the analyser sequences and the document, so a
// whole simulated run can finish on virtual time under test.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual quint64 tickMs() = 0;
    virtual void sleepMs(quint32 ms) = 0;

    static Clock &instance();
    // Replaces the clock for the whole program (tests); nullptr restores the real one.
    static void setInstance(Clock *clock);
};

// Milliseconds from a monotonic source.
class RealClock : public Clock
{
public:
    quint64 tickMs() override;
    void sleepMs(quint32 ms) override;
};

// Time moves only when someone sleeps or calls advance(); sleeping returns at once.
// An optional hook runs on every sleep, so a test can act "while" the product waits.
class VirtualClock : public Clock
{
public:
    explicit VirtualClock(quint64 startMs = 1000) : m_now(startMs) {}
    quint64 tickMs() override { return m_now.load(); }
    void sleepMs(quint32 ms) override;
    void advance(quint64 ms) { m_now += ms; }
    void setSleepHook(std::function<void(quint32)> hook) { m_hook = std::move(hook); }

private:
    std::atomic<quint64> m_now;
    std::function<void(quint32)> m_hook;   // set before the clock is shared with workers
};

// Installs a clock for the lifetime of the scope (tests).
class ClockOverride
{
public:
    explicit ClockOverride(Clock &clock) { Clock::setInstance(&clock); }
    ~ClockOverride() { Clock::setInstance(nullptr); }
    ClockOverride(const ClockOverride &) = delete;
    ClockOverride &operator=(const ClockOverride &) = delete;
};

inline quint64 tickMs() { return Clock::instance().tickMs(); }
inline void sleepMs(quint32 ms) { Clock::instance().sleepMs(ms); }
