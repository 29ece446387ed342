/*
 * Exercises a serial port object from a single thread: transfers, name lookup, line settings, port
 * listing and archiving. A pseudo-terminal stands in for the line, with the test writing and
 * reading its far end as the peer. Tests that move bytes open the port first and then set time
 * limits, since these decide when a read gives up. Name and listing tests steer the port through
 * SerialPortSettings or a made-up directory tree, so they need no serial hardware.
 */
#include "CommFixture.h"

#include "brontil/base/CComm.h"
#include "brontil/base/SerialPortSettings.h"
#include "platform/CArchive.h"
#include "platform/CClassRegistry.h"
#include "support/LineWait.h"
#include "support/Pty.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>


// Runs on a port this test never opened. An empty read succeeds and an empty write fails, and
// neither writes the count, which keeps its 77. Closing and stopping the monitor succeed with
// nothing to do.
TEST_F(CCommTest, ZeroCountTransfersTouchNothing)
{
    quint32 done = 77;
    char byte = 0;
    EXPECT_TRUE(comm.Read(&byte, 0, &done));
    EXPECT_FALSE(comm.Write(&byte, 0, &done));
    EXPECT_EQ(done, 77u);
    EXPECT_TRUE(comm.Close());
    EXPECT_TRUE(comm.StopMonitor());
}

