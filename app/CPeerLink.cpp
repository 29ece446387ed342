/*
 * Exchanges coded messages with the host program and with other instances over local sockets, each
 * named by its process's handle. Incoming connections are kept in m_in, and outgoing ones in m_out
 * are opened by the first message to a handle. Both kinds are read through Read, which checks the
 * sender's rights before calling onMessage. A receiver that fails, closes, stalls or lets too much
 * pile up is removed by Drop, and the next message to it opens a new connection.
 */
#include "app/CPeerLink.h"

#include "platform/CPrompter.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcPeers, "hemra.peers")

namespace {

QString CodeName(quint32 code)
{
    // Pads to eight hexadecimal digits, so 74 becomes 0x0000004a.
    return QStringLiteral("0x%1").arg(code, 8, 16, QLatin1Char('0'));
}

} // namespace

CPeerLink::CPeerLink(quint32 ownerHandle, qint64 ownerPid, QObject *parent)
    : QObject(parent), m_ownerHandle(ownerHandle), m_ownerPid(ownerPid)
{
    // Checking three times per stall period means a stalled receiver is noticed at most about a
    // third of the period late.
    m_stallTimer.setInterval(kStallMs / 3);
    connect(&m_stallTimer, &QTimer::timeout, this, &CPeerLink::CheckStalled);
}

// Cuts the handlers off first, so that a socket closing during destruction cannot reach the maps.
CPeerLink::~CPeerLink()
{
    for (auto &[socket, in] : m_in)
        socket->disconnect(this);
    for (auto &[handle, out] : m_out)
        out.socket->disconnect(this);
}

// Returns the folder with a trailing slash, creating it if needed, or an empty string on failure.
// The refused argument is filled only when something exists at that path that is not a folder of
// this user, which lets the caller tell that case from the others.
QString CPeerLink::SocketFolder(QString *refused)
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return QString();
    const QString folder = QDir(runtime).filePath(QStringLiteral("hemra"));
    const QByteArray path = QFile::encodeName(folder);
    // An existing entry is no error here; the checks below decide whether it can be used.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        qCWarning(lcPeers) << "cannot make the socket folder" << folder << ::strerror(errno);
        return QString();
    }
    // Only a real folder of ours will do; its mode is put right when it has drifted.
    struct stat st {};
    // lstat does not follow links, so a symbolic link fails the folder test even when it points to
    // a proper folder.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        qCWarning(lcPeers) << "the socket folder" << folder << "is not a folder of this user";
        if (refused)
            *refused = folder;
        return QString();
    }
    // Compares all permission bits, including the special ones: a folder with mode 0755 is changed
    // to 0700, and one already at 0700 is left alone.
    if ((st.st_mode & 07777) != 0700 && ::chmod(path.constData(), 0700) != 0) {
        qCWarning(lcPeers) << "cannot restrict the socket folder" << folder;
        return QString();
    }
    return folder + QLatin1Char('/');
}

// With the runtime folder /run/user/1000, handle 4321 gives /run/user/1000/hemra/4321. Sender and
// listener both build the name here, so they meet at the same file.
QString CPeerLink::SocketPath(quint32 handle, QString *refused)
{
    const QString folder = SocketFolder(refused);
    return folder.isEmpty() ? QString() : folder + QString::number(handle);
}

QString CPeerLink::CheckedSocketPath(quint32 handle)
{
    QString refused;
    const QString path = SocketPath(handle, &refused);
    if (!refused.isEmpty() && !m_toldFolderRefused) {
        // Set before the box opens, so the operator is told once per link however many messages
        // follow.
        m_toldFolderRefused = true;
        AfxMessageBox(QStringLiteral("%1 不是本用户的文件夹, 与主程序和其他实例的联系已关闭.").arg(refused), MB_ICONWARNING);
    }
    return path;
}

quint32 CPeerLink::OwnHandle() const
{
    // The process id serves as the handle, so another instance needs only that number to find this
    // one's socket.
    return quint32(::getpid());
}

