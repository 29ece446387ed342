#pragma once

#include "brontil/base/CommTypes.h"
#include "platform/CObject.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <thread>

// One serial port on a POSIX terminal device, in raw mode: no echo, no CR/LF translation,
// no software flow control unless the settings ask for it.
//
// Reads and writes succeed only when every byte moved within the time-outs. Closing the
// port wakes every thread blocked in a read, write or event wait on it; such a call then
// fails. An optional monitor thread reports received bytes to a callback (or OnEvent).
//
// Callers serialise their transfers on one object. Open, Close, StartMonitor and
// StopMonitor may come from any thread, the monitor's callback included. They wait at most
// MonitorStopMs for the monitor to end: a monitor whose callback blocks longer is left to
// finish on its own, and once that callback returns it touches nothing of the port.
// Its archive form is the port number and the 28-byte settings structure.
class CComm : public CObject
{
    DECLARE_SERIAL(CComm)

public:
    // Called on the monitor thread with (this port, event bits, bytes in the input queue).
    using Callback = std::function<void(CComm *port, quint32 events, quint32 inQueue)>;

    // How long closing, reopening or stopping waits for the monitor thread to end.
    static constexpr int MonitorStopMs = 5000;

    explicit CComm(Callback callback = {});
    ~CComm() override;
    CComm(const CComm &) = delete;
    CComm &operator=(const CComm &) = delete;

    void SetOwner(Callback callback);   // only while no monitor runs

    // A device path ("/dev/ttyUSB0"), a port name ("COM3", mapped through the settings) or
    // a device name below /dev ("ttyUSB0"). Closes an open port first.
    virtual bool Open(const char *name);
    virtual bool Open(int port);   // "COM<port>"
    virtual bool Close();          // always true

    virtual bool Read(void *buffer, quint32 count, quint32 *done = nullptr);
    virtual bool Write(const void *buffer, quint32 count, quint32 *done = nullptr);
    // Takes what the input queue holds, up to count bytes, in one system call; waits for
    // the first byte within the read time-outs (multiplier of one byte plus the constant).
    // false when nothing arrived in time or the port closed.
    virtual bool ReadSome(void *buffer, quint32 count, quint32 *done);
    // true when an event of the mask occurs within ms (EV_RXCHAR: bytes arrive).
    virtual bool WaitEvent(quint32 ms, quint32 mask);
    virtual bool StartMonitor(quint32 mask);
    virtual bool StopMonitor();
    // Receives monitor events when no callback is set; does nothing by default.
    virtual void OnEvent(quint32 events, quint32 inQueue);

    // Fills dcb from the open port's state (or the closed-port defaults) and the arguments;
    // does not apply it.
    void InitDCB(DCB *dcb, quint32 baud, quint8 byteSize, quint8 parity, quint8 stopBits);
    bool SetCommState(DCB *dcb);   // keeps a copy as the object's settings, then applies
    bool GetCommState(DCB *dcb);
    bool SetSetting(quint32 baud, quint8 byteSize, quint8 parity, quint8 stopBits);
    DCB *GetDCB() { return &m_dcb; }
    bool SetCommTimeouts(const COMMTIMEOUTS *timeouts);
    bool GetCommTimeouts(COMMTIMEOUTS *timeouts);
    bool EscapeCommFunction(quint32 function);

    bool IsOpen() const;
    // A transfer found the device gone (EIO, ENXIO, ENODEV) or the line hung up since the
    // port was opened: nothing more will pass until it is closed and opened again.
    bool IsLineLost() const { return m_lineLost; }
    bool IsMonitoring() const;
    quint16 GetPort() const;
    QString GetName() const { return QStringLiteral("COM%1").arg(GetPort()); }
    QString GetDevicePath() const;
    quint32 GetEventMask() const;
    quint32 GetBytesInQueue();
    bool ClearInQueue();

    // Port number and settings; loading touches no device (no open, close or set-up).
    void Serialize(CArchive &ar) override;

    // The machine's serial devices (those with real hardware behind them, USB and ACM
    // adapters) and the extra devices named in the settings. false when /sys cannot be read.
    // The system console is never listed.
    static bool EnumPort(QStringList &names);
    // The same over another file-system tree: sysRoot stands for /sys, devRoot for /dev.
    static bool EnumPortAt(const QString &sysRoot, const QString &devRoot, QStringList &names);
    // The device path a port name leads to.
    static QString DevicePathOf(const QString &name);
    // The open object of a port number (ports opened as "COM<n>"), nullptr when none.
    static CComm *Lookup(quint16 port);

private:
    class IoScope;   // one transfer's hold on the descriptor
    struct MonitorState;
    // A monitor taken from the port, ended (within MonitorStopMs) when this goes.
    class MonitorHandoff
    {
    public:
        MonitorHandoff() = default;
        MonitorHandoff(std::jthread thread, std::shared_ptr<MonitorState> state);
        MonitorHandoff(MonitorHandoff &&) = default;
        MonitorHandoff &operator=(MonitorHandoff &&) = default;
        ~MonitorHandoff();
        bool Finish();   // false when the monitor was left running

    private:
        std::jthread m_thread;
        std::shared_ptr<MonitorState> m_state;
    };
    void monitorLoop(std::stop_token stop, quint32 mask, MonitorState &state);
    bool waitForBytes(int baseline, int timeoutMs, int stopFd);
    // Notes a lost line: an errno of a vanished device, or a hang-up on the descriptor.
    void noteError(int error);
    void noteHangUp(int fd);
    // After a read that took nothing (n 0 or -1): true when the call must fail (the line
    // hung up or failed), false when it may wait for bytes.
    bool readEnded(int fd, ssize_t n);
    // Both with m_controlMutex held. takeMonitor asks a running monitor to stop and hands
    // its thread out to be ended once the lock is released (never the calling monitor's
    // own); closeDevice closes the descriptor once no call uses it.
    MonitorHandoff takeMonitor();
    void closeDevice();

    // Serialises Open, Close, StartMonitor and StopMonitor; guards m_monitor. Never held
    // while a monitor is joined, so that its callback may call them too.
    mutable std::mutex m_controlMutex;
    // Guards the descriptor against Close while transfers run on it.
    mutable std::mutex m_ioMutex;
    std::condition_variable m_ioIdle;
    int m_fd = -1;              // guarded by m_ioMutex
    int m_activeIo = 0;         // guarded by m_ioMutex: calls using m_fd right now
    bool m_closing = false;     // guarded by m_ioMutex
    COMMTIMEOUTS m_timeouts;    // guarded by m_ioMutex
    quint16 m_port = 0;         // guarded by m_ioMutex
    QString m_devicePath;       // guarded by m_ioMutex
    quint32 m_eventMask = 0;    // guarded by m_ioMutex

    std::atomic<quint64> m_bytesRead {0};   // every byte Read and ReadSome took
    std::atomic<bool> m_lineLost {false};
    int m_wakeFd = -1;          // eventfd: Close wakes blocked calls
    int m_stopFd = -1;          // eventfd: StopMonitor wakes the monitor
    DCB m_dcb;
    Callback m_callback;        // set only while no monitor runs
    std::jthread m_monitor;     // guarded by m_controlMutex
    std::shared_ptr<MonitorState> m_monitorState;   // guarded by m_controlMutex
};
