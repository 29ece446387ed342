#pragma once

#include <QString>
#include <functional>
#include <mutex>

// A recursive mutex with a rank in a documented lock order. Builds with
// HEMRA_LOCK_ORDER_CHECK (Debug) keep a per-thread list of the locks held and report a
// blocking lock taken against the order before it waits:
// - taking a lock the thread already holds is always allowed (the locks are recursive);
// - otherwise its rank must not be below any rank held;
// - locks of equal rank may be taken in any order among themselves only while the thread
//   also holds a lock of lower rank (a gate that keeps every other taker of them out).
// The thread checker's tree checks too, and the checker records no order among locks of
// equal rank taken under such a gate; it still sees every other order. Other builds lock
// the mutex and nothing more. Meets Lockable, so std::lock_guard and std::unique_lock
// work with it.
class RankedMutex
{
public:
    RankedMutex(int rank, const char *name) : m_rank(rank), m_name(name) {}
    RankedMutex(const RankedMutex &) = delete;
    RankedMutex &operator=(const RankedMutex &) = delete;

    void lock();
    bool try_lock();
    void unlock();

    int rank() const { return m_rank; }
    const char *name() const { return m_name; }

    // What happens at a wrong order: the default stops the program with the message
    // (qFatal); a test may install its own handler. nullptr restores the default.
    using ViolationHandler = std::function<void(const QString &message)>;
    static void setViolationHandler(ViolationHandler handler);
    // Whether this build checks the order at all.
    static bool checking();

private:
    std::recursive_mutex m_mutex;
    const int m_rank;
    const char *const m_name;
};
