#pragma once

#include "app/CopyData.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

class QLocalServer;
class QLocalSocket;

// The workstation's end of the owner and peer messages: a local socket named by its
// process id in a folder of the runtime directory that only its user can enter, and one
// connection to the owner and to each peer it sends to. Sending never blocks: frames are
// queued, and a receiver that takes nothing for kStallMs or lets kMaxBacklog bytes pile
// up is dropped. Every message received is checked against the connection's credentials.
// Lives on the UI thread.
class CPeerLink : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxBacklog = 64 * 1024;
    static constexpr int kStallMs = 3000;
    static constexpr int kCloseFlushMs = 500;

    // The owner's window handle names its socket; its process id is the only sender of
    // peer lists. Both 0 without an owner.
    CPeerLink(quint32 ownerHandle, qint64 ownerPid, QObject *parent = nullptr);
    ~CPeerLink() override;

    // The folder of the sockets, made for this user only (mode 0700); empty when there is
    // no safe one. refused receives the reason when the folder is there but is a link or
    // another user's.
    static QString SocketFolder(QString *refused = nullptr);
    static QString SocketPath(quint32 handle, QString *refused = nullptr);

    bool Listen();
    bool IsListening() const;
    quint32 OwnHandle() const;

    // The accepted messages, after the credential check.
    std::function<void(const CopyData::Message &)> onMessage;

    void SetPeers(const QList<quint32> &peers) { m_peers = peers; }
    const QList<quint32> &Peers() const { return m_peers; }

    // To the owner (nothing without one).
    void SendToHost(quint32 code, const QByteArray &data = QByteArray());
    // To every peer but zero entries and this instance.
    void BroadcastToPeers(quint32 code, const QByteArray &data = QByteArray());
    // Waits at most msecs for the frames queued to the owner to leave.
    void FlushHost(int msecs = kCloseFlushMs);

    // For tests: the receivers with an open connection.
    QList<quint32> ConnectedReceivers() const;

private:
    struct Outgoing
    {
        QLocalSocket *socket = nullptr;
        QByteArray pending;          // frames written before the connection was up
        QElapsedTimer lastProgress;  // since the queue last moved
        CopyData::Decoder decoder;   // the owner may answer on this connection
    };
    struct Incoming
    {
        CopyData::Decoder decoder;
        CopyData::Credentials credentials;
    };

    // SocketPath; a refused folder is told to the operator once, as the link is then off.
    QString CheckedSocketPath(quint32 handle);
    void SendTo(quint32 handle, const QByteArray &frame);
    void Drop(quint32 handle, const QString &why);
    void OnNewConnection();
    void Read(QLocalSocket *socket, CopyData::Decoder &decoder, const CopyData::Credentials &credentials);
    void CheckStalled();

    const quint32 m_ownerHandle;
    bool m_toldFolderRefused = false;
    const qint64 m_ownerPid;
    QLocalServer *m_server = nullptr;
    QList<quint32> m_peers;
    std::map<quint32, Outgoing> m_out;
    std::map<QLocalSocket *, Incoming> m_in;
    QTimer m_stallTimer;
};
