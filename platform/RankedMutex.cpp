#include "platform/RankedMutex.h"

#include <QtGlobal>
#include <vector>

#ifdef HEMRA_LOCK_ORDER_CHECK
namespace {

// The locks this thread holds, in the order taken; a recursive take adds another entry.
thread_local std::vector<const RankedMutex *> t_held;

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

// Checks taking `next` against what the thread holds.
void checkOrder(const RankedMutex *next)
{
    const RankedMutex *above = nullptr;
    const RankedMutex *equal = nullptr;
    bool gate = false;
    for (const RankedMutex *held : t_held) {
        if (held == next)
            return;
        if (held->rank() > next->rank())
            above = held;
        else if (held->rank() == next->rank())
            equal = held;
        else
            gate = true;
    }
    if (above) {
        report(QStringLiteral("lock order: %1 (rank %2) taken while holding %3 (rank %4)")
                   .arg(QLatin1String(next->name()))
                   .arg(next->rank())
                   .arg(QLatin1String(above->name()))
                   .arg(above->rank()));
    } else if (equal && !gate) {
        report(QStringLiteral("lock order: %1 taken while holding %2 of the same rank %3 "
                              "without a lower-ranked lock")
                   .arg(QLatin1String(next->name()), QLatin1String(equal->name()))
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

} // namespace

void RankedMutex::lock()
{
    checkOrder(this);
    m_mutex.lock();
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
