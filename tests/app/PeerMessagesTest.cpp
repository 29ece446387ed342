// Owner and peer messages over real local sockets: a test owner in this process, and
// senders in child processes where another process id is needed.
#include "AppFixture.h"
#include "FakeDocument.h"

#include "app/CPeerLink.h"
#include "model/AppSettings.h"
#include "model/CUserFile.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTest>
#include <QtEndian>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace CopyData;

namespace {

constexpr quint32 kOwnerHwnd = 4242;
constexpr int kWaitMs = 5000;

QByteArray Name(const char *name)
{
    return QByteArray(name) + '\0';
}

QByteArray Handles(std::initializer_list<quint32> handles)
{
    QByteArray out;
    for (quint32 handle : handles) {
        char bytes[4];
        qToLittleEndian(handle, bytes);
        out.append(bytes, 4);
    }
    return out;
}

// A listening socket named by a handle that collects every frame sent to it.
class Receiver
{
public:
    explicit Receiver(quint32 handle)
    {
        server.listen(CPeerLink::SocketPath(handle));
        QObject::connect(&server, &QLocalServer::newConnection, [this] {
            while (QLocalSocket *socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QLocalSocket::readyRead, [this, socket] {
                    messages << decoder.Feed(socket->readAll());
                });
            }
        });
    }
    QList<quint32> codes() const
    {
        QList<quint32> list;
        for (const Message &m : messages)
            list << m.code;
        return list;
    }
    QLocalServer server;
    Decoder decoder;
    QList<Message> messages;
};

// A process of our user that sends frames to a socket when told: another process id.
class ChildSender
{
public:
    explicit ChildSender(const QString &path)
    {
        const QByteArray target = QFile::encodeName(path);
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::close(fds[1]);
            RunChild(fds[0], target.constData());
        }
        ::close(fds[0]);
        pipe = fds[1];
    }
    ~ChildSender()
    {
        if (pipe >= 0)
            ::close(pipe);
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
    }
    void send(const QByteArray &bytes)
    {
        const quint32 size = quint32(bytes.size());
        [[maybe_unused]] ssize_t n = ::write(pipe, &size, 4);
        n = ::write(pipe, bytes.constData(), bytes.size());
    }
    pid_t pid = -1;

private:
    // Only plain system calls here: the child of a threaded program.
    [[noreturn]] static void RunChild(int commands, const char *path)
    {
        const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
        if (::connect(sock, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            ::_exit(1);
        static char buffer[1 << 16];
        quint32 size;
        while (::read(commands, &size, 4) == 4 && size <= sizeof buffer) {
            quint32 got = 0;
            while (got < size) {
                const ssize_t n = ::read(commands, buffer + got, size - got);
                if (n <= 0)
                    ::_exit(2);
                got += quint32(n);
            }
            if (::write(sock, buffer, size) != ssize_t(size))
                ::_exit(3);
        }
        ::close(sock);
        ::_exit(0);
    }

    int pipe = -1;
};

class PeerMessages : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, 0);
        owner = std::make_unique<Receiver>(kOwnerHwnd);
        app.document = &doc;
    }
    void TearDown() override
    {
        toInstance.reset();
        AppFixture::TearDown();
    }
    // The instance runs under the test owner: this process.
    CMainFrame &start(const char *model)
    {
        const QString ownerPid = QString::number(::getpid());
        [&] {
            ASSERT_TRUE(app.InitInstance({"/Type", model, "/Owner", QString::number(kOwnerHwnd), ownerPid}));
        }();
        return *app.MainFrame();
    }
    // The owner's own connection to the instance.
    void ownerSends(quint32 code, const QByteArray &data)
    {
        if (!toInstance) {
            toInstance = std::make_unique<QLocalSocket>();
            toInstance->connectToServer(CPeerLink::SocketPath(quint32(::getpid())));
            ASSERT_TRUE(toInstance->waitForConnected(kWaitMs));
        }
        toInstance->write(Encode(code, kOwnerHwnd, data));
        toInstance->flush();
    }
    QString instancePath() const { return CPeerLink::SocketPath(quint32(::getpid())); }
    bool waitFor(const std::function<bool()> &done) { return QTest::qWaitFor(done, kWaitMs); }

    FakeDocument doc;
    TestApp app;
    std::unique_ptr<Receiver> owner;
    std::unique_ptr<QLocalSocket> toInstance;
};

} // namespace

