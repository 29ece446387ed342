// Mervik's frame on a pseudo-terminal, its port and item settings, and its dialogs.
#include "app/CNetDevice.h"
#include "brontil/base/SerialPortSettings.h"
#include "platform/CArchive.h"
#include "platform/CSettingsStore.h"
#include "platform/Gbk.h"
#include "plugins/mervik/CConfigDlg.h"
#include "plugins/mervik/CMervikApp.h"
#include "plugins/uploaddlg/CUploadDlg.h"
#include "support/Pty.h"
#include "support/QStringPrinter.h"
#include "support/RenderingPath.h"

#include "FrameReader.h"
#include "PlugInFixture.h"

#include <QComboBox>
#include <QListWidget>
#include <cmath>
#include <poll.h>
#include <unistd.h>

namespace {

// Drives the plug-in's frame sender against a pseudo-terminal: the frame tests put a record and
// its viscosity rows into the fixture's database, name the items in m_strItems, call SendFrame and
// compare the bytes that arrive at the master end. A frame is STX (0x02), GBK text with each item
// on a CRLF line, then ETX (0x03). SetUp points port 1 at the slave end, and the database path
// must be set before a frame is sent. The other tests go through the built module, the stored
// settings and the dialogs.
class MervikTest : public PlugInFixture
{
protected:
    void SetUp() override
    {
        PlugInFixture::SetUp();
        app.SetDBName(dbPath.toUtf8().constData());
        app.m_strItemsPath = TestEnv::root() + QStringLiteral("Mervik.config");
        // Device paths are keyed by the COM number, counted from 1, while m_nPort is an index from
        // 0. The tests that leave m_nPort alone therefore send on port 1.
        SerialPortSettings::setDevicePath(1, pty.slavePath());
    }

    QByteArray received() { return ReadFrame(pty.masterFd()); }

    // Four bytes a value in the machine's own byte order, so {1.5f, 2.25f} gives the 8 bytes of a
    // coefficient pair.
    static QByteArray bytesOf(std::initializer_list<float> values)
    {
        QByteArray bytes;
        for (float v : values)
            bytes.append(reinterpret_cast<const char *>(&v), sizeof v);
        return bytes;
    }

    // An item needs both a column in TestData and a row in Items. The name is pasted between
    // brackets because SQL cannot bind a column name; flags are stored as -1 for true and 0 for
    // false.
    void addUserItem(const QString &name, const QString &itemClass, bool userItem)
    {
        db.Execute(QStringLiteral("ALTER TABLE TestData ADD COLUMN [%1] TEXT").arg(name));
        db.Execute(QStringLiteral("INSERT INTO Items (Name, Class, Test, [Order], UserItem) VALUES (?, ?, -1, 99, ?)"),
                   {name, itemClass, userItem ? -1 : 0});
    }

