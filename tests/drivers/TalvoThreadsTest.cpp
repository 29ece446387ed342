// Talvo.so loaded with dlopen, its port on a pseudo-terminal with the simulated analyser
// on the other side; results land in a test window through the module's messages.
#include "LoadedDriver.h"
#include "brontil/base/SerialPortSettings.h"
#include "platform/CMailbox.h"
#include "platform/CMessageEvent.h"
#include "platform/DriverModule.h"
#include "sim/SimTalvo.h"
#include "support/CScriptedPrompter.h"
#include "support/Pty.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QApplication>
#include <QDialog>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct StoredResult
{
    WPARAM wParam;
    DeviceResult result;
};

class ResultWindow : public QObject
{
public:
    std::vector<StoredResult> results;

    bool event(QEvent *event) override
    {
        if (CMessageEvent *message = CMessageEvent::from(event)) {
            if (message->message() == WM_DEVICE_RESULT) {
                results.push_back({message->wParam(), *reinterpret_cast<const DeviceResult *>(message->lParam())});
                return true;
            }
        }
        return QObject::event(event);
    }
};

class TalvoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SerialPortSettings::setDevicePath(1, pty.slavePath());
        ASSERT_NO_FATAL_FAILURE(driver.Load("Talvo"));
        driver.setCallback(CMailbox::handleOf(&window), WM_DEVICE_RESULT);
    }
    // Runs the UI thread's events until count results or reports arrived.
    bool waitFor(const std::function<bool()> &done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }
    bool waitResults(size_t count) { return waitFor([&] { return window.results.size() >= count; }); }
    bool waitReports(qsizetype count) { return waitFor([&] { return TestEnv::prompter().messages().size() >= count; }); }

    Pty pty;
    SimTalvo sim {pty};
    ResultWindow window;
    LoadedDriver driver;
};

// n = 2, b = 0, D = 10: 17 bytes.
const std::vector<uint8_t> kTwoResults = {'i', 0, 2, 0, 10, 5, 0, 25, 30, 12, 45, 6, 0, 7, 8, 20, 40};

TEST_F(TalvoTest, ReportsChannelInitialisation)
{
    EXPECT_STREQ(driver.desc(), "Talvo血沉仪");
    ASSERT_EQ(driver.open(), 1);
    EXPECT_EQ(driver.isOpen(), 1);
    EXPECT_EQ(sim.sendAll({'i', 3, 0}), 3);
    ASSERT_TRUE(waitReports(1));
    EXPECT_EQ(sim.sendAll({'i', 3, 2, 4, 7}), 5);
    ASSERT_TRUE(waitReports(2));
    const auto calls = TestEnv::prompter().calls();
    EXPECT_EQ(calls[0].text, QStringLiteral("Talvo血沉仪初始化成功!"));
    EXPECT_EQ(calls[0].caption, QStringLiteral("信息"));
    EXPECT_EQ(calls[0].type, MB_OK);
    EXPECT_EQ(calls[1].text, QStringLiteral("Talvo血沉仪通道\n4, 7, \n初始化失败!"));
}

TEST_F(TalvoTest, SendsEveryRecordOfAResultFrame)
{
    ASSERT_EQ(driver.open(), 1);
    // A report first: its length must not carry over into the result frame.
    EXPECT_EQ(sim.sendAll({'i', 3, 2, 4, 7}), 5);
    EXPECT_EQ(sim.sendAll(kTwoResults), 17);
    ASSERT_TRUE(waitResults(2));
    EXPECT_EQ(window.results[0].wParam, 5u);
    const DeviceResult &first = window.results[0].result;
    EXPECT_EQ(first.sampleIndex, 5);
    EXPECT_EQ(first.dateText, nullptr);
    EXPECT_FLOAT_EQ(first.esr, 12.0f);
    EXPECT_FLOAT_EQ(first.hct, 0.45f);
    EXPECT_EQ(first.size, DEVICE_RESULT_FILLED);
    EXPECT_FLOAT_EQ(first.maxRate, 2.5f);
    EXPECT_FLOAT_EQ(first.maxRateTime, 30.0f);
    EXPECT_EQ(first.reserved, 0);
    EXPECT_EQ(window.results[1].result.sampleIndex, 6);
    EXPECT_FLOAT_EQ(window.results[1].result.maxRate, 0.7f);

    // b = 2: two unused bytes close every record. D = 0: the short form.
    window.results.clear();
    EXPECT_EQ(sim.sendAll({'i', 1, 2, 2, 4, 9, 0, 10, 11, 13, 40, 99, 99, 10, 0, 2, 3, 4, 5, 99, 99}), 21);
    EXPECT_EQ(sim.sendAll({'i', 2, 1, 0, 0, 11, 0, 50, 60, 7, 33}), 11);
    ASSERT_TRUE(waitResults(3));
    EXPECT_EQ(window.results[0].result.sampleIndex, 9);
    EXPECT_FLOAT_EQ(window.results[0].result.maxRate, 2.5f);
    EXPECT_EQ(window.results[1].result.sampleIndex, 10);
    EXPECT_FLOAT_EQ(window.results[1].result.esr, 4.0f);
    EXPECT_FLOAT_EQ(window.results[1].result.hct, 0.05f);
    EXPECT_EQ(window.results[2].result.sampleIndex, 11);
    EXPECT_EQ(window.results[2].result.size, 0);
    EXPECT_FLOAT_EQ(window.results[2].result.esr, 7.0f);
    EXPECT_FLOAT_EQ(window.results[2].result.hct, 0.33f);
}

