// The simulated analyser's run sequences: busy pumps after a move, a cell overflow on a
// chosen move, the cutting disc, the capillary unit's busy rinse steps and test runs that
// fail.
#include "sim/SimUnits.h"

namespace {

// Upper-case hex, zero-padded to n digits; a longer value keeps its low digits. hexDigits(1, 4)
// gives "0001".
QByteArray hexDigits(quint32 value, int n)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(n, '0').right(n);
}

} // namespace

// Returns a reply only where a run sequence decides the answer; nullopt leaves the command to its
// usual handling, even when state was changed here. Takes no lock itself, so the caller must hold
// m_mutex.
std::optional<QByteArray> SimUnits::runCommand(const SimRequest &r)
{
    if (r.unit == 'C' && r.command == 'L') {
        ++m_pumpMoves;
        m_pumpBusyLeft = m_pumpBusyPolls;
        // The first two hex digits name the axes, and only their low three bits count: data
        // starting "05" makes the busy 'Q' replies "05".
        m_pumpBusyMask = r.data.left(2).toInt(nullptr, 16) & 7;
        return std::nullopt;   // the axes move as usual
    }
    if (r.unit == 'C' && r.command == 'Q' && m_pumpBusyLeft > 0) {
        --m_pumpBusyLeft;
        return hexDigits(quint32(m_pumpBusyMask), 2);
    }
    // Stays raised for later moves: with 2, one move falls through here, two or more give "0001".
    if (r.unit == 'A' && r.command == 'P' && m_overflowOnMove > 0 && m_pumpMoves >= m_overflowOnMove)
        return hexDigits(1, 4);
    if (r.unit == 'A' && r.command == 'G') {
        m_discRunning = r.data.startsWith('1');
        return std::nullopt;
    }
    if (r.unit == 'D' && (r.command == 'L' || r.command == 'H')) {
        m_capillaryBusyLeft = m_capillaryBusyPolls;
        return std::nullopt;
    }
    if (r.unit == 'D' && r.command == 'B' && m_capillaryBusyLeft > 0) {
        --m_capillaryBusyLeft;
        return hexDigits(1, 4);
    }
    if (r.unit == 'A' && r.command == 'H') {
        // Decided once per start and kept until the next 'H', so each 'I' that gets here in
        // between gives "000000".
        m_runFails = m_failingRuns > 0;
        if (m_runFails)
            --m_failingRuns;
        return std::nullopt;
    }
    if (r.unit == 'B' && r.command == 'N' && !m_levels.isEmpty()) {
        // A level found sets the third axis directly; a miss still gets an empty reply here and
        // shows only in the following 'B'.
        const int level = m_levels.takeFirst();
        if (level >= 0)
            m_position['B'][2] = level;
        else
            m_noLiquidPending = true;
        return QByteArray();
    }
    if (r.unit == 'B' && r.command == 'B' && m_noLiquidPending) {
        m_noLiquidPending = false;
        return hexDigits(0x8107, 4);
    }
    if (r.unit == 'A' && r.command == 'I' && m_runFails)
        return hexDigits(0, 6);
    return std::nullopt;
}

void SimUnits::queueReplies(char unit, char command, const QList<QByteArray> &replies)
{
    std::lock_guard lock(m_mutex);
    m_queued[qMakePair(unit, command)] = replies;
}

void SimUnits::setLevelSearches(const QList<int> &levels)
{
    std::lock_guard lock(m_mutex);
    m_levels = levels;
    // Drops a miss not yet reported, which would otherwise surface in the new script.
    m_noLiquidPending = false;
}

void SimUnits::setPumpBusyPolls(int polls)
{
    std::lock_guard lock(m_mutex);
    m_pumpBusyPolls = polls;
}

// Compared with the total of moves so far, not counted from this call.
void SimUnits::setOverflowOnPumpMove(int move)
{
    std::lock_guard lock(m_mutex);
    m_overflowOnMove = move;
}

int SimUnits::pumpMoves() const
{
    std::lock_guard lock(m_mutex);
    return m_pumpMoves;
}

bool SimUnits::cuttingDiscRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_discRunning;
}

void SimUnits::setCapillaryBusyPolls(int polls)
{
    std::lock_guard lock(m_mutex);
    m_capillaryBusyPolls = polls;
}

void SimUnits::failTests(int runs)
{
    std::lock_guard lock(m_mutex);
    m_failingRuns = runs;
}

QList<SimRequest> SimUnits::requests(char unit, char command) const
{
    std::lock_guard lock(m_mutex);
    QList<SimRequest> list;
    for (const SimRequest &r : m_requests) {
        if (r.unit == unit && (command == 0 || r.command == command))
            list.append(r);
    }
    return list;
}
