/*
 * Out-of-line parts of the queue: growing assignment and linear search.
 */
#include "analyser/CQueue.h"

void CQueue::SetAtGrow(int i, quint32 value)
{
    // The gap is filled with 0, itself a possible position: setting index 4 of a two-entry queue
    // leaves zeros at 2 and 3.
    if (i >= GetSize())
        m_items.resize(size_t(i) + 1, 0);
    m_items[size_t(i)] = value;
}

int CQueue::Find(quint32 key) const
{
    for (int i = 0; i < GetSize(); ++i) {
        if (m_items[size_t(i)] == key)
            return i;
    }
    return -1;
}
