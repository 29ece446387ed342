#include "ModuleHostFixture.h"

#include <atomic>

namespace {

using StartSendingFn = int(const DeviceResult *, void (*)(void *), void *);
using JoinFn = void();

// What the module's thread saw once its send returned.
struct AfterSend
{
    FakeDocument *doc = nullptr;
    std::atomic<int> refreshesAtReturn{-1};
    static void Record(void *context)
    {
        auto *self = static_cast<AfterSend *>(context);
        self->refreshesAtReturn = self->doc->refreshCount.load();
    }
};

class DriverThreads : public ModuleHostFixture
{
protected:
    void SetUp() override
    {
        ModuleHostFixture::SetUp();
        installDrivers({"fakedriver_esr"});
        settings.WriteProfileInt(AppSettings::kSettings, "启动测试血沉仪", 1);
        // Inside an owner there is no splash, whose picture Qt paints on pooled threads
        // the thread checker cannot follow; only the module's thread matters here.
        ASSERT_TRUE(app.InitInstance({"/Type", "Bexan", "/Owner", "4242", "1"}));
        after.doc = &doc;
    }
    void startSending(int sample, float esr)
    {
        const DeviceResult result{sample, "2026-03-14", esr, 0.4f, DEVICE_RESULT_FILLED, 2.0f, 3.0f, 0};
        auto *startFn = testExport<StartSendingFn>(QStringLiteral("fakedriver_esr"), "FakeStartSending");
        ASSERT_EQ(startFn(&result, &AfterSend::Record, &after), 1);
    }
    float storedEsr(int sample)
    {
        auto rs = record(sample, day);
        return rs ? rs->GetFieldFloat("血沉") : -1.0f;
    }

    AfterSend after;
};

} // namespace

TEST_F(DriverThreads, ResultFromTheModuleThreadIsStoredBeforeItsSendReturns)
{
    startSending(4, 11.0f);
    while (after.refreshesAtReturn < 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    testExport<JoinFn>(QStringLiteral("fakedriver_esr"), "FakeJoin")();
    EXPECT_EQ(after.refreshesAtReturn, 1);
    EXPECT_FLOAT_EQ(storedEsr(4), 11.0f);
}

TEST_F(DriverThreads, StoppingAModuleWhileItsThreadSendsNeitherHangsNorLosesTheResult)
{
    startSending(6, 13.0f);
    // The UI thread takes no messages now: the close alone must let the send through.
    frame().devices[0]->CloseDevice();
    EXPECT_EQ(after.refreshesAtReturn, 1);
    EXPECT_FLOAT_EQ(storedEsr(6), 13.0f);
}

TEST_F(DriverThreads, ShutDownStoresAResultSentDuringTheClose)
{
    startSending(8, 15.0f);
    app.ExitInstance();
    EXPECT_EQ(after.refreshesAtReturn, 1);
    EXPECT_FLOAT_EQ(storedEsr(8), 15.0f);
}