bool CPeerLink::Listen()
{
    const QString path = CheckedSocketPath(OwnHandle());
    if (path.isEmpty())
        return false;
    m_server = new QLocalServer(this);
    // Has to precede listen, which creates the socket file with these access rights.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file of this process id can only be left over from an ended run.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        qCWarning(lcPeers) << "cannot listen on" << path << m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &CPeerLink::OnNewConnection);
    return true;
}

bool CPeerLink::IsListening() const
{
    return m_server && m_server->isListening();
}

void CPeerLink::OnNewConnection()
{
    // One signal can stand for several waiting connections, so the queue is emptied each time.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        const auto credentials = CopyData::PeerCredentials(socket->socketDescriptor());
        if (!credentials || credentials->uid != ::getuid()) {
            qCWarning(lcPeers) << "closed a connection of another user"
                               << (credentials ? int(credentials->uid) : -1);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The credentials are kept with the connection and used for every message that later
        // arrives on it.
        m_in[socket].credentials = *credentials;
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Looked up again on each signal, because the entry goes when the connection closes.
            const auto it = m_in.find(socket);
            if (it != m_in.end())
                Read(socket, it->second.decoder, it->second.credentials);
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            m_in.erase(socket);
            socket->deleteLater();
        });
        // Data that arrived before the handler was connected raises no new signal by itself, so it
        // is read now.
        if (socket->bytesAvailable() > 0)
            Read(socket, m_in[socket].decoder, *credentials);
    }
}

// Serves both directions. The decoder belongs to the one connection, so bytes from different
// senders cannot mix.
void CPeerLink::Read(QLocalSocket *socket, CopyData::Decoder &decoder, const CopyData::Credentials &credentials)
{
    QList<quint32> skipped;
    const QList<CopyData::Message> messages = decoder.Feed(socket->readAll(), &skipped);
    for (quint32 code : skipped)
        qCWarning(lcPeers) << "ignored an oversized message" << CodeName(code) << "from process" << credentials.pid;
    for (const CopyData::Message &message : messages) {
        // Judged by the credentials of the connection, not by the sender number inside the
        // message, which is only logged. A refused message is skipped and the connection stays
        // open.
        if (!CopyData::Accepts(message.code, credentials, ::getuid(), pid_t(m_ownerPid), m_peers)) {
            qCWarning(lcPeers) << "ignored message" << CodeName(message.code) << "claiming sender" << message.sender
                               << "from the connection of process" << credentials.pid
                               << "which may not send it";
            continue;
        }
        if (onMessage)
            onMessage(message);
    }
}

// A handle of 0 means there is no host, and the message is discarded.
void CPeerLink::SendToHost(quint32 code, const QByteArray &data)
{
    if (m_ownerHandle == 0)
        return;
    SendTo(m_ownerHandle, CopyData::Encode(code, OwnHandle(), data));
}

void CPeerLink::BroadcastToPeers(quint32 code, const QByteArray &data)
{
    // The frame is the same for each receiver, so it is encoded once. The loop leaves out this
    // process itself and zero entries.
    const QByteArray frame = CopyData::Encode(code, OwnHandle(), data);
    for (quint32 peer : m_peers) {
        if (peer != 0 && peer != OwnHandle())
            SendTo(peer, frame);
    }
}

