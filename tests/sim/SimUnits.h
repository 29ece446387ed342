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

private:
    std::optional<QByteArray> commonCommand(const SimRequest &r);
    std::optional<QByteArray> testCommand(const SimRequest &r);
    std::optional<QByteArray> axisCommand(const SimRequest &r);
    std::optional<QByteArray> capillaryCommand(const SimRequest &r);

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
};
