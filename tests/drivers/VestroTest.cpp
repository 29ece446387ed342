// Vestro.so against the simulated analyser: one whole transfer inside OpenDevice.
#include "TransferFixture.h"

#include "sim/SimVestro.h"

#include <QLabel>

namespace {

class VestroTest : public TransferFixture<SimVestro>
{
protected:
    VestroTest() : TransferFixture("Vestro") {}
    // Hides the base version to fix the message. It registers the window again on each call, so a
    // test that wants no window must call driver.open itself.
    int Transfer() { return TransferFixture::Transfer(WM_DEVICE_RESULT); }
};

// With no answer the module sends 'q' at about 0, 5, 10 and 15 seconds of virtual time. Cancel at
// 17 seconds falls before a fifth call and adds the closing 0x7F.
TEST_F(VestroTest, CallsEveryFiveSecondsUntilTheOperatorCancels)
{
    EXPECT_STREQ(driver.desc(), "Vestro");
    // GetType is an optional export, so it is looked up with find; Load would report a missing one
    // as a failure.
    EXPECT_EQ(driver.find<void *>("GetType"), nullptr);
    peer->answerCall = 0;
    whileWaiting = [&](quint64 now) {
        if (now >= 17000)
            PressCancel();
    };
    EXPECT_EQ(Transfer(), 0);
    EXPECT_EQ(peer->receivedBytes(), Bytes({'q', 'q', 'q', 'q', 0x7F}));
    // Compares neighbouring calls only: index 4 is the 0x7F, whose time depends on the cancel.
    for (size_t i = 1; i < 4; ++i) {
        const quint64 gap = peer->received()[i].atMs - peer->received()[i - 1].atMs;
        EXPECT_GT(gap, 5000u);
        EXPECT_LT(gap, 5100u);
    }
    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(sawOpen);
    EXPECT_EQ(driver.isOpen(), 0);
    EXPECT_EQ(WaitDialog(), nullptr);
}

TEST_F(VestroTest, RecordsBecomeShortFormResults)
{
    peer->answerCall = 2;
    // Nine digits make a record: three each for sample, ESR and haematocrit in hundredths. The
    // first reads 012, 015, 042, giving sample 12, ESR 15 and 0.42; the last gives sample 123, ESR
    // 0 and 0.05.
    peer->records = {{0, 1, 2, 0, 1, 5, 0, 4, 2}, {0, 0, 7, 0, 0, 0, 0, 0, 0}, {1, 2, 3, 0, 0, 0, 0, 0, 5}};
    QStringList statuses;
    // Runs at every waiting step, so a status is stored only when it differs from the last one;
    // the list then shows the order of the changes.
    whileWaiting = [&](quint64) {
        if (QWidget *dialog = WaitDialog()) {
            const QString status = dialog->findChild<QLabel *>(QStringLiteral("status"))->text();
            if (statuses.isEmpty() || statuses.last() != status)
                statuses << status;
        }
    };
    EXPECT_EQ(Transfer(), 0);
    EXPECT_EQ(statuses, QStringList({"等待传输...", "正在传输..."}));
    // The second 'q' is the call that gets answered. 's' follows the instrument's 'r', and 'u'
    // follows its closing pair of 't'.
    EXPECT_EQ(peer->receivedBytes(), Bytes({'q', 'q', 's', 'u'}));
    EXPECT_TRUE(peer->acknowledged());

    // The record of zeros is not sent; a haematocrit alone is.
    ASSERT_EQ(window.messages.size(), 2u);
    const DeviceWindow::Message &first = window.messages[0];
    EXPECT_EQ(first.message, UINT(WM_DEVICE_RESULT));
    EXPECT_EQ(first.wParam, 12u);
    EXPECT_EQ(first.result.sampleIndex, 12);
    EXPECT_EQ(first.result.dateText, nullptr);
    EXPECT_FLOAT_EQ(first.result.esr, 15.0f);
    EXPECT_FLOAT_EQ(first.result.hct, 0.42f);
    EXPECT_EQ(first.result.size, 0);
    EXPECT_EQ(window.messages[1].result.sampleIndex, 123);
    EXPECT_FLOAT_EQ(window.messages[1].result.esr, 0.0f);
    EXPECT_FLOAT_EQ(window.messages[1].result.hct, 0.05f);

    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_EQ(Boxes()[0].text, QStringLiteral("传输完成!"));
    EXPECT_EQ(Boxes()[0].caption, QStringLiteral("Vestro"));
    EXPECT_EQ(Boxes()[0].type, UINT(MB_OK));
    EXPECT_TRUE(sawOpen);
    EXPECT_EQ(driver.isOpen(), 0);
    EXPECT_EQ(WaitDialog(), nullptr);
}

TEST_F(VestroTest, EveryEndOfATransfer)
{
    // Sample 9, ESR 20, haematocrit 0.30: a record that is sent whenever the transfer gets as far
    // as reading it.
    const SimVestro::Record good {0, 0, 9, 0, 2, 0, 0, 3, 0};
    struct Case
    {
        const char *name;
        uint8_t answer;
        std::vector<SimVestro::Record> records;
        std::vector<uint8_t> ending;
        QString box;          // empty: none
        size_t results;
        std::vector<uint8_t> sent;
    };
    // The sent bytes show how far each transfer got: 'q' alone means the answer was refused, a
    // missing 'u' means the ending was not accepted. Records go to the window as they are read, so
    // a later timeout or bad digit does not take back the first one. In the last case the 10 stops
    // the transfer, and the good third record is not sent either.
    const Case cases[] = {
        {"end without records", 'r', {}, {'t', 't'}, "传输完成!", 0, {'q', 's', 'u'}},
        {"first byte not r", 'x', {good}, {'t', 't'}, "传输数据失败!", 0, {'q'}},
        {"two bytes not t t", 'r', {good}, {'t', 'x'}, "传输超时!", 1, {'q', 's'}},
        {"one t only", 'r', {good}, {'t'}, "传输超时!", 1, {'q', 's'}},
        {"falls silent", 'r', {good}, {}, "传输超时!", 1, {'q', 's'}},
        // A byte that is no digit would give a wrong sample or value: the transfer stops.
        {"no digit", 'r', {good, {0, 1, 10, 0, 1, 5, 0, 4, 2}, good}, {'t', 't'}, "传输数据失败!", 1, {'q', 's'}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestEnv::prompter().clear();
        window.messages.clear();
        // A fresh instrument on the same pseudo-terminal, so its received bytes start empty; the
        // module stays loaded from case to case.
        peer = std::make_unique<SimVestro>(pty);
        peer->answer = c.answer;
        peer->records = c.records;
        peer->ending = c.ending;
        EXPECT_EQ(Transfer(), 0);
        EXPECT_EQ(peer->receivedBytes(), c.sent);
        EXPECT_EQ(window.messages.size(), c.results);
        ASSERT_EQ(Boxes().size(), 1);
        EXPECT_EQ(Boxes()[0].text, c.box);
        // Success is the one ending here whose box has no stop icon.
        EXPECT_EQ(Boxes()[0].type, UINT(c.box == "传输完成!" ? MB_OK : MB_OK | MB_ICONSTOP));
        EXPECT_EQ(driver.isOpen(), 0);
    }
}

TEST_F(VestroTest, CancelWhileReceivingKeepsWhatArrived)
{
    peer->records = {{0, 0, 1, 0, 1, 0, 0, 0, 0}};
    // With no ending the module keeps waiting after the record. Cancel at 2 seconds comes before
    // the timeout, which would have put up a box.
    peer->ending = {};
    whileWaiting = [&](quint64 now) {
        if (now >= 2000)
            PressCancel();
    };
    EXPECT_EQ(Transfer(), 0);
    EXPECT_EQ(peer->receivedBytes(), Bytes({'q', 's', 0x7F}));
    EXPECT_EQ(window.messages.size(), 1u);
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(VestroTest, ClosingOrStartingAgainDuringATransfer)
{
    // The wait dialog handles events, so the host may call in meanwhile: a second start
    // is refused at once, a close ends the transfer without a message.
    peer->answerCall = 0;
    // -1 means not tried yet. A refused open returns 0, so 0 could not serve as the marker, and
    // the test in the hook keeps the second start to a single attempt.
    int nested = -1;
    whileWaiting = [&](quint64 now) {
        if (now >= 1000 && nested == -1)
            nested = driver.open();
        if (now >= 3000)
            driver.close();
    };
    EXPECT_EQ(Transfer(), 0);
    EXPECT_EQ(nested, 0);
    // The close at 3 seconds comes before the second call is due. Unlike Cancel, it sends no 0x7F.
    EXPECT_EQ(peer->receivedBytes(), Bytes({'q'}));
    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_EQ(driver.isOpen(), 0);
}

TEST_F(VestroTest, PortThatCannotOpenAndAWindowThatIsNotSet)
{
    // The path is changed after the module was loaded and still takes effect, as it does when it
    // is set back below.
    SerialPortSettings::setDevicePath(1, TestEnv::root() + QStringLiteral("no-such-tty"));
    EXPECT_EQ(Transfer(), 0);
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_EQ(Boxes()[0].text, QStringLiteral("打开串口失败!"));
    EXPECT_EQ(Boxes()[0].type, UINT(MB_OK | MB_ICONSTOP));
    EXPECT_TRUE(peer->receivedBytes().empty());

    SerialPortSettings::setDevicePath(1, pty.slavePath());
    peer->records = {{0, 1, 2, 0, 1, 5, 0, 4, 2}};
    driver.setCallback(nullptr, WM_DEVICE_RESULT);
    // Transfer would register the window again, so its remaining setup is done by hand: the hook
    // counts its times from start.
    start = clock.tickMs();
    EXPECT_EQ(driver.open(), 0);
    EXPECT_TRUE(window.messages.empty());
    // Without a window the transfer still runs to its normal end; only the results go nowhere.
    EXPECT_EQ(Boxes().last().text, QStringLiteral("传输完成!"));
}

} // namespace
