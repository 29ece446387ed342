/*
 * Sends every time read and sleep through one atomic pointer, so a virtual clock, whose sleep only
 * adds to a counter, can replace the real one.
 */
#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace {

RealClock g_real;
std::atomic<Clock *> g_current {&g_real};

} // namespace

Clock &Clock::instance() { return *g_current.load(); }

void Clock::setInstance(Clock *clock) { g_current.store(clock ? clock : &g_real); }

quint64 RealClock::tickMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void RealClock::sleepMs(quint32 ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void VirtualClock::sleepMs(quint32 ms)
{
    // Time moves before the hook runs, so a hook calling tickMs() sees the wait as over.
    m_now += ms;
    if (m_hook)
        m_hook(ms);
}
