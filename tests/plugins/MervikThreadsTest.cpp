// Mervik's frame of a long record, read by a peer on its own thread while it is written.
#include "brontil/base/SerialPortSettings.h"
#include "platform/Gbk.h"
#include "plugins/mervik/CMervikApp.h"
#include "support/Pty.h"

#include "FrameReader.h"
#include "PlugInFixture.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <thread>
#include <unistd.h>

namespace {

class MervikThreadsTest : public PlugInFixture
{
protected:
    // A record whose one item holds a text of that many characters.
    int addLongRecord(int length)
    {
        db.Execute(QStringLiteral("ALTER TABLE TestData ADD COLUMN [备注长] MEMO"));
        db.Execute(QStringLiteral("INSERT INTO Items (Name, Class, Test, [Order], UserItem) VALUES ('备注长', '其他', -1, 99, 0)"));
        return addRecord({{QStringLiteral("备注长"), DaoValue(QString(length, u'x'))}});
    }
};

TEST_F(MervikThreadsTest, FrameLongerThanFourKilobytesIsSentWhole)
{
    Pty pty;
    SerialPortSettings::setDevicePath(1, pty.slavePath());
    const int id = addLongRecord(6000);

    Mervik::CMervikApp app;
    app.SetDBName(dbPath.toUtf8().constData());
    app.m_strItems = {QStringLiteral("备注长"), QStringLiteral("备注长")};

    // The peer takes what arrives until ETX, as a receiver on the line would.
    QByteArray frame;
    std::thread peer([&] { frame = ReadFrame(pty.masterFd(), std::chrono::seconds(20)); });
    const int result = app.SendFrame(id, 1);
    peer.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(frame.size(), 1 + 2 * (Gbk::encode(QStringLiteral("备注长:")).size() + 6000 + 2) + 1);
    EXPECT_TRUE(frame.startsWith("\x02"));
    EXPECT_TRUE(frame.endsWith("x\r\n\x03"));
}

TEST_F(MervikThreadsTest, PeerGoneWhileSendingFailsTheTransfer)
{
    // A pair of our own: the peer's side is closed while the frame is still going out.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    SerialPortSettings::setDevicePath(1, QString::fromLatin1(ptsname(master)));
    const int id = addLongRecord(60000);

    Mervik::CMervikApp app;
    app.SetDBName(dbPath.toUtf8().constData());
    app.m_strItems = QStringList(20, QStringLiteral("备注长"));
    std::thread peer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        close(master);
    });
    const int result = app.SendFrame(id, 1);
    peer.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(prompter().messages(), QStringList{QStringLiteral("传输失败!")});
}

} // namespace
