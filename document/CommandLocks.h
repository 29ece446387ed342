#pragma once

#include "analyser/CCmd.h"

#include <functional>
#include <vector>

// Every lock the command object lists, taken in list order and given back on every way
// out.
class CommandLocks
{
public:
    explicit CommandLocks(CCmd &cmd)
    {
        cmd.CollectLocks(m_locks);
        for (RankedMutex *lock : m_locks) {
            lock->lock();
            ++m_taken;
        }
    }
    // Tries each lock, calling poll() between the tries (it may wait or pump the UI);
    // when poll() gives false the rest are not taken and complete() is false.
    CommandLocks(CCmd &cmd, const std::function<bool()> &poll)
    {
        cmd.CollectLocks(m_locks);
        for (RankedMutex *lock : m_locks) {
            while (!lock->try_lock()) {
                if (!poll()) {
                    m_complete = false;
                    return;
                }
            }
            ++m_taken;
        }
    }
    ~CommandLocks()
    {
        for (size_t i = 0; i < m_taken; ++i)
            m_locks[i]->unlock();
    }
    CommandLocks(const CommandLocks &) = delete;
    CommandLocks &operator=(const CommandLocks &) = delete;
    bool complete() const { return m_complete; }

private:
    std::vector<RankedMutex *> m_locks;
    size_t m_taken = 0;
    bool m_complete = true;
};