    Pty pty;
    Mervik::CMervikApp app;
};

// The viscosity rows go in as 200, 1, 30 and must come out as 1, 30, 200: the frame sorts by shear
// rate, not by insertion.
TEST_F(MervikTest, FrameCarriesItemsMeasuredPairsAndTheFittedCurve)
{
    const int id = addRecord({{QStringLiteral("姓名"), DaoValue(QStringLiteral("张三"))},
                              {QStringLiteral("性别"), DaoValue(true)},
                              {QStringLiteral("血浆粘度"), DaoValue(1.5f)},
                              {QStringLiteral("全血粘度数据"), DaoValue(bytesOf({1.5f, 2.25f}))}});
    addVisc(id, 200, 4.5f);
    addVisc(id, 1, 20.25f);
    addVisc(id, 30, 6.0f);
    app.m_strItems = {QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("血浆粘度"), QStringLiteral("全血粘度")};

    ASSERT_EQ(app.SendFrame(id, 1), 1);

    QByteArray curve;
    // The two coefficients a and b give a viscosity of (a + b / sqrt(rate))^2. At a rate of 100
    // that is (1.5 + 0.225)^2 = 2.9756, printed as 2.98. The root stays a float and is widened
    // only for printing.
    for (float rate : Mervik::kCurveRates) {
        const float root = 1.5f + 2.25f / std::sqrt(rate);
        curve += QStringLiteral("(%1,%2)").arg(double(rate), 0, 'f', 2).arg(double(root * root), 0, 'f', 2).toLatin1();
    }
    // Only the Chinese text needs encoding, as digits and punctuation are the same bytes in GBK. A
    // semicolon parts the measured pairs from the curve.
    const QByteArray expected = "\x02" + Gbk::encode(QStringLiteral("姓名:张三\r\n性别:男\r\n血浆粘度:1.50\r\n全血粘度:"))
                                + "(1.00,20.25)(30.00,6.00)(200.00,4.50);" + curve + "\r\n\x03";
    EXPECT_EQ(received(), expected);
    // The loop above walks the plug-in's own rate table, so a change there would alter both sides
    // alike; the fixed count catches it.
    EXPECT_EQ(curve.count('('), 21);
    EXPECT_TRUE(curve.startsWith("(1.00,14.06)"));   // (1.5 + 2.25)^2
    EXPECT_TRUE(prompter().messages().isEmpty());
}

// A curve is sent only for exactly two coefficients. With 0, 4 or 12 bytes the part after the
// semicolon stays empty, but the semicolon and the measured pairs are still sent.
TEST_F(MervikTest, NullViscosityAndCoefficientsOfAnotherLength)
{
    app.m_strItems = {QStringLiteral("全血粘度")};
    for (const QByteArray &data : {QByteArray(), bytesOf({1.5f}), bytesOf({1.5f, 2.0f, 3.0f})}) {
        // The empty array is stored as a null value, so the first round covers a record without
        // coefficients.
        const int id = addRecord({{QStringLiteral("全血粘度数据"), data.isEmpty() ? DaoValue() : DaoValue(data)}});
        addVisc(id, 5, 9.0f);
        // A null viscosity keeps its pair with nothing after the comma, "(10.00,)", rather than
        // being dropped or sent as 0.
        db.Execute(QStringLiteral("INSERT INTO Visc (TestDataID, ShearRate, Visc) VALUES (?, 10, NULL)"), {id});
        ASSERT_EQ(app.SendFrame(id, 1), 1);
        EXPECT_EQ(received(), "\x02" + Gbk::encode(QStringLiteral("全血粘度:")) + "(5.00,9.00)(10.00,);\r\n\x03")
            << data.size();
    }
}

// Four items part the conditions: 甲 is a user item outside 基本信息 and becomes 12.35; 乙 is in that
// class, 丙 is no user item, and the text of 丁 does not begin with its number, so these three go
// out unchanged.
TEST_F(MervikTest, UserItemTextStartingWithANumberIsSentWithTwoDecimals)
{
    addUserItem(QStringLiteral("甲"), QStringLiteral("其他"), true);
    addUserItem(QStringLiteral("乙"), QStringLiteral("基本信息"), true);
    addUserItem(QStringLiteral("丙"), QStringLiteral("其他"), false);
    addUserItem(QStringLiteral("丁"), QStringLiteral("其他"), true);
    const int id = addRecord({{QStringLiteral("甲"), DaoValue(QStringLiteral("12.3456"))},
                              {QStringLiteral("乙"), DaoValue(QStringLiteral("12.3456"))},
                              {QStringLiteral("丙"), DaoValue(QStringLiteral("12.3456"))},
                              {QStringLiteral("丁"), DaoValue(QStringLiteral("阴性 3"))}});
    app.m_strItems = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("丁")};
    ASSERT_EQ(app.SendFrame(id, 1), 1);
    EXPECT_EQ(received(), "\x02" + Gbk::encode(QStringLiteral("甲:12.35\r\n乙:12.3456\r\n丙:12.3456\r\n丁:阴性 3\r\n")) + "\x03");
}

