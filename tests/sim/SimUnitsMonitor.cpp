// What the document's monitor reads: replies scripted request by request.
#include "sim/SimUnits.h"

// Replaces what is left of an earlier sequence; an empty list acts as none.
void SimUnits::setReplySequence(char unit, char command, const QList<std::optional<QByteArray>> &replies)
{
    std::lock_guard lock(m_mutex);
    m_sequences[qMakePair(unit, command)] = replies;
}

int SimUnits::requestCount(char unit, char command) const
{
    return int(requests(unit, command).size());
}

bool SimUnits::sequenceReply(const SimRequest &r, std::optional<QByteArray> &reply)
{
    auto it = m_sequences.find(qMakePair(r.unit, r.command));
    if (it == m_sequences.end() || it->isEmpty())
        return false;
    // With {a, b}, the first request takes a and every later one gets b. A nullopt entry still
    // returns true, leaving the request unanswered.
    reply = it->size() > 1 ? it->takeFirst() : it->first();
    return true;
}
