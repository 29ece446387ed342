#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <sys/types.h>

// The messages between the workstation, its owner and peer instances, and their frame on
// a local socket: code, sender handle and byte count (each 32-bit little-endian), then
// the bytes. A handle on the wire is the sender's process id.
namespace CopyData {

inline constexpr quint32 COPYDATA_HOST_STARTED = 0x12340000;
inline constexpr quint32 COPYDATA_PEER_LIST = 0x12340001;
inline constexpr quint32 COPYDATA_LOGIN = 0x12340002;
inline constexpr quint32 COPYDATA_CLOSED = 0x12340003;
inline constexpr quint32 COPYDATA_TEMPERATURE = 0x12340004;
inline constexpr quint32 COPYDATA_USERS_CHANGED = 0x12340005;

inline constexpr int kHeaderSize = 12;
// The largest payload taken: a peer list of 16,384 handles, far above any real one.
inline constexpr quint32 kMaxPayload = 64 * 1024;

struct Message
{
    quint32 code = 0;
    quint32 sender = 0;   // claimed only: it counts for nothing
    QByteArray data;
};

QByteArray Encode(quint32 code, quint32 sender, const QByteArray &data = QByteArray());

// Takes a byte stream apart into messages, reading each frame by its byte count and
// never past it. An oversized frame's bytes are skipped as they come, never buffered.
class Decoder
{
public:
    // Feeds bytes; the complete messages in order. An oversized frame is reported through
    // skipped (its code), once, when its header arrives.
    QList<Message> Feed(const QByteArray &bytes, QList<quint32> *skipped = nullptr);

private:
    QByteArray m_buffer;
    quint64 m_skip = 0;
};

// The payloads, checked by their sizes: nullopt (and a reason) when malformed.
std::optional<QList<quint32>> ParsePeerList(const QByteArray &data, QString *reason = nullptr);
std::optional<QString> ParseLogin(const QByteArray &data, QString *reason = nullptr);
std::optional<float> ParseTemperature(const QByteArray &data, QString *reason = nullptr);
QByteArray TemperaturePayload(float celsius);
QByteArray LoginPayload(const QString &upperName);

// The peer's credentials as the socket reports them.
struct Credentials
{
    pid_t pid = 0;
    uid_t uid = 0;
};
// SO_PEERCRED of a connected local socket; nullopt when unavailable.
std::optional<Credentials> PeerCredentials(qintptr socketDescriptor);

// Whether a message of code from a connection with these credentials is taken. Another
// user's connection is never taken (and is closed). A peer list: only the owner (our user,
// the "/Owner" process). A login: the owner, or our user from a process in the peer list.
// Temperature and users-changed: any connection of our user.
bool Accepts(quint32 code, const Credentials &peer, uid_t ourUid, pid_t ownerPid,
             const QList<quint32> &peers);

} // namespace CopyData
