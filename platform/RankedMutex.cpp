#include "platform/RankedMutex.h"

#include <QtGlobal>
#include <algorithm>
#include <utility>
#include <vector>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

#ifdef HEMRA_LOCK_ORDER_CHECK
namespace {

// The locks this thread holds, in the order taken; a recursive take adds another entry.
thread_local std::vector<RankedMutex *> t_held;

std::mutex g_handlerMutex;   // guards g_handler
RankedMutex::ViolationHandler g_handler;

void report(const QString &message)
{
    RankedMutex::ViolationHandler handler;
    {
        std::lock_guard lock(g_handlerMutex);
        handler = g_handler;
    }
    if (handler)
        handler(message);
    else
        qFatal("%s", qPrintable(message));
}

// What the thread holds against taking `next`.
struct HeldAgainst
{
    bool already = false;                 // `next` itself: a recursive take
    const RankedMutex *above = nullptr;   // one of higher rank
    const RankedMutex *equal = nullptr;   // another of the same rank
    bool gate = false;                    // one of lower rank
};

HeldAgainst heldAgainst(const RankedMutex *next)
{
    HeldAgainst held;
    for (const RankedMutex *h : t_held) {
        if (h == next) {
            held.already = true;
            return held;
        }
        if (h->rank() > next->rank())
            held.above = h;
        else if (h->rank() == next->rank())
            held.equal = h;
        else
            held.gate = true;
    }
    return held;
}

// Checks taking `next` against what the thread holds.
void checkOrder(const RankedMutex *next)
{
    const HeldAgainst held = heldAgainst(next);
    if (held.already)
        return;
    if (held.above) {
        report(QStringLiteral("lock order: %1 (rank %2) taken while holding %3 (rank %4)")
                   .arg(QLatin1String(next->name()))
                   .arg(next->rank())
                   .arg(QLatin1String(held.above->name()))
                   .arg(held.above->rank()));
    } else if (held.equal && !held.gate) {
        report(QStringLiteral("lock order: %1 taken while holding %2 of the same rank %3 "
                              "without a lower-ranked lock")
                   .arg(QLatin1String(next->name()), QLatin1String(held.equal->name()))
                   .arg(next->rank()));
    }
}

void forget(const RankedMutex *mutex)
{
    for (auto it = t_held.rbegin(); it != t_held.rend(); ++it) {
        if (*it == mutex) {
            t_held.erase(std::next(it).base());
            return;
        }
    }
}

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer knows no gate: it would report equal-rank locks taken in both orders
// under one, which the order allows and checkOrder has checked. While the thread waits for
// such a lock, the checker is told that the equal-rank locks it holds are free, and then
// that they were taken again without waiting, so it records no order among them. Every
// other order it still records, that of a mutex held beside them included; the locks stay
// held all along, and no other thread can take them in between.
class EqualRanksHidden
{
public:
    explicit EqualRanksHidden(const std::vector<void *> &handles)
    {
        for (void *handle : handles) {
            const int takes = __tsan_mutex_pre_unlock(handle, __tsan_mutex_recursive_unlock);
            __tsan_mutex_post_unlock(handle, 0);
            // None when the checker does not see it held: it watches no lock of a thread
            // that has started a child process through QProcess (a clone that shares the
            // parent's memory) any more. Nothing to hide then.
            if (takes > 0)
                m_hidden.emplace_back(handle, takes);
        }
    }
    ~EqualRanksHidden()
    {
        for (const auto &[handle, takes] : m_hidden) {
            __tsan_mutex_pre_lock(handle, __tsan_mutex_try_lock);
            __tsan_mutex_post_lock(handle, __tsan_mutex_try_lock | __tsan_mutex_recursive_lock, takes);
        }
    }
    EqualRanksHidden(const EqualRanksHidden &) = delete;
    EqualRanksHidden &operator=(const EqualRanksHidden &) = delete;

private:
    std::vector<std::pair<void *, int>> m_hidden;
};
#endif

} // namespace

void RankedMutex::lock()
{
    checkOrder(this);
#if defined(__SANITIZE_THREAD__)
    std::vector<void *> equalRanks;
    const HeldAgainst against = heldAgainst(this);
    if (!against.already && against.equal && against.gate) {
        for (RankedMutex *held : t_held) {
            void *handle = held->m_mutex.native_handle();
            // A recursive take lists a lock again; it is hidden once, with all its takes.
            if (held->m_rank == m_rank
                && std::find(equalRanks.begin(), equalRanks.end(), handle) == equalRanks.end())
                equalRanks.push_back(handle);
        }
    }
    {
        EqualRanksHidden hidden(equalRanks);
        m_mutex.lock();
    }
#else
    m_mutex.lock();
#endif
    t_held.push_back(this);
}

bool RankedMutex::try_lock()
{
    // A lock that does not wait cannot deadlock: no order to check.
    if (!m_mutex.try_lock())
        return false;
    t_held.push_back(this);
    return true;
}

void RankedMutex::unlock()
{
    forget(this);
    m_mutex.unlock();
}

void RankedMutex::setViolationHandler(ViolationHandler handler)
{
    std::lock_guard lock(g_handlerMutex);
    g_handler = std::move(handler);
}

bool RankedMutex::checking() { return true; }

#else

void RankedMutex::lock() { m_mutex.lock(); }
bool RankedMutex::try_lock() { return m_mutex.try_lock(); }
void RankedMutex::unlock() { m_mutex.unlock(); }
void RankedMutex::setViolationHandler(ViolationHandler) {}
bool RankedMutex::checking() { return false; }

#endif