TEST(CopyDataFrames, DecoderReadsByLengthAndSkipsOversizedFrames)
{
    const QByteArray oversized = Encode(COPYDATA_LOGIN, 7, QByteArray(int(kMaxPayload) + 1, 'A'));
    const QByteArray stream = Encode(COPYDATA_PEER_LIST, 7, QByteArray(8, '\1')) + oversized
                              + Encode(COPYDATA_TEMPERATURE, 9, TemperaturePayload(36.5f));
    // Byte by byte or at once: the same messages, and the oversized one reported once.
    for (int chunk : {1, 5, int(stream.size())}) {
        Decoder decoder;
        QList<Message> messages;
        QList<quint32> skipped;
        for (qsizetype at = 0; at < stream.size(); at += chunk)
            messages << decoder.Feed(stream.mid(at, chunk), &skipped);
        ASSERT_EQ(messages.size(), 2) << chunk;
        EXPECT_EQ(messages[0].code, COPYDATA_PEER_LIST);
        EXPECT_EQ(messages[0].data.size(), 8);
        EXPECT_EQ(messages[1].code, COPYDATA_TEMPERATURE);
        EXPECT_EQ(messages[1].sender, 9u);
        EXPECT_EQ(ParseTemperature(messages[1].data), 36.5f);
        EXPECT_EQ(skipped, QList<quint32>{COPYDATA_LOGIN});
    }
    EXPECT_EQ(Encode(COPYDATA_CLOSED, 0x01020304).toHex(), "0300341204030201" "00000000");
}

TEST(CopyDataFrames, MalformedPayloadsAreRefused)
{
    EXPECT_EQ(ParsePeerList(QByteArray(5, '\0')), std::nullopt);
    EXPECT_EQ(ParsePeerList(QByteArray::fromHex("0100000002000000")), (QList<quint32>{1, 2}));
    EXPECT_EQ(ParsePeerList(QByteArray()), QList<quint32>{});
    EXPECT_EQ(ParseLogin("ADMIN"), std::nullopt);
    EXPECT_EQ(ParseLogin(Name("ADMIN")), QString("ADMIN"));
    EXPECT_EQ(LoginPayload("张三"), QByteArray("\xd5\xc5\xc8\xfd", 4) + '\0');
    EXPECT_EQ(ParseLogin(LoginPayload("张三")), QString("张三"));
    EXPECT_EQ(ParseTemperature(QByteArray(3, '\0')), std::nullopt);
    EXPECT_EQ(ParseTemperature(QByteArray(5, '\0')), std::nullopt);
}