// The wait dialog is up from the fourth byte of a result frame until the frame ends.
TEST_F(TalvoTest, WaitDialogCoversAResultFrame)
{
    auto waitDialog = [] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->windowTitle() == QStringLiteral("请稍候") && widget->isVisible())
                return true;
        return false;
    };
    ASSERT_EQ(driver.open(), 1);
    EXPECT_EQ(sim.sendAll({'i', 0, 2}), 3);
    QCoreApplication::processEvents();
    EXPECT_FALSE(waitDialog());
    EXPECT_EQ(sim.sendAll({0}), 1);
    EXPECT_TRUE(waitFor(waitDialog));
    EXPECT_EQ(sim.sendAll({10, 5, 0, 25, 30, 12, 45, 6, 0, 7, 8, 20, 40}), 13);
    ASSERT_TRUE(waitResults(2));
    EXPECT_TRUE(waitFor([&] { return !waitDialog(); }));

    // A close in the middle of a frame takes the dialog down too.
    EXPECT_EQ(sim.sendAll({'i', 0, 2, 0}), 4);
    EXPECT_TRUE(waitFor(waitDialog));
    EXPECT_EQ(driver.close(), 1);
    EXPECT_FALSE(waitDialog());
}

TEST_F(TalvoTest, DropsWhatIsNoFrame)
{
    ASSERT_EQ(driver.open(), 1);
    // Before 'i' nothing is stored or echoed.
    EXPECT_TRUE(sim.sendUnechoed('x'));
    EXPECT_TRUE(sim.sendUnechoed(0));
    // A type above 3 is dropped after its third byte, so the next byte is outside a frame.
    EXPECT_EQ(sim.sendAll({'i', 5, 0}), 3);
    EXPECT_TRUE(sim.sendUnechoed(1));
    // 0xFF right after 'i' abandons the frame without echo.
    EXPECT_TRUE(sim.send('i'));
    EXPECT_TRUE(sim.sendUnechoed(0xFF));
    EXPECT_TRUE(sim.sendUnechoed(3));
    // A burst of two is thrown away without echo.
    sim.sendBurst({'i', 3});
    ASSERT_TRUE(sim.waitTaken());
    EXPECT_FALSE(sim.anyEcho(20));
    // None of it disturbed the next frame.
    EXPECT_EQ(sim.sendAll(kTwoResults), 17);
    ASSERT_TRUE(waitResults(2));
    EXPECT_TRUE(TestEnv::prompter().messages().isEmpty());
}

TEST_F(TalvoTest, CloseDuringAFrameKeepsWhatArrived)
{
    ASSERT_EQ(driver.open(), 1);
    EXPECT_EQ(sim.sendAll(kTwoResults), 17);
    EXPECT_EQ(sim.sendAll({'i', 0, 2, 0, 10, 5}), 6);
    // The results still queued for the UI thread are delivered before CloseDevice returns.
    EXPECT_EQ(driver.close(), 1);
    EXPECT_EQ(window.results.size(), 2u);
    EXPECT_EQ(driver.isOpen(), 0);
    EXPECT_EQ(driver.close(), 1);

    // The next opening starts with an empty buffer.
    ASSERT_EQ(driver.open(), 1);
    EXPECT_EQ(sim.sendAll(kTwoResults), 17);
    ASSERT_TRUE(waitResults(4));
    EXPECT_EQ(window.results[2].result.sampleIndex, 5);
}

TEST_F(TalvoTest, NoWindowNoResults)
{
    driver.setCallback(nullptr, WM_DEVICE_RESULT);
    ASSERT_EQ(driver.open(), 1);
    EXPECT_EQ(sim.sendAll(kTwoResults), 17);
    driver.setCallback(CMailbox::handleOf(&window), 0);
    EXPECT_EQ(sim.sendAll(kTwoResults), 17);
    EXPECT_EQ(driver.close(), 1);
    EXPECT_TRUE(window.results.empty());
}

TEST_F(TalvoTest, MissingPortDoesNotOpen)
{
    SerialPortSettings::setDevicePath(1, TestEnv::root() + QStringLiteral("no-such-tty"));
    EXPECT_EQ(driver.open(), 0);
    EXPECT_EQ(driver.isOpen(), 0);
    EXPECT_TRUE(TestEnv::prompter().messages().isEmpty());
}

} // namespace