TEST_F(CCommTest, PortNamesLeadToDevicesThroughTheSettings)
{
    // COM numbers count from 1 and ttyS from 0, so COM12 becomes ttyS11, whatever the letter case.
    // Other names get /dev/ in front unless they are already a path.
    EXPECT_EQ(CComm::DevicePathOf("COM1"), "/dev/ttyS0");
    EXPECT_EQ(CComm::DevicePathOf("com12"), "/dev/ttyS11");
    EXPECT_EQ(CComm::DevicePathOf("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(CComm::DevicePathOf("/dev/ttyACM1"), "/dev/ttyACM1");

    // The setting leads COM3 to the pseudo-terminal instead of the numbered default device.
    SerialPortSettings::setDevicePath(3, pty.slavePath());
    ASSERT_TRUE(comm.Open("COM3"));
    EXPECT_EQ(comm.GetPort(), 3);
    EXPECT_EQ(comm.GetName(), "COM3");
    EXPECT_EQ(comm.GetDevicePath(), pty.slavePath());
    EXPECT_EQ(CComm::Lookup(3), &comm);

    // A failed open leaves the object closed, the earlier port included.
    EXPECT_FALSE(comm.Open("/dev/no-such-port"));
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_EQ(comm.GetPort(), 0);
    EXPECT_EQ(CComm::Lookup(3), nullptr);

    // Something that is no terminal is refused.
    QFile plain(TestEnv::root() + "plain");
    // The file must exist, so that the refusal comes from what it is and not from a missing path.
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_FALSE(comm.Open(plain.fileName().toUtf8().constData()));

    // A device path without "COM" opens with port number 0.
    ASSERT_TRUE(openPty());
    EXPECT_EQ(comm.GetPort(), 0);
}

TEST_F(CCommTest, EveryByteValuePassesUntouchedBothWays)
{
    ASSERT_TRUE(openPty());
    ASSERT_TRUE(comm.SetSetting(57600, 8, NOPARITY, ONESTOPBIT));
    // Only the constant parts are set: 1000 ms for a whole read and 1000 ms for a whole write,
    // whatever the byte count.
    const COMMTIMEOUTS timeouts {0, 0, 1000, 0, 1000};
    ASSERT_TRUE(comm.SetCommTimeouts(&timeouts));
    QByteArray all;
    // The full range includes 0x11 and 0x13, carriage return, line feed and zero, which a terminal
    // outside raw mode may swallow or translate.
    for (int i = 0; i < 256; ++i)
        all.append(char(i));

    peerWrite(all);
    ASSERT_TRUE(WaitForQueued(comm, 256));
    QByteArray got(256, '\0');
    quint32 done = 0;
    ASSERT_TRUE(comm.Read(got.data(), 256, &done));
    EXPECT_EQ(done, 256u);
    EXPECT_EQ(got, all);

    ASSERT_TRUE(comm.Write(all.constData(), 256, &done));
    EXPECT_EQ(done, 256u);
    EXPECT_EQ(peerRead(256), all);
}

TEST_F(CCommTest, ReadEndsOnItsTimeoutWithWhatMoved)
{
    ASSERT_TRUE(openPty());
    const COMMTIMEOUTS timeouts {0, 0, 100, 0, 100};
    ASSERT_TRUE(comm.SetCommTimeouts(&timeouts));
    char bytes[4];
    // Starts at a value other than 0, so the check below proves that a timed-out read stores its
    // count.
    quint32 done = 9;
    const auto start = steady_clock::now();
    EXPECT_FALSE(comm.Read(bytes, 1, &done));
    // The limit is 100 ms; 10 ms are left for timer rounding.
    EXPECT_GE(msSince(start), 90);
    EXPECT_EQ(done, 0u);

    peerWrite("ab");
    // Both bytes wait in the queue first, so the short time limit cannot split them.
    ASSERT_TRUE(WaitForQueued(comm, 2));
    // Asking for 4 with 2 queued fails on the time limit but still delivers the 2, so callers must
    // look at the count as well as the result.
    EXPECT_FALSE(comm.Read(bytes, 4, &done));
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(QByteArray(bytes, 2), "ab");
}

TEST_F(CCommTest, SettingsOfAClosedPortAndTheirArchivedForm)
{
    DCB dcb;
    // Fills the structure without an open port.
    comm.InitDCB(&dcb, 57600, 8, NOPARITY, ONESTOPBIT);
    EXPECT_EQ(dcb.DCBlength, 28u);
    EXPECT_EQ(dcb.BaudRate, 57600u);
    EXPECT_TRUE(dcb.fBinary);
    EXPECT_TRUE(dcb.fTXContinueOnXoff);
    EXPECT_FALSE(dcb.fParity || dcb.fOutX || dcb.fInX || dcb.fOutxCtsFlow || dcb.fOutxDsrFlow);
    EXPECT_EQ(dcb.fDtrControl, DTR_CONTROL_DISABLE);
    EXPECT_EQ(dcb.XonChar, 0x11);
    EXPECT_EQ(dcb.XoffChar, 0x13);
    EXPECT_EQ(dcb.EvtChar, 0x0D);
    EXPECT_EQ(dcb.XonLim, 2048);
    EXPECT_EQ(dcb.XoffLim, 512);

    const QByteArray bytes = dcb.toBytes();
    ASSERT_EQ(bytes.size(), 28);
    // Numbers are little-endian: 28 is 1C, 57600 is 0xE100 and so 00 E1 00 00. Flags 0x81 are bit
    // 0, fBinary, and bit 7, fTXContinueOnXoff. The explicit length keeps the zero bytes in the
    // array.
    EXPECT_EQ(bytes.left(12), QByteArray("\x1C\0\0\0\x00\xE1\0\0\x81\0\0\0", 12));   // length, baud, flags
    // From offset 18: 8 data bits, parity, stop bits, the XON and XOFF characters, two zero
    // characters, then the event character.
    EXPECT_EQ(bytes.mid(18, 8), QByteArray("\x08\0\0\x11\x13\0\0\x0D", 8));
    DCB back;
    ASSERT_TRUE(DCB::fromBytes(bytes, &back));
    EXPECT_EQ(back, dcb);
    // One byte short of the 28 is refused.
    EXPECT_FALSE(DCB::fromBytes(bytes.left(27), &back));
}

TEST_F(CCommTest, SettingsReachTheDevice)
{
    ASSERT_TRUE(openPty());
    // A pseudo-terminal always carries 8 bits without parity; speed and stop bits stick.
    ASSERT_TRUE(comm.SetSetting(9600, 7, EVENPARITY, TWOSTOPBITS));
    // The object's own copy keeps the requested 7 bits and even parity, although the device cannot
    // carry them; GetCommState below asks the device.
    EXPECT_EQ(comm.GetDCB()->ByteSize, 7);
    EXPECT_EQ(comm.GetDCB()->Parity, EVENPARITY);
    DCB now;
    ASSERT_TRUE(comm.GetCommState(&now));
    EXPECT_EQ(now.BaudRate, 9600u);
    EXPECT_EQ(now.StopBits, TWOSTOPBITS);
    EXPECT_FALSE(now.fOutX || now.fInX);

    // Starts from a state the device accepted, so a single field is wrong at a time.
    DCB odd = now;
    odd.BaudRate = 12345;
    EXPECT_FALSE(comm.SetCommState(&odd));
    // Back to a valid speed, so that the 9 data bits alone cause the second refusal.
    odd.BaudRate = 57600;
    odd.ByteSize = 9;
    EXPECT_FALSE(comm.SetCommState(&odd));
}

TEST_F(CCommTest, PortListOffersTheExtraDevicesFromTheSettings)
{
    SerialPortSettings::setExtraPorts({pty.slavePath()});
    // The old entry shows that the list is replaced, not added to.
    QStringList names {"stale"};
    EXPECT_TRUE(CComm::EnumPort(names));
    EXPECT_FALSE(names.contains("stale"));
    EXPECT_TRUE(names.contains(pty.slavePath()));
    for (const QString &name : names)
        EXPECT_TRUE(name.startsWith('/')) << name.toStdString();
}

// A fake /sys and /dev: the console, a UART slot without a chip and a tty without a
// device are left out; a real UART, the adapters and the settings' extra device stay.
TEST_F(CCommTest, PortListLeavesOutTheConsoleAndSlotsWithoutHardware)
{
    const QString root = TestEnv::root() + "tree";
    const auto file = [&](const QString &path, const QByteArray &text) {
        QDir().mkpath(QFileInfo(root + path).absolutePath());
        QFile f(root + path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    file("/sys/class/tty/console/active", "tty0 ttyS0\n");
    // The device entry marks a tty as backed by a device; tty1 below gets none and is dropped.
    for (const char *tty : {"ttyS0", "ttyS1", "ttyS2", "ttyS3", "ttyUSB0"})
        QDir().mkpath(root + "/sys/class/tty/" + tty + "/device");
    file("/sys/class/tty/ttyS0/type", "4\n");   // the console named in "active"
    file("/sys/class/tty/ttyS1/type", "0\n");   // no chip
    file("/sys/class/tty/ttyS2/type", "4\n");
    file("/sys/class/tty/ttyS3/type", "4\n");
    file("/sys/class/tty/ttyS3/console", "Y\n");   // a console by its own flag
    QDir().mkpath(root + "/sys/class/tty/tty1");
    file("/dev/ttyUSB0", "");
    // Exists under /dev alone and is still expected in the list, while ttyUSB0 is in both trees
    // and must appear once.
    file("/dev/ttyACM1", "");
    SerialPortSettings::setExtraPorts({pty.slavePath()});

    QStringList names;
    EXPECT_TRUE(CComm::EnumPortAt(root + "/sys", root + "/dev", names));
    // The order counts too: the found devices by name, then the one from the settings.
    EXPECT_EQ(names, (QStringList{root + "/dev/ttyACM1", root + "/dev/ttyS2", root + "/dev/ttyUSB0",
                                  pty.slavePath()}));

    // On this machine the console is never offered either.
    QFile active("/sys/class/tty/console/active");
    // Where this file cannot be read, the check is skipped.
    if (active.open(QIODevice::ReadOnly)) {
        ASSERT_TRUE(CComm::EnumPort(names));
        // The names are separated by spaces and the last one ends in a newline, hence the
        // trimming.
        for (const QString &console : QString::fromLatin1(active.readAll()).split(' ', Qt::SkipEmptyParts))
            EXPECT_FALSE(names.contains("/dev/" + console.trimmed()));
    }
}

TEST_F(CCommTest, ArchiveHoldsPortNumberAndSettingsAndLoadingTouchesNoDevice)
{
    SerialPortSettings::setDevicePath(4, pty.slavePath());
    ASSERT_TRUE(comm.Open("COM4"));
    ASSERT_TRUE(comm.SetSetting(57600, 8, NOPARITY, ONESTOPBIT));
    QByteArray bytes;
    {
        CArchive out(&bytes);
        comm.Serialize(out);
    }
    // 2 bytes of port number, low byte first, and the 28 bytes of settings.
    ASSERT_EQ(bytes.size(), 30);
    EXPECT_EQ(bytes.left(2), QByteArray("\x04\x00", 2));
    EXPECT_EQ(bytes.mid(2), comm.GetDCB()->toBytes());

    CComm loaded;
    CArchive in(bytes);
    loaded.Serialize(in);
    EXPECT_EQ(loaded.GetPort(), 4);
    EXPECT_EQ(*loaded.GetDCB(), *comm.GetDCB());
    // Loading restores the number and settings only; the port still has to be opened.
    EXPECT_FALSE(loaded.IsOpen());

    // As an object with its class tag, created by name from the library's class list.
    QByteArray tagged;
    {
        CArchive out(&tagged);
        out.WriteObject(&comm);
    }
    CArchive back(tagged, &CClassRegistry::global());
    const std::unique_ptr<CComm> created = back.ReadNewObject<CComm>();
    ASSERT_TRUE(created);
    EXPECT_EQ(created->GetPort(), 4);

    // 20 bytes hold the port number but just 18 of the 28 settings bytes. The number must stay 0
    // all the same, so a failed load leaves no half-read state behind.
    CArchive truncated(bytes.left(20));
    CComm broken;
    EXPECT_THROW(broken.Serialize(truncated), CArchiveException);
    EXPECT_EQ(broken.GetPort(), 0);
}