// Queues a frame for one receiver without waiting for it. Until the connection is up, frames
// collect in pending; the connected handler then writes them out in their order. The handlers hold
// the handle and look the entry up afresh, because Drop may have removed it.
void CPeerLink::SendTo(quint32 handle, const QByteArray &frame)
{
    auto it = m_out.find(handle);
    if (it == m_out.end()) {
        const QString path = CheckedSocketPath(handle);
        if (path.isEmpty())
            return;
        auto *socket = new QLocalSocket(this);
        it = m_out.emplace(handle, Outgoing{}).first;
        it->second.socket = socket;
        it->second.lastProgress.start();
        connect(socket, &QLocalSocket::connected, this, [this, handle] {
            auto found = m_out.find(handle);
            if (found == m_out.end())
                return;
            found->second.socket->write(found->second.pending);
            found->second.pending.clear();
        });
        connect(socket, &QLocalSocket::bytesWritten, this, [this, handle] {
            auto found = m_out.find(handle);
            if (found != m_out.end())
                found->second.lastProgress.restart();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, handle] {
            auto found = m_out.find(handle);
            if (found == m_out.end())
                return;
            // The other end is checked before its bytes are read, since the answer is trusted only
            // as far as its user is known.
            const auto credentials = CopyData::PeerCredentials(found->second.socket->socketDescriptor());
            if (!credentials || credentials->uid != ::getuid()) {
                Drop(handle, QStringLiteral("its socket belongs to another user"));
                return;
            }
            Read(found->second.socket, found->second.decoder, *credentials);
        });
        connect(socket, &QLocalSocket::errorOccurred, this, [this, handle, socket] {
            Drop(handle, socket->errorString());
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, handle] {
            Drop(handle, QStringLiteral("it closed the connection"));
        });
        socket->connectToServer(path);
        // connectToServer can report an error before it returns, and that handler drops the entry,
        // so the earlier iterator may be invalid.
        it = m_out.find(handle);
        if (it == m_out.end())
            return;   // refused at once and dropped
        if (!m_stallTimer.isActive())
            m_stallTimer.start();
    }
    Outgoing &out = it->second;
    const qint64 queued = out.socket->bytesToWrite() + out.pending.size();
    // With nothing waiting, the time since the last write was idleness, not a stall; the clock
    // starts anew for this frame.
    if (queued == 0)
        out.lastProgress.restart();
    // The limit covers the socket's own buffer, the pending bytes and the new frame together.
    // Going over it ends the connection and loses what was waiting, along with this frame.
    if (queued + frame.size() > kMaxBacklog) {
        Drop(handle, QStringLiteral("it takes nothing (%1 bytes waiting)").arg(queued));
        return;
    }
    if (out.socket->state() == QLocalSocket::ConnectedState)
        out.socket->write(frame);
    else
        out.pending.append(frame);
}

void CPeerLink::Drop(quint32 handle, const QString &why)
{
    const auto it = m_out.find(handle);
    if (it == m_out.end())
        return;
    QLocalSocket *socket = it->second.socket;
    // Erased before the abort, so that a repeated call for this handle finds nothing to do.
    m_out.erase(it);
    qCWarning(lcPeers) << "dropped the connection to" << handle << ":" << why;
    socket->disconnect(this);
    socket->abort();
    // Deleted later, because Drop is often called from one of this socket's own signals.
    socket->deleteLater();
    if (m_out.empty())
        m_stallTimer.stop();
}

void CPeerLink::CheckStalled()
{
    // Collected first and dropped afterwards, since Drop erases from the map being walked.
    QList<quint32> stalled;
    for (const auto &[handle, out] : m_out) {
        const bool waiting = out.socket->bytesToWrite() > 0 || !out.pending.isEmpty();
        if (waiting && out.lastProgress.elapsed() > kStallMs)
            stalled << handle;
    }
    for (quint32 handle : stalled)
        Drop(handle, QStringLiteral("it took nothing for %1 ms").arg(kStallMs));
}

// Blocks for the host's waiting data, with msecs as the budget for connecting and writing
// together: if connecting takes 300 of 1000, about 700 remain for writing. Other receivers are not
// waited for.
void CPeerLink::FlushHost(int msecs)
{
    const auto it = m_out.find(m_ownerHandle);
    if (m_ownerHandle == 0 || it == m_out.end())
        return;
    QLocalSocket *socket = it->second.socket;
    QElapsedTimer clock;
    clock.start();
    // The connected handler runs during this wait and moves the pending frames into the socket, so
    // that the loop below sees them. If connecting fails, Drop only schedules the deletion, and
    // the pointer stays usable here.
    if (socket->state() == QLocalSocket::ConnectingState)
        socket->waitForConnected(msecs);
    while (socket->state() == QLocalSocket::ConnectedState && socket->bytesToWrite() > 0
           && clock.elapsed() < msecs) {
        if (!socket->waitForBytesWritten(int(msecs - clock.elapsed())))
            break;
    }
}

// Lists every receiver with an entry, including those whose connection is still being made.
QList<quint32> CPeerLink::ConnectedReceivers() const
{
    QList<quint32> handles;
    for (const auto &[handle, out] : m_out)
        handles << handle;
    return handles;
}