TEST(CopyDataFrames, CredentialCheck)
{
    const uid_t us = 1000;
    const pid_t ownerPid = 500;
    const QList<quint32> peers{600, 700};
    struct Case
    {
        quint32 code;
        Credentials peer;
        bool accepted;
    };
    const Case cases[] = {
        {COPYDATA_PEER_LIST, {500, us}, true},
        {COPYDATA_PEER_LIST, {600, us}, false},        // a peer is not the owner
        {COPYDATA_PEER_LIST, {500, 1001}, false},      // the owner's pid under another user
        {COPYDATA_LOGIN, {500, us}, true},
        {COPYDATA_LOGIN, {700, us}, true},
        {COPYDATA_LOGIN, {800, us}, false},            // outside the peer list
        {COPYDATA_LOGIN, {700, 0}, false},             // root is another user too
        {COPYDATA_TEMPERATURE, {800, us}, true},
        {COPYDATA_USERS_CHANGED, {800, us}, true},
        {COPYDATA_TEMPERATURE, {800, 1001}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Accepts(c.code, c.peer, us, ownerPid, peers), c.accepted)
            << std::hex << c.code << std::dec << " pid " << c.peer.pid << " uid " << c.peer.uid;
    // Without an owner no login comes in while the peer list is empty.
    EXPECT_FALSE(Accepts(COPYDATA_LOGIN, {0, us}, us, 0, {}));
    EXPECT_FALSE(Accepts(COPYDATA_PEER_LIST, {0, us}, us, 0, {}));
}

TEST_F(PeerMessages, OwnerHearsTheStartAndTheClose)
{
    start("BexanM");
    ASSERT_TRUE(waitFor([&] { return owner->codes().contains(COPYDATA_HOST_STARTED); }));
    EXPECT_EQ(owner->messages.first().sender, quint32(::getpid()));
    EXPECT_TRUE(app.MainFrame()->isVisible());
    app.ExitInstance();
    ASSERT_TRUE(waitFor([&] { return owner->codes().contains(COPYDATA_CLOSED); }));
}

TEST_F(PeerMessages, PeerListOnlyFromTheOwnerAndLoginOnlyFromAPeer)
{
    CMainFrame &frame = start("BexanM");
    ChildSender child(instancePath());
    ASSERT_GT(child.pid, 0);
    // A login and a peer list from a process that is neither owner nor peer; the
    // temperature after them on the same connection marks that they were read.
    child.send(Encode(COPYDATA_LOGIN, kOwnerHwnd, Name("SYSTEM")));
    child.send(Encode(COPYDATA_PEER_LIST, kOwnerHwnd, Handles({1})));
    child.send(Encode(COPYDATA_TEMPERATURE, 0, TemperaturePayload(36.0f)));
    ASSERT_TRUE(waitFor([&] { return doc.temperaturesSet.size() == 1; }));
    EXPECT_TRUE(app.IsGuest());
    EXPECT_TRUE(frame.PeerLink()->Peers().isEmpty());

    ownerSends(COPYDATA_PEER_LIST, Handles({quint32(child.pid)}));
    ASSERT_TRUE(waitFor([&] { return frame.PeerLink()->Peers() == QList<quint32>{quint32(child.pid)}; }));
    child.send(Encode(COPYDATA_LOGIN, 0, Name("SYSTEM")));
    ASSERT_TRUE(waitFor([&] { return app.CurrentUser().strName == "system"; }));

    // A name this instance does not know changes nothing.
    child.send(Encode(COPYDATA_LOGIN, 0, Name("NOBODY")));
    child.send(Encode(COPYDATA_TEMPERATURE, 0, TemperaturePayload(36.2f)));
    ASSERT_TRUE(waitFor([&] { return doc.temperaturesSet.size() == 2; }));
    EXPECT_EQ(app.CurrentUser().strName, "system");
}

TEST_F(PeerMessages, MalformedFramesAreIgnoredAndTheStreamStaysInStep)
{
    CMainFrame &frame = start("BexanM");
    ownerSends(COPYDATA_LOGIN, "SYSTEM");                      // no NUL
    ownerSends(COPYDATA_TEMPERATURE, QByteArray(3, '\0'));     // not 4 bytes
    ownerSends(COPYDATA_PEER_LIST, QByteArray(5, '\1'));       // not a multiple of 4
    ownerSends(COPYDATA_PEER_LIST, QByteArray(int(kMaxPayload) + 4, '\1'));   // oversized
    ownerSends(COPYDATA_TEMPERATURE, TemperaturePayload(36.5f));
    ASSERT_TRUE(waitFor([&] { return !doc.temperaturesSet.isEmpty(); }));
    EXPECT_EQ(doc.temperaturesSet, QList<float>{36.5f});
    EXPECT_TRUE(app.IsGuest());
    EXPECT_TRUE(frame.PeerLink()->Peers().isEmpty());
}

namespace {

QStringList g_peerLog;
void CollectPeerLog(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    if (QByteArray(context.category) == "hemra.peers")
        g_peerLog << text;
}

} // namespace

// The sender handle inside a frame is only what the frame claims: the log says so and
// does not call it a process.
TEST_F(PeerMessages, LogNamesTheClaimedSenderOfARefusedFrame)
{
    start("BexanM");
    g_peerLog.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CollectPeerLog);
    ownerSends(COPYDATA_LOGIN, "SYSTEM");   // no NUL
    ChildSender child(instancePath());
    child.send(Encode(COPYDATA_PEER_LIST, 777, Handles({1})));   // not from the owner
    ownerSends(COPYDATA_TEMPERATURE, TemperaturePayload(36.5f));
    child.send(Encode(COPYDATA_TEMPERATURE, 0, TemperaturePayload(36.6f)));
    const bool read = waitFor([&] { return doc.temperaturesSet.size() == 2; });
    qInstallMessageHandler(previous);
    ASSERT_TRUE(read);
    for (const QString &line : g_peerLog) {
        EXPECT_FALSE(line.contains(QStringLiteral("process %1").arg(kOwnerHwnd))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("process 777"))) << line.toStdString();
    }
    EXPECT_TRUE(g_peerLog.filter(QStringLiteral("claimed sender %1").arg(kOwnerHwnd)).size() == 1)
        << g_peerLog.join(u'\n').toStdString();
    EXPECT_TRUE(g_peerLog.filter(QStringLiteral("claiming sender 777")).size() == 1) << g_peerLog.join(u'\n').toStdString();
}

// A socket folder that is a link (or another user's) turns the link off, and the
// operator is told so once, not only the log.
TEST_F(PeerMessages, RefusedSocketFolderIsToldOnce)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    ASSERT_FALSE(runtime.isEmpty());
    QDir().mkpath(TestEnv::root() + "elsewhere");
    QFile::setPermissions(TestEnv::root() + "elsewhere", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The test owner made the real folder already: it is replaced by the link.
    QDir(QDir(runtime).filePath("hemra")).removeRecursively();
    ASSERT_TRUE(QFile::link(TestEnv::root() + "elsewhere", QDir(runtime).filePath("hemra")));
    prompter().clear();
    CMainFrame &frame = start("BexanM");
    EXPECT_FALSE(frame.PeerLink()->IsListening());
    frame.PeerLink()->SendToHost(COPYDATA_TEMPERATURE, TemperaturePayload(1.0f));
    frame.PeerLink()->SetPeers({1, 2});
    frame.PeerLink()->BroadcastToPeers(COPYDATA_USERS_CHANGED);
    ASSERT_EQ(prompter().messages().size(), 1) << prompter().messages().join(u'\n').toStdString();
    EXPECT_TRUE(prompter().messages()[0].contains(QStringLiteral("与主程序和其他实例的联系已关闭")));
    EXPECT_TRUE(prompter().messages()[0].contains(QDir(runtime).filePath("hemra")));
    EXPECT_TRUE(frame.PeerLink()->ConnectedReceivers().isEmpty());
}