TEST_F(MervikTest, EmptyItemListIsFilledFromTheTestedItemsInMemoryOnly)
{
    const int id = addRecord({{QStringLiteral("姓名"), DaoValue(QStringLiteral("Li"))}});
    ASSERT_EQ(app.SendFrame(id, 1), 1);
    const QByteArray frame = received();
    // SendFrame itself filled the list, and the names stay in the object after the call.
    EXPECT_FALSE(app.m_strItems.isEmpty());
    EXPECT_FALSE(app.m_strItems.contains(QStringLiteral("系统")));
    // The whole frame depends on which items the database marks as tested, so only the known line
    // is looked for.
    EXPECT_TRUE(frame.contains(Gbk::encode(QStringLiteral("姓名:Li\r\n"))));
    EXPECT_FALSE(QFile::exists(app.m_strItemsPath));
}

TEST_F(MervikTest, PortNumbersAndFailures)
{
    const int id = addRecord({{QStringLiteral("姓名"), DaoValue(QStringLiteral("Li"))}});
    app.m_strItems = {QStringLiteral("姓名")};
    // Port index 254 is COM255.
    app.m_nPort = 254;
    SerialPortSettings::setDevicePath(255, pty.slavePath());
    EXPECT_EQ(app.SendFrame(id, 1), 1);
    EXPECT_TRUE(received().endsWith("Li\r\n\x03"));

    // A port that cannot be opened: the message only with the flag.
    SerialPortSettings::setDevicePath(255, QStringLiteral("/dev/no-such-port"));
    // The second argument decides whether a failure is shown; the result is 0 either way. The
    // message names the COM number, 255, not the index 254.
    EXPECT_EQ(app.SendFrame(id, 0), 0);
    EXPECT_TRUE(prompter().messages().isEmpty());
    EXPECT_EQ(app.SendFrame(id, 1), 0);
    EXPECT_EQ(prompter().messages(), QStringList{QStringLiteral("打开串口255失败!")});

    // A database failure sends nothing.
    app.m_nPort = 0;
    app.m_strItems = {QStringLiteral("没有这一列")};
    EXPECT_EQ(PlugIn::Guarded(1, 0, [&] { return app.SendFrame(id, 1); }), 0);
    EXPECT_EQ(prompter().messages().size(), 2);
    pollfd fd{pty.masterFd(), POLLIN, 0};
    // A poll result of 0 is a timeout: not even the STX went out, so the record has to be read
    // before anything is written to the line.
    EXPECT_EQ(poll(&fd, 1, 200), 0);
}

TEST_F(MervikTest, ModuleReadsItsSettingsAndSendsThroughItsExport)
{
    const int id = addRecord({{QStringLiteral("姓名"), DaoValue(QStringLiteral("Li"))}});
    const QString module = installPlugIn(QStringLiteral("Mervik"));
    app.m_strItemsPath = TestEnv::programFolder() + QStringLiteral("NetDevices/Mervik.config");
    // This app only writes the item file where the module looks for it. The module has an object
    // of its own and gets the list and the port from storage, so both are stored before Load.
    app.m_strItems = {QStringLiteral("姓名")};
    ASSERT_TRUE(app.SaveItems());
    // Com holds the index, so 2 means COM3 and the device path below is set for 3.
    CSettingsStore(QStringLiteral("Mervik")).WriteProfileInt(QStringLiteral("Setting"), QStringLiteral("Com"), 2);
    SerialPortSettings::setDevicePath(3, pty.slavePath());

    CNetDevice device;
    ASSERT_TRUE(device.Load(module)) << qPrintable(device.errorString());
    EXPECT_EQ(device.Description(), QStringLiteral("RS232 驱动程序"));
    EXPECT_EQ(device.GetDirect(), NETDEVICE_UPLOAD);
    EXPECT_FALSE(device.AutoUpdate());
    EXPECT_TRUE(device.BeginUpload(1));
    device.SetDBName(dbPath);
    EXPECT_TRUE(device.Upload(id, 1));
    EXPECT_EQ(received(), QByteArray("\x02") + Gbk::encode(QStringLiteral("姓名:Li\r\n")) + "\x03");
    EXPECT_TRUE(device.EndUpload());
    EXPECT_TRUE(prompter().messages().isEmpty());
}

