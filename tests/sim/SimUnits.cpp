/*
 * Answers analyser requests from scripted replies, stored memory images and simple built-in rules.
 * install() routes a line's requests to handle(), which records the request and then asks its
 * sources in a fixed order: silence, queued and sequenced replies, fixed replies, run and scripted
 * commands, and last the built-in ones. The first source with an answer ends the search, so a
 * test's settings override the built-in behaviour. The setters and handle() share m_mutex, because
 * requests may arrive on the line's thread while a test changes the state; the command helpers
 * rely on the lock handle() holds.
 */
#include "sim/SimUnits.h"

#include "calibration/CaliFixture.h"

#include "sim/SimCrc.h"

#include <cstring>

namespace {

// Digits that are missing or not hexadecimal count as 0, so a short request is read as if it asked
// for zero.
int hex(const QByteArray &data, int at, int digits)
{
    bool ok = false;
    const int v = int(data.mid(at, digits).toUInt(&ok, 16));
    return ok ? v : 0;
}

// Pads and cuts on the left to exactly n digits: 0x12345 in four digits is 2345, and a negative
// number passed as quint32 keeps its low digits, -1 giving FFFF.
QByteArray digits(quint32 value, int n)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(n, '0').right(n);
}

// Memory images hold the low byte first: 0x1234 is stored as 34 12. The block must already reach
// past the last byte written.
void put16(QByteArray &b, int at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

void put32(QByteArray &b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

void putFloat(QByteArray &b, int at, float f)
{
    // The bit pattern is copied, not the value converted: 1.5f ends up as 00 00 C0 3F.
    quint32 bits;
    std::memcpy(&bits, &f, 4);
    put32(b, at, bits);
}

// Takes five bytes, which is why consecutive speed sets start at 12, 17 and 22.
void putSpeed(QByteArray &b, int at, quint16 min, quint16 max, quint8 step)
{
    put16(b, at, min);
    put16(b, at + 2, max);
    b[at + 4] = char(step);
}

// A block image: bytes 0..10 the serial text, the body from byte 11, the CRC after it.
QByteArray sealed(const char *serial, QByteArray block)
{
    // The serial is cut or zero-filled to exactly 11 bytes, so the body never shifts. The CRC
    // leaves the serial out and is appended low byte first, so the body must be complete before
    // this call.
    block.replace(0, 11, QByteArray(serial).leftJustified(11, '\0', true));
    const quint16 crc = SimCrc::crc16(block.mid(11));
    block.append(char(crc & 0xFF));
    block.append(char(crc >> 8));
    return block;
}

} // namespace

SimUnits::SimUnits(const QByteArray &units) : m_units(units)
{
    for (char u : units) {
        m_memory[u] = freshImage();
        // The last number follows the letter: A has 1.2.3, B has 1.2.4.
        m_version[u] = QByteArray("1.2.") + QByteArray::number(u - 'A' + 3);
    }
}

QByteArray SimUnits::freshImage()
{
    return QByteArray(MemorySize, '\xFF');
}

QByteArray SimUnits::testUnitImage(const QByteArray &calibration)
{
    QByteArray block(33, '\0');
    block[11] = 1;
    putFloat(block, 12, 1.5f);      // Kp
    putFloat(block, 16, 0.25f);     // Ki
    putFloat(block, 20, 4.0f);      // Kd
    put16(block, 24, quint16(-3));  // zero offset
    put16(block, 26, 365);          // set temperature
    putFloat(block, 28, 4000000.0f);
    // The length byte tells where the calibration text ends. With CAL1 it is 4, the block grows
    // from 33 to 37 bytes, and the CRC brings it to 39. One byte holds lengths up to 255.
    block[32] = char(calibration.size());
    block.append(calibration);
    block = sealed("HM-A-000123", block);
    return block + QByteArray(MemorySize - block.size(), '\xFF');
}

QByteArray SimUnits::configuredImage(char unit)
{
    if (unit == 'A')
        return testUnitImage("CAL1");
    QByteArray block;
    if (unit == 'B') {
        // Bytes not set below stay zero and are still covered by the CRC.
        block = QByteArray(107, '\0');
        block[11] = 2;
        putSpeed(block, 12, 220, 1300, 45);
        putSpeed(block, 17, 110, 650, 41);
        putSpeed(block, 22, 120, 610, 42);
        put32(block, 27, 1111);
        put32(block, 51, 64000);
        // The conversion keeps the two's complement pattern, so a signed reader gets -2500 back.
        put32(block, 83, quint32(-2500));   // wash-needle Y
        block[91] = 1;
        put32(block, 92, 420);
        put32(block, 96, 3300);
        put16(block, 100, 160);
        put32(block, 102, 3100);
        block = sealed("HM-B-000456", block);
    } else if (unit == 'C') {
        block = QByteArray(90, '\0');
        block[11] = 2;
        putSpeed(block, 12, 200, 800, 40);
        put32(block, 22, 12500);
        put16(block, 50, 1800);         // cutting-disc force
        putFloat(block, 59, 0.5f);
        put16(block, 79, 750);          // sample volume
        block[85] = 3;
        put32(block, 86, 1200);
        block = sealed("HM-C-000789", block);
    } else {
        // Units other than A, B and C get an image of 0xFF bytes, with no block in it.
        return freshImage();
    }
    return block + QByteArray(MemorySize - block.size(), '\xFF');
}

void SimUnits::install(SimAnalyser &line)
{
    // All four letters get handlers, present or not, because handle() checks presence at each
    // request. The handlers keep a pointer to this object, so it must outlive their use by the
    // line.
    for (char u : QByteArray("ABCD")) {
        for (char c = 'A'; c <= 'S'; ++c)
            line.setHandler(u, c, [this](const SimRequest &r) { return handle(r); });
    }
}

std::optional<QByteArray> SimUnits::handle(const SimRequest &r)
{
    std::lock_guard lock(m_mutex);
    if (!m_units.contains(r.unit))
        return std::nullopt;
    // Recorded before any reply is chosen, so a silenced request still shows in requests() and
    // lastData(), while one to an absent unit leaves no trace. Read-back commands also depend on
    // m_last being set by the earlier request.
    m_requests.append(r);
    const auto key = qMakePair(r.unit, r.command);
    m_last[key] = r.data;
    // A positive count runs down by one per request, a negative one keeps the command silent, and
    // 0 lets it through.
    if (auto s = m_silence.find(key); s != m_silence.end() && s.value() != 0) {
        if (s.value() > 0)
            --s.value();
        return std::nullopt;
    }
    // Each queued reply serves one request; an empty queue leaves the choice to the sources below.
    if (auto queued = m_queued.find(key); queued != m_queued.end() && !queued->isEmpty())
        return queued->takeFirst();
    // The return value decides, not the reply: true ends the search even when reply holds nothing,
    // which means silence.
    if (std::optional<QByteArray> reply; sequenceReply(r, reply))
        return reply;
    if (auto fixed = m_replies.constFind(key); fixed != m_replies.constEnd())
        return fixed.value();
    if (auto run = runCommand(r))
        return run;
    if (auto scripted = scriptedCommand(r))
        return scripted;
    // Commands A to F are tried before the unit's own, so the switch below matters for the later
    // letters.
    if (auto reply = commonCommand(r))
        return reply;
    switch (r.unit) {
    case 'A': return testCommand(r);
    case 'B':
    case 'C': return axisCommand(r);
    case 'D': return capillaryCommand(r);
    }
    return std::nullopt;
}

std::optional<QByteArray> SimUnits::commonCommand(const SimRequest &r)
{
    switch (r.command) {
    case 'A':
        return m_version.value(r.unit);
    case 'B': {
        // Each request uses up one status; once the list is empty the answer is 0000.
        QList<int> &queue = m_statuses[r.unit];
        return digits(quint32(queue.isEmpty() ? 0 : queue.takeFirst()), 4);
    }
    case 'C':
    case 'D': {
        // C writes and D reads. Data 001002 means two bytes from address 0x10; for C, two digits
        // per byte follow from position 6.
        const int address = hex(r.data, 0, 4);
        const int count = hex(r.data, 4, 2);
        QByteArray &memory = m_memory[r.unit];
        // A range past the end of memory gets silence, changes nothing and is not journalled.
        if (address + count > memory.size())
            return std::nullopt;
        m_memoryJournal.append({r.unit, r.command, address, count});
        QByteArray reply;
        for (int i = 0; i < count; ++i) {
            if (r.command == 'C') {
                // A corrupted address stores its set value whatever was sent, on repeated writes
                // too, so the product finds the difference when it reads back.
                const auto wrong = m_corrupt.constFind(qMakePair(r.unit, address + i));
                memory[address + i] = wrong != m_corrupt.constEnd() ? char(wrong.value())
                                                                   : char(hex(r.data, 6 + 2 * i, 2));
            } else {
                reply += digits(quint8(memory.at(address + i)), 2);
            }
        }
        return reply;
    }
    case 'E':
    case 'F':
        return QByteArray();
    }
    return std::nullopt;
}

std::optional<QByteArray> SimUnits::testCommand(const SimRequest &r)
{
    switch (r.command) {
    case 'G': case 'H': case 'J': case 'M': case 'S':
        return QByteArray();   // stored in m_last, read back below
    case 'I': return QByteArray("040123");   // done, 0x123 points
    case 'K': {
        // The reply has at least 28 characters: the start of the last J data when that is long
        // enough, otherwise J padded to four digits plus 24 zeros. Before any J it is all zeros.
        const QByteArray j = m_last.value({'A', 'J'});
        return j.size() >= 28 ? j.left(28) : j.leftJustified(4, '0') + QByteArray(24, '0');
    }
    case 'L': return QByteArray("016F0170");   // 36.7 and 36.8 °C
    // Reads back the first four digits of the last M; the default serves until an M has come.
    case 'N': return m_last.value({'A', 'M'}, "0172").left(4);
    // The second number grows by 8000 per index: index 2 gives 16000, sent as 00003E80.
    case 'O': return QByteArray("42C80000") + digits(quint32(hex(r.data, 0, 4)) * 8000u, 8);
    case 'P': return QByteArray("0000");
    case 'R': return m_last.value({'A', 'S'}, "0000").left(4);
    }
    return std::nullopt;
}

std::optional<QByteArray> SimUnits::axisCommand(const SimRequest &r)
{
    // A reference, so that L and R change the same positions M reports; each unit has its own
    // three.
    auto &position = m_position[r.unit];
    switch (r.command) {
    case 'G': case 'J': case 'N': case 'O': case 'P':
        return QByteArray();
    case 'H': return QByteArray("05");
    case 'I': return digits(100, 8) + digits(200, 8) + digits(300, 8);
    case 'K': {
        const QByteArray j = m_last.value({r.unit, 'J'});
        // A 32-digit J loses its first two digits and leaves 30, the length of the default: three
        // groups of ten.
        return j.size() == 32 ? j.mid(2) : QByteArray("00C804B028" "0064025828" "0064025828");
    }
    case 'L': {
        const int mask = hex(r.data, 0, 2);
        for (int axis = 0; axis < 3; ++axis) {
            // Each axis has a fixed place in the data even when its bit is clear. Mask 05 moves
            // axes 0 and 2, read from positions 2 and 18, and axis 1 keeps its position. FFFFFFFF
            // is read as -1.
            if (mask & (1 << axis))
                position[axis] = qint32(r.data.mid(2 + 8 * axis, 8).toUInt(nullptr, 16));
        }
        return QByteArray();
    }
    case 'M':
        return digits(quint32(position[0]), 8) + digits(quint32(position[1]), 8)
            + digits(quint32(position[2]), 8);
    case 'Q': return QByteArray("00");
    case 'R': {
        // The mask has four digits here, not two as in L.
        const int mask = hex(r.data, 0, 4);
        for (int axis = 0; axis < 3; ++axis) {
            if (mask & (1 << axis))
                position[axis] = 0;
        }
        return QByteArray();
    }
    case 'S':
        // With data the command stores the first four characters; without data it reads them back,
        // followed by four zeros.
        if (!r.data.isEmpty()) {
            m_sensitivity[r.unit] = r.data.left(4);
            return QByteArray();
        }
        return m_sensitivity.value(r.unit, "0096") + "0000";
    }
    return std::nullopt;
}

std::optional<QByteArray> SimUnits::capillaryCommand(const SimRequest &r)
{
    switch (r.command) {
    case 'G':
        // A run's reading takes precedence over the fixed one and stays until the next I, so G may
        // be asked repeatedly. A negative reading stands for a malformed answer.
        if (m_capillaryRun && *m_capillaryRun < 0)
            return QByteArray("4");   // too short: a bad frame
        return digits(m_capillaryRun ? quint16(*m_capillaryRun) : m_capillaryReading, 4);
    case 'I':
        m_capillaryRun.reset();
        if (!m_capillaryReadings.isEmpty())
            m_capillaryRun = m_capillaryReadings.takeFirst();
        return QByteArray();
    case 'H': case 'L': return QByteArray();
    }
    return std::nullopt;
}

void SimUnits::setMemory(char unit, const QByteArray &image)
{
    std::lock_guard lock(m_mutex);
    // Cut or filled to the full size, so the range check in commonCommand() keeps its meaning.
    m_memory[unit] = image.leftJustified(MemorySize, '\xFF', true);
}

QByteArray SimUnits::memory(char unit) const
{
    std::lock_guard lock(m_mutex);
    return m_memory.value(unit);
}

QList<SimUnits::MemoryOp> SimUnits::memoryJournal() const
{
    std::lock_guard lock(m_mutex);
    // Copied element by element, so the caller's list shares no storage with the one the lock
    // guards.
    return QList<MemoryOp>(m_memoryJournal.cbegin(), m_memoryJournal.cend());
}

QList<SimRequest> SimUnits::requests() const
{
    std::lock_guard lock(m_mutex);
    // A list of its own (see SimAnalyser::journal).
    return QList<SimRequest>(m_requests.cbegin(), m_requests.cend());
}

void SimUnits::clearJournal()
{
    std::lock_guard lock(m_mutex);
    m_memoryJournal.clear();
    m_requests.clear();
}

void SimUnits::setStatusSequence(char unit, const QList<int> &statuses)
{
    std::lock_guard lock(m_mutex);
    m_statuses[unit] = statuses;
}

void SimUnits::silence(char unit, char command, int times)
{
    std::lock_guard lock(m_mutex);
    m_silence[qMakePair(unit, command)] = times;
}

void SimUnits::corruptWrite(char unit, int address, quint8 value)
{
    std::lock_guard lock(m_mutex);
    // Takes effect at the next write to the address; the byte now in memory stays as it is.
    m_corrupt[qMakePair(unit, address)] = value;
}

void SimUnits::setReply(char unit, char command, const QByteArray &data)
{
    std::lock_guard lock(m_mutex);
    // Stays until replaced, and also keeps the built-in command from running: with a reply set for
    // C, no memory is written.
    m_replies[qMakePair(unit, command)] = data;
}

void SimUnits::setVersion(char unit, const QByteArray &version)
{
    std::lock_guard lock(m_mutex);
    m_version[unit] = version;
}

QByteArray SimUnits::lastData(char unit, char command) const
{
    std::lock_guard lock(m_mutex);
    return m_last.value(qMakePair(unit, command));
}

std::optional<QByteArray> SimUnits::scriptedCommand(const SimRequest &r)
{
    if (r.unit == 'A' && r.command == 'P' && m_overflowWord)
        return digits(quint32(*m_overflowWord), 4);
    if (r.unit == 'B' && r.command == 'H' && m_liquidSensors)
        return digits(quint32(*m_liquidSensors), 2);
    if (r.unit != 'A' || !m_script)
        return std::nullopt;
    switch (r.command) {
    case 'H':
        m_testPolls = 0;
        return QByteArray();
    case 'I': {
        if (m_script->states.isEmpty())
            return std::nullopt;
        // The last state repeats once the list is used up. With normalDecay(10) the first poll
        // gives 011388, and the fifth and later ones give 04000A.
        const auto [state, value] = m_script->states.at(qMin(m_testPolls, int(m_script->states.size()) - 1));
        ++m_testPolls;
        return digits(quint32(state), 2) + digits(quint32(value), 4);
    }
    case 'O': {
        const int index = hex(r.data, 0, 4);
        if (index >= m_script->points.size())
            return std::nullopt;
        const auto [time, rate] = m_script->points.at(index);
        quint32 bits;
        std::memcpy(&bits, &rate, 4);
        // Both numbers go out high digit first, unlike in memory: the rate as its float bits, the
        // time as clock ticks. At a clockHz of 1000, time 0.5 becomes 500, sent as 000001F4.
        return digits(bits, 8) + digits(quint32(qRound64(double(time) * m_script->clockHz)), 8);
    }
    }
    return std::nullopt;
}

SimUnits::TestScript SimUnits::TestScript::normalDecay(int points)
{
    TestScript s;
    // The value sent with states 3 and 4 is a number of points, half of them and then all. Ten
    // points run from 210 at time 0 to 192 at 4.5; up to 106 points the rate does not fall below
    // zero.
    s.states = {{1, 5000}, {1, 15000}, {2, 21000}, {3, points / 2}, {4, points}};
    for (int i = 0; i < points; ++i)
        s.points.append({0.5f * float(i), 210.0f - 2.0f * float(i)});
    return s;
}

SimUnits::TestScript SimUnits::TestScript::neverAccelerates()
{
    TestScript s;
    // A single state repeats on every poll, so the test never gets past state 1.
    s.states = {{1, 300}};
    return s;
}

SimUnits::TestScript SimUnits::TestScript::resetMidTest()
{
    TestScript s;
    // The closing state 0 repeats, so the unit stays in it after dropping out of state 3.
    s.states = {{2, 21000}, {3, 3}, {0, 0}};
    s.points = {{0.0f, 200.0f}, {0.5f, 180.0f}, {1.0f, 160.0f}};
    return s;
}

SimUnits::TestScript SimUnits::TestScript::wrongTime()
{
    TestScript s;
    s.states = {{2, 21000}, {4, 3}};
    // The first two points carry the same time, 1.5, so time does not advance between them.
    s.points = {{1.5f, 200.0f}, {1.5f, 180.0f}, {2.0f, 160.0f}};
    return s;
}

SimUnits::TestScript SimUnits::TestScript::wrongShearRate()
{
    TestScript s;
    s.states = {{2, 21000}, {4, 3}};
    // The rate rises from 180 to 185 at the last point, while the times stay in order.
    s.points = {{0.0f, 200.0f}, {0.5f, 180.0f}, {1.0f, 185.0f}};
    return s;
}

SimUnits::TestScript SimUnits::TestScript::curve(const QList<QPair<float, float>> &points)
{
    TestScript s;
    // The count comes from the list itself, so state 4 announces exactly the points O can deliver.
    s.states = {{2, 21000}, {4, int(points.size())}};
    s.points = points;
    return s;
}

SimUnits::TestScript SimUnits::TestScript::cassonSample(double c0, double c1, const QList<double> &shearRates)
{
    // rawCurve() turns the Casson model and the shear rates into points, whose x is used as the
    // time and y as the rate.
    const std::vector<CPointF> raw = CaliFixture::rawCurve(
        [=](double s) { return CaliFixture::casson(c0, c1, s); },
        std::vector<double>(shearRates.begin(), shearRates.end()));
    QList<QPair<float, float>> points;
    for (const CPointF &p : raw)
        points.append({p.x, p.y});
    return curve(points);
}

SimUnits::TestScript SimUnits::TestScript::fourPoints()
{
    return curve({{0.0f, 200.0f}, {1.0f, 150.0f}, {2.0f, 100.0f}, {3.0f, 60.0f}});
}

SimUnits::TestScript SimUnits::TestScript::startsBelow50()
{
    // The first rate is already 45, so no point reaches 50.
    return curve({{0.0f, 45.0f}, {1.0f, 40.0f}, {2.0f, 30.0f}, {3.0f, 20.0f}, {4.0f, 10.0f}, {5.0f, 5.0f}});
}

void SimUnits::setCapillaryReading(quint16 value)
{
    std::lock_guard lock(m_mutex);
    m_capillaryReading = value;
}

void SimUnits::setCapillaryReadings(const QList<int> &readings)
{
    std::lock_guard lock(m_mutex);
    m_capillaryReadings = readings;
    m_capillaryRun.reset();
}

void SimUnits::setTestScript(const TestScript &script)
{
    std::lock_guard lock(m_mutex);
    m_script = script;
    // The new script starts at its first state even when no H comes before the next poll.
    m_testPolls = 0;
}

void SimUnits::setOverflowWord(int word)
{
    std::lock_guard lock(m_mutex);
    // Answers P of unit A, with or without a test script.
    m_overflowWord = word;
}

void SimUnits::setLiquidSensors(int bits)
{
    std::lock_guard lock(m_mutex);
    m_liquidSensors = bits;
}

int SimUnits::testPolls() const
{
    std::lock_guard lock(m_mutex);
    return m_testPolls;
}

void SimUnits::setUnitPresent(char unit, bool present)
{
    std::lock_guard lock(m_mutex);
    // Removing the letter first keeps it in the list once, even when the unit is set present
    // twice. Its memory and version are untouched, so a unit that returns has what it had before.
    m_units.replace(QByteArray(1, unit), QByteArray());
    if (present)
        m_units.append(unit);
}
