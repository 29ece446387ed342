// Wixor.so against the simulated analyser: one block of typed records per transfer.
#include "TransferFixture.h"

#include "sim/SimWixor.h"

namespace {

class WixorTest : public TransferFixture<SimWixor>
{
protected:
    WixorTest() : TransferFixture("Wixor") {}
    // The module is given WM_DEVICE_VALUE here, whose lParam is the number itself and not a
    // pointer to a DeviceResult.
    int Transfer() { return TransferFixture::Transfer(WM_DEVICE_VALUE); }
    // (sample, value) of every message, checking that each is a plain value.
    std::vector<std::pair<int, int>> Sent() const
    {
        std::vector<std::pair<int, int>> values;
        for (const DeviceWindow::Message &m : window.messages) {
            // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
            // returning void.
            EXPECT_EQ(m.message, UINT(WM_DEVICE_VALUE));
            values.emplace_back(int(m.wParam), int(m.lParam));
        }
        return values;
    }
};

using Values = std::vector<std::pair<int, int>>;

TEST_F(WixorTest, ValuesByRecordType)
{
    EXPECT_STREQ(driver.desc(), "Wixor血小板聚集测试仪");
    auto getType = driver.find<PFN_GetType>("GetType");
    ASSERT_NE(getType, nullptr);
    EXPECT_EQ(getType(), 1);

    // Records of different types and lengths stand in one block, so a wrong length for one would
    // misplace those after it. Dividing by 10 drops the remainder: 123 becomes 12. The high bit of
    // the type matters: type 5 leaves 9 as it is, while 0x85 turns 2 into 20. Samples 8 and 9
    // yield no message, yet the walk goes on to 10 and 11.
    peer->answerCall = 2;
    peer->AddRecord(1, 1, 123);                  // x 10
    peer->AddRecord(2, 3, 123, 0x10);            // / 10
    peer->AddRecord(3, 3, 123, 0x90);            // as it stands
    peer->AddRecord(4, 0, 50, 0, 18);            // 18 bytes long
    peer->AddRecord(5, 4, 7);
    peer->AddRecord(6, 0x80, 5, 0, 16);          // 16 bytes long
    peer->AddRecord(7, 5, 9);
    peer->AddRecord(8, 2, 60000);                // no value
    peer->AddRecord(9, 6, 0xFFFF);               // no value
    peer->AddRecord(10, 16, 1);
    peer->AddRecord(11, 0x85, 2, 0, 16);
    EXPECT_EQ(Transfer(), 0);
    // Two calls, the second one answered, then a third '1' once the answer is in, and '2' when the
    // block has arrived.
    EXPECT_EQ(peer->receivedBytes(), Bytes({'1', '1', '1', '2'}));
    EXPECT_EQ(Sent(), Values({{1, 1230}, {2, 12}, {3, 123}, {4, 500}, {5, 7}, {6, 50}, {7, 9}, {10, 10}, {11, 20}}));
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_EQ(Boxes()[0].text, QStringLiteral("传输完成!"));
    EXPECT_EQ(Boxes()[0].caption, QStringLiteral("Wixor"));
    EXPECT_EQ(Boxes()[0].type, UINT(MB_OK));
    EXPECT_TRUE(sawOpen);
    EXPECT_EQ(driver.isOpen(), 0);
    EXPECT_EQ(WaitDialog(), nullptr);
}

TEST_F(WixorTest, EveryEndOfATransfer)
{
    struct Case
    {
        const char *name;
        std::function<void(SimWixor &)> script;
        QString box;
        Values values;
        std::vector<uint8_t> sent;
    };
    const QString dataError = QStringLiteral("收到的数据里有错误! 请重新传输!");
    // '2' confirms that the block arrived, not that its content is good: both data errors still
    // send it, the timeouts do not. Values are sent only after the whole block is in, so a gap
    // leaves none, whereas an error found during the walk keeps the values before it.
    const Case cases[] = {
        {"length 0", [](SimWixor &) {}, "传输完成!", {}, {'1', '1', '2'}},
        {"answer not 0", [](SimWixor &p) { p.answer = 'r'; }, "传输数据失败!", {}, {'1'}},
        {"no length", [](SimWixor &p) { p.announced = -2; }, "传输超时!", {}, {'1', '1'}},
        {"one length byte",
         [](SimWixor &p) {
             p.announced = -2;
             // A lone byte arrives where the length is awaited, and the wait for the other one
             // times out.
             p.block = {0};
         },
         "传输超时!", {}, {'1', '1'}},
        {"gap in the block",
         [](SimWixor &p) {
             p.AddRecord(1, 1, 5);
             p.AddRecord(2, 1, 6);
             p.stallAfter = 8;
         },
         "传输超时!", {}, {'1', '1'}},
        {"type 17 stops the walk",
         [](SimWixor &p) {
             p.AddRecord(1, 1, 5);
             // Type 16 is still accepted, 17 is not. Records 3 and 4 are well formed but lie
             // behind it, so they are not reached.
             p.AddRecord(2, 17, 6);
             p.AddRecord(3, 1, 7);
             p.AddRecord(4, 1, 8);
         },
         dataError, {{1, 50}}, {'1', '1', '2'}},
        // The block before left bytes in the buffer behind this one: never read as a record.
        {"last record cut short",
         [](SimWixor &p) {
             p.AddRecord(5, 1, 5);
             // Only the start of a second record. The case relies on its place in the list: the
             // module stays loaded, and the longer block of the case before has filled the buffer
             // past this point.
             p.block.insert(p.block.end(), {6, 1, 0});
         },
         dataError, {{5, 50}}, {'1', '1', '2'}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestEnv::prompter().clear();
        window.messages.clear();
        peer = std::make_unique<SimWixor>(pty);
        c.script(*peer);
        EXPECT_EQ(Transfer(), 0);
        EXPECT_EQ(peer->receivedBytes(), c.sent);
        EXPECT_EQ(Sent(), c.values);
        ASSERT_EQ(Boxes().size(), 1);
        EXPECT_EQ(Boxes()[0].text, c.box);
        EXPECT_EQ(Boxes()[0].type, UINT(c.box == "传输完成!" ? MB_OK : MB_OK | MB_ICONSTOP));
        EXPECT_EQ(driver.isOpen(), 0);
    }
}

// At every wait, Cancel sends 's' and ends the transfer without a message.
TEST_F(WixorTest, CancelAtEachWait)
{
    struct Case
    {
        const char *name;
        std::function<void(SimWixor &)> script;
        quint64 cancelAt;
        std::vector<uint8_t> sent;
    };
    // Cancelling at 12 seconds leaves time for calls at about 0, 5 and 10 seconds, hence three '1'
    // before the 's'. In the other two the first call is answered, and 3 seconds falls within the
    // wait that follows the second '1'.
    const Case cases[] = {
        {"no answer", [](SimWixor &p) { p.answerCall = 0; }, 12000, {'1', '1', '1', 's'}},
        {"no length", [](SimWixor &p) { p.announced = -2; }, 3000, {'1', '1', 's'}},
        {"block stalls",
         [](SimWixor &p) {
             p.AddRecord(1, 1, 5);
             p.stallAfter = 2;
         },
         3000, {'1', '1', 's'}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        peer = std::make_unique<SimWixor>(pty);
        c.script(*peer);
        // Set anew for each case before its transfer, because it refers to that case's own time.
        whileWaiting = [&](quint64 now) {
            if (now >= c.cancelAt)
                PressCancel();
        };
        EXPECT_EQ(Transfer(), 0);
        EXPECT_EQ(peer->receivedBytes(), c.sent);
        // The hook presses at every step from cancelAt on, but the instrument must see a single
        // cancel.
        EXPECT_EQ(peer->cancels(), 1);
        EXPECT_TRUE(Boxes().isEmpty());
        EXPECT_TRUE(window.messages.empty());
    }
}

// Close to the largest block the length can announce, arriving a little at a time.
TEST_F(WixorTest, LargeBlock)
{
    for (int i = 0; i < 10000; ++i)
        peer->AddRecord(uint8_t(i), 1, i);
    EXPECT_EQ(Transfer(), 0);
    const Values values = Sent();
    // Record 0 has the value 0 and still counts: a zero is sent like any other value.
    ASSERT_EQ(values.size(), 10000u);
    // The sample number is one byte and wraps, so 9999 becomes 15. The value 9999 times 10 is
    // 99990, more than 16 bits can hold, so it must not be narrowed on the way.
    EXPECT_EQ(values.back(), std::make_pair(9999 % 256, 99990));
    EXPECT_EQ(Boxes().last().text, QStringLiteral("传输完成!"));
}

} // namespace
