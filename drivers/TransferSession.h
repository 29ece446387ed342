#pragma once

#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <cstdint>

class CComm;
class CProgressDlg;

// One operator-started transfer of a module that fetches an instrument's stored results
// (Vestro, Wixor): the port is open and the wait dialog up for the session's life, and
// both go when it ends. Everything runs on the calling (UI) thread; the waits poll the
// port and the dialog's Cancel and count time on the platform clock, so tests move it on.
class TransferSession
{
public:
    // The bytes of the opening exchange: call is sent every 5000 ms until the instrument
    // answers with ready, then start asks it to send; cancel tells it the operator gave up.
    struct Protocol
    {
        quint32 baud;
        uint8_t call;
        uint8_t ready;
        uint8_t start;
        uint8_t cancel;
    };

    static constexpr quint64 kWaitMs = 5000;

    // caption: the module's name, over its message boxes.
    TransferSession(CComm &port, const Protocol &protocol, const QString &caption);
    ~TransferSession();
    TransferSession(const TransferSession &) = delete;
    TransferSession &operator=(const TransferSession &) = delete;

    // Opens the port and sets the line, puts up the wait dialog, calls the instrument
    // until it answers and asks it to send. false when the transfer ended on the way
    // (its message shown, or cancelled with the cancel byte sent).
    bool Begin(int portNumber);

    // One pass of a waiting loop: handles the pending events and answers whether Cancel
    // was pressed; a press sends the cancel byte. A port closed under the session (the
    // module closed meanwhile) ends it too, silently.
    bool Cancelled();
    // Lets the platform clock run on by one poll step.
    void Idle();
    quint32 Waiting();
    bool Read(void *buffer, quint32 count);
    bool ReadSome(void *buffer, quint32 count, quint32 *done);
    void Send(uint8_t byte);
    // Milliseconds since the given tick of the platform clock, and that clock now.
    static quint64 Since(quint64 tick);
    static quint64 Now();

    void Fail(const QString &text);     // stop icon
    void Inform(const QString &text);   // no icon

private:
    CComm &m_port;
    Protocol m_protocol;
    QString m_caption;
    QPointer<CProgressDlg> m_pProgress;
};
