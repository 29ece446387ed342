// The Talvo module in the workstation: opened at start, its results stored by the real
// host into Data.mdb, and moved to another port from the driver page while it is open.
#include "ModuleHostFixture.h"

#include "app/CExtDevice.h"
#include "brontil/base/SerialPortSettings.h"
#include "sim/SimTalvo.h"
#include "support/Pty.h"

#include <QElapsedTimer>

namespace {

// n = 2, b = 0, D = 10: samples 5 and 6.
const std::vector<uint8_t> kTwoResults = {'i', 0, 2, 0, 10, 5, 0, 25, 30, 12, 45, 6, 0, 7, 8, 20, 40};

class BuiltTalvo : public ModuleHostFixture
{
protected:
    void SetUp() override
    {
        ModuleHostFixture::SetUp();
        installBuiltDrivers({"Talvo"});
        SerialPortSettings::setDevicePath(1, first.slavePath());
        SerialPortSettings::setDevicePath(2, second.slavePath());
        settings.WriteProfileInt(AppSettings::kSettings, "启动Talvo血沉仪", 1);
        settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kEsrDelta, 1000);
        // Inside an owner there is no splash, whose picture Qt paints on pooled threads.
        ASSERT_TRUE(app.InitInstance({"/Type", "Bexan", "/Owner", "4242", "1"}));
    }
    // Runs the UI thread until the sample's record holds a sedimentation rate.
    std::unique_ptr<CHemraRecordset> waitStored(int serial)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 3000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            auto rs = record(serial, QDate::currentDate());
            if (rs && rs->GetFieldFloat("血沉") > 0)
                return rs;
        }
        return nullptr;
    }

    Pty first;
    Pty second;
};

} // namespace

TEST_F(BuiltTalvo, StoresResultsAndFollowsAPortChangeWhileOpen)
{
    ASSERT_EQ(frame().devices.size(), 1u);
    ASSERT_TRUE(frame().devices[0]->IsOpen());
    SimTalvo onFirst(first);
    EXPECT_EQ(onFirst.sendAll(kTwoResults), 17);
    auto rs = waitStored(1005);
    ASSERT_NE(rs, nullptr);
    EXPECT_FLOAT_EQ(rs->GetFieldFloat("血沉"), 12.0f);
    EXPECT_FLOAT_EQ(rs->GetFieldFloat("压积"), 0.45f);
    EXPECT_FLOAT_EQ(rs->GetFieldFloat("血沉最大沉降率"), 2.5f);
    EXPECT_FLOAT_EQ(rs->GetFieldFloat("血沉最大沉降率时间"), 30.0f);
    ASSERT_NE(waitStored(1006), nullptr);

    // OK on COM2 in the port dialog stores it and reopens the open module there.
    CExtDevProp page(frame().devices, app.Settings(), frame().nEsrDelta);
    QString title;
    answerPortDialog(1, &title);
    page.OnRowCommand(pageRow(page, "Talvo血沉仪"), CExtDevProp::ID_DEVICE_CONFIG);
    EXPECT_EQ(title, QStringLiteral("配置"));
    EXPECT_EQ(modulePort("Talvo"), 2);
    EXPECT_TRUE(frame().devices[0]->IsOpen());
    EXPECT_EQ(pageRow(page, "Talvo血沉仪")->text(1), "已启动");
    EXPECT_FALSE(onFirst.send('i'));
    SimTalvo onSecond(second);
    EXPECT_EQ(onSecond.sendAll({'i', 1, 1, 0, 5, 9, 0, 10, 11, 20, 40}), 11);
    rs = waitStored(1009);
    ASSERT_NE(rs, nullptr);
    EXPECT_FLOAT_EQ(rs->GetFieldFloat("血沉"), 20.0f);
}