TEST_F(PeerMessages, ConePlateModelKeepsItsOwnTemperature)
{
    CMainFrame &frame = start("Bexani");
    ownerSends(COPYDATA_TEMPERATURE, TemperaturePayload(30.0f));
    ownerSends(COPYDATA_PEER_LIST, Handles({9}));
    ASSERT_TRUE(waitFor([&] { return !frame.PeerLink()->Peers().isEmpty(); }));
    EXPECT_TRUE(doc.temperaturesSet.isEmpty());
}

TEST_F(PeerMessages, UsersChangedReloadsTheUserFile)
{
    start("BexanM");
    ASSERT_TRUE(app.AddUser("Tom"));
    app.LoginAs("TOM");
    ASSERT_EQ(app.CurrentUser().strName, "Tom");
    // Another instance deletes Tom.
    CUserFile file(home());
    CUserFile::LoadResult loaded = file.Load();
    loaded.users.erase("TOM");
    ASSERT_TRUE(file.Store(loaded.users));
    ownerSends(COPYDATA_USERS_CHANGED, QByteArray());
    ASSERT_TRUE(waitFor([&] { return app.IsGuest(); }));
}

TEST_F(PeerMessages, LoginAndTemperatureGoToEveryPeerButThisInstance)
{
    CMainFrame &frame = start("BexanM");
    Receiver peer(777001);
    ownerSends(COPYDATA_PEER_LIST, Handles({777001u, 0u, quint32(::getpid())}));
    ASSERT_TRUE(waitFor([&] { return frame.PeerLink()->Peers().size() == 3; }));

    app.NotifyPeersLogin("TOM");
    doc.temperature = 36.96f;
    frame.OnStatusTimer();
    ASSERT_TRUE(waitFor([&] { return peer.messages.size() == 2; }));
    EXPECT_EQ(peer.codes(), (QList<quint32>{COPYDATA_LOGIN, COPYDATA_TEMPERATURE}));
    EXPECT_EQ(peer.messages[0].data, Name("TOM"));
    EXPECT_EQ(peer.messages[0].sender, quint32(::getpid()));
    EXPECT_EQ(ParseTemperature(peer.messages[1].data), 36.96f);
    // The owner and the one peer; never this instance itself.
    EXPECT_EQ(frame.PeerLink()->ConnectedReceivers(), (QList<quint32>{kOwnerHwnd, 777001}));
}

TEST_F(PeerMessages, APeerThatNeverReadsIsDroppedWithoutBlocking)
{
    CMainFrame &frame = start("BexanM");
    // A socket that is listened on but never accepted nor read.
    const QByteArray path = QFile::encodeName(CPeerLink::SocketPath(777002));
    const int silent = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 4), 0);

    ownerSends(COPYDATA_PEER_LIST, Handles({777002}));
    ASSERT_TRUE(waitFor([&] { return !frame.PeerLink()->Peers().isEmpty(); }));
    frame.OnStatusTimer();
    EXPECT_TRUE(frame.PeerLink()->ConnectedReceivers().contains(777002));
    // Each send returns at once; once the backlog is past its bound the peer is dropped.
    // However much the kernel takes first, the bound is reached within a few sends.
    const QByteArray bulk(60 * 1024, 'x');
    bool dropped = false;
    for (int i = 0; i < 64 && !dropped; ++i) {
        frame.PeerLink()->BroadcastToPeers(0x12340099, bulk);
        QCoreApplication::processEvents();
        dropped = !frame.PeerLink()->ConnectedReceivers().contains(777002);
    }
    EXPECT_TRUE(dropped);
    frame.OnStatusTimer();   // reconnects, still without waiting
    ::close(silent);
}

TEST_F(AppFixture, WithoutAnOwnerNothingListensAndNothingIsSent)
{
    settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, 0);
    TestApp app;
    ASSERT_TRUE(app.InitInstance({"/Type", "BexanM"}));
    EXPECT_EQ(app.MainFrame()->PeerLink(), nullptr);
    app.NotifyPeersLogin("TOM");
    EXPECT_FALSE(QFile::exists(CPeerLink::SocketPath(quint32(::getpid()))));
}
