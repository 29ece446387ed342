#pragma once

#include "sim/SimAnalyser.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <array>
#include <mutex>
#include <optional>

// What the analyser's four units do with their commands: the common set (version, status,
// memory, reset, stop), the test unit's cell, the motor and pump units' axes and the
// capillary unit's reading. Each unit keeps a memory image; the memory transfers are
// journalled chunk by chunk. install() adds the handlers to a SimAnalyser on a
// pseudo-terminal; handle() answers in process. Parameter layouts here are written apart
// from the product's.
class SimUnits
{
public:
    struct MemoryOp
    {
        char unit;
        char command;   // 'C' write, 'D' read
        int address;
        int count;
        friend bool operator==(const MemoryOp &, const MemoryOp &) = default;
    };

    static constexpr int MemorySize = 512;

    explicit SimUnits(const QByteArray &units = "ABCD");

    // Adds a handler for every command of every unit to the line's table.
    void install(SimAnalyser &line);
    // The reply data for a request; nullopt: the unit stays silent.
    std::optional<QByteArray> handle(const SimRequest &request);

    // A unit as it leaves the factory (erased memory) and one that was configured.
    static QByteArray freshImage();
    static QByteArray configuredImage(char unit);
    // The configured test unit ('A') carrying the given calibration data in its block.
    static QByteArray testUnitImage(const QByteArray &calibration);
    void setMemory(char unit, const QByteArray &image);
    QByteArray memory(char unit) const;

    QList<MemoryOp> memoryJournal() const;
    QList<SimRequest> requests() const;   // every request handled, in order
    void clearJournal();

    // Statuses that 'B' gives in turn before it answers ready (0).
    void setStatusSequence(char unit, const QList<int> &statuses);
    // The next `times` requests of a command are not answered (-1: never again).
    void silence(char unit, char command, int times);
    // The unit stores value instead of what it was sent for this address.
    void corruptWrite(char unit, int address, quint8 value);
    // Fixed reply data for a command (the characters after the command letter).
    void setReply(char unit, char command, const QByteArray &data);
    void setVersion(char unit, const QByteArray &version);
    // The data of the last request of a command ("" when none came).
    QByteArray lastData(char unit, char command) const;

    // A rotational test as the test unit runs it once 'H' has started it: what 'I' reports
    // poll by poll (the last entry repeats) and the points 'O' gives; an index beyond the
    // points is not answered. Times go out as clock counts of clockHz (the configured
    // image's clock).
    struct TestScript
    {
        QList<QPair<int, int>> states;       // (state, value) per 'I'
        QList<QPair<float, float>> points;   // (time s, shear rate 1/s)
        double clockHz = 4000000.0;

        // Accelerates, stabilises, measures half the points, then all of them.
        static TestScript normalDecay(int points);
        // Stays accelerating at a low shear rate for ever.
        static TestScript neverAccelerates();
        // Shows three points while testing, then the unit was reset: idle.
        static TestScript resetMidTest();
        // Three points, the second with the time of the first.
        static TestScript wrongTime();
        // Three points, the third faster than the second.
        static TestScript wrongShearRate();
        // Measures the given curve at once, all points ready.
        static TestScript curve(const QList<QPair<float, float>> &points);
        // A sample of known Casson coefficients against the calibration tests' Newtonian
        // standards (CaliFixture): 240 1/s at t = 0, then the given shear rates.
        static TestScript cassonSample(double c0, double c1, const QList<double> &shearRates);
        // A curve of four points, too short to be stored at once.
        static TestScript fourPoints();
        // A curve whose first shear rate is below 50 1/s.
        static TestScript startsBelow50();
    };
    void setTestScript(const TestScript &script);
    // What 'G' of the capillary unit reads (by default 1234).
    void setCapillaryReading(quint16 value);
    // What the next capillary measurements read, one a start ('I'); a negative one fails:
    // its 'G' replies are bad frames. Afterwards the single reading above holds again.
    void setCapillaryReadings(const QList<int> &readings);
    // 'P' of the test unit: bit 0 liquid overflow in the cell.
    void setOverflowWord(int word);
    // 'H' of the motor unit: the liquid-sensor bits.
    void setLiquidSensors(int bits);
    // A unit that is switched off answers nothing, its memory kept.
    void setUnitPresent(char unit, bool present);
    // How many 'I' polls the running script has answered.
    int testPolls() const;

