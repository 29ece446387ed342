#pragma once

#include "analyser/CCommandResult.h"
#include "analyser/CParamBlock.h"

#include <QByteArray>
#include <QMap>
#include <functional>
#include <mutex>

class CDeviceDriver;
class IStream;

// One analyser unit on the serial line: builds and exchanges one frame per command and
// offers what every unit understands (version, status, memory, reset, stop), the wait for
// a ready unit and the chunked transfer of a memory block. Commands never raise: every
// failure is in the returned code, and a failed command leaves its outputs untouched.
// Objects hold no lock; each exchange is atomic in the transport, multi-frame operations
// are kept apart by the bus connection's locks.
class CDeviceDesc
{
public:
    // driverSlot is the bus connection's driver member, so that a reconnection that
    // replaces the driver takes effect in every unit at once; never owned.
    CDeviceDesc(CDeviceDriver **driverSlot, int unit);
    virtual ~CDeviceDesc();
    CDeviceDesc(const CDeviceDesc &) = delete;
    CDeviceDesc &operator=(const CDeviceDesc &) = delete;

    virtual CCommandResult Transact(const char *request, int length, char *reply, int replySize,
                                    int *replyLength);
    // 'A': the unit's version text; with keep it is stored and parsed as "%u.%u.%u".
    virtual CCommandResult ReadVersion(QByteArray *text, bool keep);
    // 'B': the code is the status word (0 ready, 1 busy), or a unit error for bit 15.
    virtual CCommandResult ReadStatus();
    // 'C' / 'D': at most 8 bytes of unit memory at a 16-bit address.
    virtual CCommandResult WriteMemory(const quint8 *data, int count, int address);
    virtual CCommandResult ReadMemory(quint8 *data, int count, int address);
    virtual CCommandResult Reset();   // 'E'
    virtual CCommandResult Stop();    // 'F'
    // Polls the status until the unit is ready, sleeping sleepMs on the platform clock
    // while it is busy; ends early on a unit error or five transport failures in a row.
    virtual CCommandResult WaitReady(int sleepTime);
    // Memory blocks in 8-byte chunks, each tried 10 times; the code is the byte count.
    virtual CCommandResult WriteBlock(const quint8 *data, int length, int address);
    virtual CCommandResult ReadBlock(quint8 *data, int length, int address);

    // The unit's parameter block, or null for a unit without one.
    virtual CParamBlock *Params() { return nullptr; }
    // Saves the working copy into a stream; false when nothing was written (*error says why).
    virtual bool SaveParams(IStream &stream, QString *error = nullptr);
    virtual CParamBlock::LoadResult LoadParams(IStream &stream);
    virtual void ResetParams();
    bool IsValid() const;

    int GetAddress() const { return m_unit; }
    int SetAddress(int unit);
    QByteArray GetVersion() const { return m_version; }
    unsigned VersionMajor() const { return m_versionNumbers[0]; }
    unsigned VersionMinor() const { return m_versionNumbers[1]; }
    unsigned VersionBuild() const { return m_versionNumbers[2]; }

    // With the simulation switch nothing is sent and every command reports code 0; the
    // reply is the simulated unit's (SimulatedReply), so a read gives the unit's default or
    // the value last written to it, never the bytes of its own request.
    void SetSimulated(bool simulated) { m_simulated = simulated; }
    bool IsSimulated() const { return m_simulated; }

    // Builds '>', the unit letter, the payload (format starting with the command letter),
    // CRC and CR into a FrameBufferSize buffer; returns the frame length.
    int FormatCommand(char *out, const char *format, ...) __attribute__((format(printf, 3, 4)));

    // How often callers send a command while it fails, and a chunk of a block transfer.
    static constexpr int Tries = 10;
    static constexpr int ChunkSize = 8;
    // Sends a command up to `tries` times while its code has a failure bit.
    static CCommandResult Repeat(const std::function<CCommandResult()> &command, int tries = Tries);
    // The same, then CDeviceException when it still fails.
    static CCommandResult RepeatOrThrow(const std::function<CCommandResult()> &command,
                                        int tries = Tries);

protected:
    // Exchanges a frame built in buffer (FrameBufferSize bytes), which then holds the reply;
    // *replyLength (may be null) gets the reply's length.
    CCommandResult Exchange(char *buffer, int length, int *replyLength = nullptr);
    // The same for a command whose reply carries exactly dataChars characters: a reply of
    // any other length is a bad frame, so that a late reply to an earlier request of the
    // same letters (another count, another field set) is never taken as this one's.
    CCommandResult ExchangeFixed(char *buffer, int length, int dataChars);
    // Sends a command of a format and its arguments that has no reply fields.
    CCommandResult Simple(const char *format, ...) __attribute__((format(printf, 2, 3)));
    // A bad-frame result of this unit for an accepted reply too short for its fields.
    CCommandResult ShortReply(CCommandResult result) const;
    // A unit without a block records whether its (empty) load went through.
    void SetNoBlockValid(bool valid);
    // The simulated unit's reply data (the characters after the command letter) to a
    // request's data; called under the simulation's lock. Here: the status (ready), the
    // unit memory (what was written, else zero) and an empty echo for anything else.
    virtual QByteArray SimulatedReply(char command, const QByteArray &data);
    // Four hex digits of a 16-bit value, as the units send them.
    static QByteArray Hex4(int value);

private:
    int MemoryFrame(char *buffer, char command, int address, int count, const quint8 *data) const;
    CCommandResult SimulatedTransact(const char *request, int length, char *reply, int replySize,
                                     int *replyLength);

    CDeviceDriver **m_driverSlot;
    int m_unit;
    bool m_simulated = false;
    QByteArray m_version;
    unsigned m_versionNumbers[3] = {0, 0, 0};
    bool m_noBlockValid = false;   // a unit without a block: set by LoadParams
    std::mutex m_simMutex;         // the simulated unit's state, subclasses' included
    QMap<int, quint8> m_simMemory; // guarded by m_simMutex: bytes written to the unit
};
