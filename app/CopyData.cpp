/*
 * Frames messages for a local socket and decides which of them are taken. Encode puts a 12-byte
 * header before the payload; Decoder::Feed turns the stream back into whole messages, keeping an
 * unfinished frame or a skip count from one call to the next. The Parse functions check a
 * payload's size or terminator before reading it. Accepts judges by the credentials from
 * PeerCredentials, so the sender field of a frame has no part in it.
 */
#include "app/CopyData.h"

#include "platform/Gbk.h"

#include <QtEndian>
#include <cstring>
#include <sys/socket.h>

namespace CopyData {

namespace {

// Fixes the byte order whatever the machine's own is: 0x12340001 goes out as 01 00 34 12.
void PutU32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// The caller makes sure that four bytes are there; they need no alignment.
quint32 GetU32(const char *bytes)
{
    return qFromLittleEndian<quint32>(bytes);
}

} // namespace

QByteArray Encode(quint32 code, quint32 sender, const QByteArray &data)
{
    QByteArray out;
    out.reserve(kHeaderSize + data.size());
    PutU32(out, code);
    PutU32(out, sender);
    PutU32(out, quint32(data.size()));
    out.append(data);
    return out;
}

QList<Message> Decoder::Feed(const QByteArray &bytes, QList<quint32> *skipped)
{
    QList<Message> messages;
    qsizetype at = 0;
    while (at < bytes.size()) {
        // The rest of an oversized payload may span several calls; the byte after it starts a new
        // header.
        if (m_skip > 0) {
            const qsizetype n = qsizetype(qMin<quint64>(m_skip, quint64(bytes.size() - at)));
            m_skip -= quint64(n);
            at += n;
            continue;
        }
        // Only as much as the frame in hand needs.
        qsizetype need = kHeaderSize - m_buffer.size();
        // With the header complete, its length gives the rest: for 5 payload bytes, 12 + 5 - 12 =
        // 5. This stays above 0, because a frame without payload is delivered in the pass that
        // completes its header.
        if (need <= 0)
            need = kHeaderSize + qsizetype(GetU32(m_buffer.constData() + 8)) - m_buffer.size();
        const qsizetype n = qMin(need, bytes.size() - at);
        m_buffer.append(bytes.constData() + at, n);
        at += n;
        if (m_buffer.size() < kHeaderSize)
            continue;
        const quint32 length = GetU32(m_buffer.constData() + 8);
        // Exactly 65,536 bytes still pass; at 65,537 the header is dropped and that many bytes are
        // skipped.
        if (length > kMaxPayload) {
            if (skipped)
                *skipped << GetU32(m_buffer.constData());
            m_skip = length;
            m_buffer.clear();
            continue;
        }
        if (m_buffer.size() < kHeaderSize + qsizetype(length))
            continue;
        Message message;
        message.code = GetU32(m_buffer.constData());
        message.sender = GetU32(m_buffer.constData() + 4);
        message.data = m_buffer.mid(kHeaderSize, length);
        messages << message;
        m_buffer.clear();
    }
    return messages;
}

std::optional<QList<quint32>> ParsePeerList(const QByteArray &data, QString *reason)
{
    // An empty payload passes and gives an empty list, not nullopt.
    if (data.size() % 4 != 0) {
        if (reason)
            *reason = QStringLiteral("a peer list of %1 bytes, not a multiple of 4").arg(data.size());
        return std::nullopt;
    }
    QList<quint32> peers;
    for (qsizetype i = 0; i < data.size(); i += 4)
        peers << GetU32(data.constData() + i);
    return peers;
}

std::optional<QString> ParseLogin(const QByteArray &data, QString *reason)
{
    const qsizetype nul = data.indexOf('\0');
    if (nul < 0) {
        if (reason)
            *reason = QStringLiteral("a login without its terminating NUL");
        return std::nullopt;
    }
    // Bytes after the first NUL are ignored.
    return Gbk::decode(data.left(nul));
}

std::optional<float> ParseTemperature(const QByteArray &data, QString *reason)
{
    if (data.size() != 4) {
        if (reason)
            *reason = QStringLiteral("a temperature of %1 bytes").arg(data.size());
        return std::nullopt;
    }
    const quint32 bits = GetU32(data.constData());
    float value;
    // Copies the bit pattern; a cast would convert the integer's value instead.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QByteArray TemperaturePayload(float celsius)
{
    quint32 bits;
    std::memcpy(&bits, &celsius, sizeof bits);
    QByteArray out;
    PutU32(out, bits);
    return out;
}

QByteArray LoginPayload(const QString &upperName)
{
    QByteArray out = Gbk::encode(upperName);
    out.append('\0');
    return out;
}

std::optional<Credentials> PeerCredentials(qintptr socketDescriptor)
{
    struct ucred cred {};
    socklen_t size = sizeof cred;
    if (socketDescriptor < 0
        || ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0
        || size != sizeof cred)
        return std::nullopt;
    return Credentials{cred.pid, cred.uid};
}

bool Accepts(quint32 code, const Credentials &peer, uid_t ourUid, pid_t ownerPid, const QList<quint32> &peers)
{
    if (peer.uid != ourUid)
        return false;
    // An ownerPid of 0 means no owner, so it must match no process.
    const bool fromOwner = ownerPid > 0 && peer.pid == ownerPid;
    switch (code) {
    case COPYDATA_PEER_LIST:
        return fromOwner;
    case COPYDATA_LOGIN:
        // Depends on the peer list the caller holds: with an empty one only the owner can log in.
        return fromOwner || (peer.pid > 0 && peers.contains(quint32(peer.pid)));
    default:
        return true;
    }
}

} // namespace CopyData