TEST_F(MervikTest, SettingsAndItemListRoundTrip)
{
    // Five different values, so two settings stored under each other's names would show.
    app.m_nPort = 4;
    app.m_nBaud = 19200;
    app.m_nDataBits = 7;
    app.m_nParity = 3;
    app.m_nStopBits = 2;
    app.SavePortSettings();
    Mervik::CMervikApp other;
    other.LoadPortSettings();
    EXPECT_EQ(std::tuple(other.m_nPort, other.m_nBaud, other.m_nDataBits, other.m_nParity, other.m_nStopBits),
              std::tuple(4, 19200, 7, 3, 2));

    app.m_strItems = {QStringLiteral("姓名"), QStringLiteral("全血粘度")};
    ASSERT_TRUE(app.SaveItems());
    // Each object has its own file path; the second must be pointed at the same file before it
    // loads.
    other.m_strItemsPath = app.m_strItemsPath;
    other.LoadItems();
    EXPECT_EQ(other.m_strItems, app.m_strItems);
    // The file is the framework's string array: count, then each string.
    QByteArray expected;
    {
        // The inner block ends the archive's life before its bytes are compared.
        CArchive ar(&expected);
        ar.WriteStringArray(app.m_strItems);
    }
    EXPECT_EQ(readFile(app.m_strItemsPath), expected);

    writeFile(app.m_strItemsPath, "\x05garbage");
    // A file that cannot be read as a string array leaves the list empty; the names loaded before
    // do not linger.
    other.LoadItems();
    EXPECT_TRUE(other.m_strItems.isEmpty());
}

TEST_F(MervikTest, DialogsShowAndTakeTheirValues)
{
    app.m_nPort = 2;
    app.m_nParity = 4;
    Mervik::CConfigDlg config(app, nullptr);
    EXPECT_EQ(config.m_port->count(), 255);
    EXPECT_EQ(config.m_port->currentText(), QStringLiteral("COM3"));
    EXPECT_EQ(config.m_parity->currentText(), QStringLiteral("空格"));
    // The baud box takes typed text, so a rate need not be one of the listed ones. Nothing reaches
    // the app until Apply.
    config.m_baud->setEditText(QStringLiteral("4321"));
    config.m_port->setCurrentIndex(254);
    config.Apply();
    EXPECT_EQ(app.m_nBaud, 4321);
    EXPECT_EQ(app.m_nPort, 254);
    EXPECT_TRUE(SaveRendering(config, QStringLiteral("mervik-config")));

    // The available list keeps showing B although it is chosen: rows 0 and 1 are A and B. Adding
    // both appends A alone, since a chosen name is not taken twice, and AddAll then appends only
    // C.
    CUploadDlg upload({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, {QStringLiteral("B")});
    upload.availableList()->item(0)->setSelected(true);
    upload.availableList()->item(1)->setSelected(true);
    upload.AddSelected();
    EXPECT_EQ(upload.Chosen(), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    upload.AddAll();
    EXPECT_EQ(upload.Chosen(), (QStringList{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")}));
    upload.chosenList()->setCurrentRow(0);
    upload.RemoveCurrent();
    EXPECT_EQ(upload.Chosen(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_TRUE(SaveRendering(upload, QStringLiteral("upload-items")));
    upload.RemoveAll();
    EXPECT_TRUE(upload.Chosen().isEmpty());
}

} // namespace