    // Run sequences. After each pump move ('L' of 'C') the next `polls` 'Q' report the
    // moved axes busy; an overflow ('P' of the test unit, bit 0) is raised once the pump
    // has made `move` moves (1: the first; 0: never).
    void setPumpBusyPolls(int polls);
    void setOverflowOnPumpMove(int move);
    int pumpMoves() const;
    // The cutting disc as the test unit's last 'G' left it.
    bool cuttingDiscRunning() const;
    // After 'L' or 'H' of the capillary unit its next `polls` 'B' answer busy.
    void setCapillaryBusyPolls(int polls);
    // While held, the capillary unit answers every 'B' busy, whatever its busy polls.
    void holdCapillaryBusy(bool hold);
    // While held, the test unit's 'I' reports a test under way with no point yet, the
    // script standing still.
    void holdTest(bool hold);
    // The tray as the needle's liquid-level search ('N' of the motor unit) meets it: a
    // tube whose surface stands at needle Z under turntable X and arm Y. Once a tube is
    // set, a search finds the surface of the tube under the needle (the needle stops the
    // further steps below it, at most at the limit), or, where there is none, goes to the
    // limit and the next 'B' reports no liquid (0x8107).
    void setTube(qint32 turntableX, qint32 armY, qint32 surfaceZ);
    // The next `runs` test starts ('H' of the test unit) fail: their first 'I' reports idle.
    void failTests(int runs);
    // Replies for a command given in turn, before any other answer; once they are used
    // up the command is answered as before.
    void queueReplies(char unit, char command, const QList<QByteArray> &replies);
    // The liquid-level searches ('N' of the motor unit) in turn: a level >= 0 is found
    // there (the needle's Z); a negative one finds no liquid, and the next status
    // request of the motor unit reports the unit error 0x8107.
    void setLevelSearches(const QList<int> &levels);
    // The requests of one unit, of one of its commands when given, in order.
    QList<SimRequest> requests(char unit, char command = 0) const;

    // The document's monitor: replies a command gives in turn, one a request (nullopt:
    // the request is not answered, a failed read); the last one stays. For the test
    // unit's temperature ('L' of 'A') and the pump unit's liquid word ('H' of 'C').
    void setReplySequence(char unit, char command, const QList<std::optional<QByteArray>> &replies);
    // How many requests of the command have come.
    int requestCount(char unit, char command) const;

private:
    std::optional<QByteArray> commonCommand(const SimRequest &r);
    std::optional<QByteArray> testCommand(const SimRequest &r);
    std::optional<QByteArray> axisCommand(const SimRequest &r);
    std::optional<QByteArray> capillaryCommand(const SimRequest &r);
    std::optional<QByteArray> scriptedCommand(const SimRequest &r);
    std::optional<QByteArray> runCommand(const SimRequest &r);
    // The next reply of a command's sequence; false when it has none.
    bool sequenceReply(const SimRequest &r, std::optional<QByteArray> &reply);

    // Guards everything below; handlers run on the line's thread.
    mutable std::recursive_mutex m_mutex;
    QByteArray m_units;
    QMap<char, QByteArray> m_memory;
    QMap<char, QByteArray> m_version;
    QMap<char, QList<int>> m_statuses;
    QMap<QPair<char, char>, int> m_silence;
    QMap<QPair<char, char>, QByteArray> m_replies;
    QMap<QPair<char, char>, QByteArray> m_last;
    QMap<QPair<char, int>, quint8> m_corrupt;
    QMap<char, std::array<qint32, 3>> m_position;
    QMap<char, QByteArray> m_sensitivity;
    QList<MemoryOp> m_memoryJournal;
    QList<SimRequest> m_requests;
    std::optional<TestScript> m_script;
    int m_testPolls = 0;
    std::optional<int> m_overflowWord;
    std::optional<int> m_liquidSensors;
    quint16 m_capillaryReading = 1234;
    QList<int> m_capillaryReadings;
    std::optional<int> m_capillaryRun;   // the reading of the measurement under way
    // Run sequences (runCommand).
    int m_pumpBusyPolls = 0;
    int m_pumpBusyLeft = 0;
    int m_pumpBusyMask = 0;
    int m_overflowOnMove = 0;
    int m_pumpMoves = 0;
    bool m_discRunning = false;
    int m_capillaryBusyPolls = 0;
    int m_capillaryBusyLeft = 0;
    bool m_capillaryHeld = false;
    bool m_testHeld = false;
    QMap<QPair<qint32, qint32>, qint32> m_tubes;
    bool m_levelMissed = false;
    int m_failingRuns = 0;
    bool m_runFails = false;
    QMap<QPair<char, char>, QList<QByteArray>> m_queued;
    QList<int> m_levels;
    bool m_noLiquidPending = false;
    QMap<QPair<char, char>, QList<std::optional<QByteArray>>> m_sequences;
};
