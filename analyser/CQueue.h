#pragma once

#include <QtGlobal>
#include <vector>

// The run queue: position indices in the order they are to run, index 0 the head. Used
// on the UI thread only.
class CQueue
{
public:
    int GetSize() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    quint32 operator[](int i) const { return m_items[size_t(i)]; }
    quint32 GetAt(int i) const { return m_items.at(size_t(i)); }
    void Add(quint32 value) { m_items.push_back(value); }
    void InsertAt(int i, quint32 value) { m_items.insert(m_items.begin() + i, value); }
    void RemoveAt(int i) { m_items.erase(m_items.begin() + i); }
    // Grows the queue as needed to set index i.
    void SetAtGrow(int i, quint32 value);
    void RemoveAll() { m_items.clear(); }
    // The index of the first entry equal to key, -1 when there is none.
    int Find(quint32 key) const;

private:
    std::vector<quint32> m_items;
};
