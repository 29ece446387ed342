#pragma once

#include "support/Pty.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// One request frame as the simulated analyser received it.
struct SimRequest
{
    char unit = 0;
    char command = 0;
    QByteArray data;    // parameter characters between the command letter and the CRC
    QByteArray frame;   // the whole frame, CR included
    bool crcOk = false;
};

// The analyser on the far side of a pseudo-terminal: the product opens portPath() like any
// serial port. Requests are parsed with the simulator's own CRC code; each unit the model
// has answers through its command handler table, absent units stay silent. Faults can be
// switched on to test the product's transport. Event-driven: either start() a thread that
// waits on the line, or call pump() from the test; the simulator keeps no timers.
class SimAnalyser
{
public:
    // Reply data (the characters after the command letter) for a request, or nullopt to
    // stay silent. Runs on the simulator's thread under its lock; may call the simulator.
    using Handler = std::function<std::optional<QByteArray>(const SimRequest &)>;

    enum class Fault
    {
        None,
        Silence,        // no reply at all
        WrongCrc,       // CRC digits off by one
        LowerCaseCrc,   // CRC digits in lower case (valid)
        ShortReply,     // '>', unit, command, CR: too short to be a frame
        NoCr,           // the frame without its closing CR
        NoiseBefore,    // amount bytes of line noise (no '>', no CR) before the frame
        FalseStart,     // a broken frame start ('>' unit "?!") before the real frame
        SplitReply,     // the frame in two writes, the first of amount bytes, a short gap between
        LateReply,      // held back until releaseLate()
        AfterTimeout,   // written amount ms after the request (default: just past the
                        // product's 100 ms time-out); later requests wait behind it
        OtherUnit,      // the reply names the next unit letter
        OtherCommand,   // the reply names the next command letter
        Flood,          // amount bytes of '>' instead of a reply, written at once
        Trickle,        // amount bytes of '>' one by one, the byte hook after each
    };

    explicit SimAnalyser(const QByteArray &units = "ABCD");
    ~SimAnalyser();
    SimAnalyser(const SimAnalyser &) = delete;
    SimAnalyser &operator=(const SimAnalyser &) = delete;

    QString portPath() const;

    void start();   // a thread answers requests as they come
    void stop();
    // Handles what arrives within timeoutMs (test-driven mode); returns requests answered.
    int pump(int timeoutMs = 0);

    void setUnitPresent(char unit, bool present);
    bool unitPresent(char unit) const;
    // Handler for one unit's command; without one, a present unit echoes with no data.
    void setHandler(char unit, char command, Handler handler);

    // The fault applies to the next `times` replies (-1: until changed).
    void setFault(Fault fault, int times = -1, int amount = 0);
    void setByteHook(std::function<void()> hook);
    // Replies go out byte by byte at the pace of a real line of this many baud (10 bits a
    // byte); 0: each reply in one write.
    void setLinePace(quint32 baud);
    // Writes the reply held back by LateReply; false when none is held.
    bool releaseLate();

    QList<SimRequest> journal() const;
    void clearJournal();

    void sendRaw(const QByteArray &bytes);
    // The analyser goes away: the master side closes, the product's line hangs up.
    void hangUp();
    // A device path that stays the analyser's across unplug() and replug(): a link to the
    // current pseudo-terminal in a folder of its own, as a USB adapter keeps its name.
    QString stablePath();
    // The adapter is pulled: the line's thread stops, the master side closes (the product's
    // line hangs up) and the stable path leads nowhere.
    void unplug();
    // It is plugged in again: a new pseudo-terminal behind the same stable path; the
    // line's thread answers again when it ran before.
    void replug();

    // A frame built with the simulator's own CRC.
    static QByteArray buildFrame(char unit, char command, const QByteArray &data = {});

private:
    void run(std::stop_token stop);
    int handleInput();
    void answer(const SimRequest &request);
    void writeAll(const QByteArray &bytes);

    std::unique_ptr<Pty> m_pty;
    std::unique_ptr<QTemporaryDir> m_linkDir;
    bool m_runBeforeUnplug = false;
    int m_stopFd = -1;
    std::jthread m_thread;

    // Guards everything below; recursive so handlers may call back in.
    mutable std::recursive_mutex m_mutex;
    QByteArray m_units;
    QMap<QPair<char, char>, Handler> m_handlers;
    QByteArray m_input;
    QList<SimRequest> m_journal;
    Fault m_fault = Fault::None;
    int m_faultTimes = 0;
    int m_faultAmount = 0;
    std::function<void()> m_byteHook;
    quint32 m_paceBaud = 0;
    QByteArray m_late;
};
