// The product's own driver modules in the workstation: listed on the driver page,
// configured through it, and their transfers stored by the real host into Data.mdb.
#include "ModuleHostFixture.h"

#include "app/CExtDevProp.h"
#include "app/CExtDevice.h"
#include "brontil/base/SerialPortSettings.h"
#include "platform/Clock.h"
#include "sim/SimVestro.h"
#include "sim/SimWixor.h"
#include "support/Pty.h"
#include "support/RenderingPath.h"

#include <QApplication>
#include <QTreeWidget>

namespace {

// Module names, as used for installing and for modulePort(). The page shows descriptions instead:
// Vestro has the same text there, while Talvo and Wixor appear with a Chinese suffix.
const QStringList kBuilt = {"Talvo", "Vestro", "Wixor"};

class BuiltDrivers : public ModuleHostFixture
{
protected:
    void SetUp() override
    {
        ModuleHostFixture::SetUp();
        installBuiltDrivers(kBuilt);
        // Port 1 leads to the slave end of the pseudo terminal. The simulated instruments are
        // built on the same Pty, so a module set to port 1 talks to them.
        SerialPortSettings::setDevicePath(1, pty.slavePath());
        // Added to the sample number an instrument sends: its 12 is looked up below as record
        // 1012, and its 13 as 1013.
        settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kEsrDelta, 1000);
    }
    // Starts a transfer module from the page, its instrument stepped by the virtual clock.
    void StartTransfer(CExtDevProp &page, const QString &description, SimSerialPeer &peer)
    {
        VirtualClock clock;
        clock.setSleepHook([&](quint32) { peer.Poll(clock.tickMs()); });
        ClockOverride override(clock);
        page.OnRowCommand(pageRow(page, description), CExtDevProp::ID_DEVICE_START);
        peer.Drain();
    }
    Pty pty;
};

} // namespace

TEST_F(BuiltDrivers, SimulatedWorkstationListsThemAndConfiguresTheirPorts)
{
    ASSERT_TRUE(app.InitInstance({"/Type", "Bexan", "/Sim"}));
    // Counts the calls that found the driver page. Without the check at the end, a page that did
    // not open would let the test pass with nothing examined.
    int shown = 0;
    app.onDialog = [&](QDialog &dialog) {
        auto *page = dialog.findChild<CExtDevProp *>();
        if (!page)
            return int(QDialog::Rejected);
        ++shown;
        QStringList names;
        for (int i = 0; i < page->List()->topLevelItemCount(); ++i)
            names << page->List()->topLevelItem(i)->text(0);
        // Sorted, so the test does not depend on the order in which the modules are listed.
        names.sort();
        EXPECT_EQ(names, QStringList({"Talvo血沉仪", "Vestro", "Wixor血小板聚集测试仪"}));

        // "配置" opens the module's port dialog over the page; OK stores the choice.
        QString title;
        // The answer has to be prepared before the command that opens the port dialog. Choice 2
        // counts from zero and ports count from one, so port 3 is stored.
        answerPortDialog(2, &title);
        page->OnRowCommand(pageRow(*page, "Vestro"), CExtDevProp::ID_DEVICE_CONFIG);
        EXPECT_EQ(title, QStringLiteral("配置"));
        EXPECT_EQ(modulePort("Vestro"), 3);
        // Cleared so that the next comparison cannot pass on the title of the first dialog. The
        // answer -1 makes no choice, and Wixor stays on port 1.
        title.clear();
        answerPortDialog(-1, &title);
        emit page->List()->itemDoubleClicked(pageRow(*page, "Wixor血小板聚集测试仪"), 0);
        EXPECT_EQ(title, QStringLiteral("配置"));
        EXPECT_EQ(modulePort("Wixor"), 1);

        dialog.resize(440, 340);
        page->List()->setCurrentItem(pageRow(*page, "Vestro"));
        EXPECT_TRUE(dialog.grab().save(RenderingPath("driver-page-built-modules.png")));
        return int(QDialog::Rejected);
    };
    frame().RouteCommand(ID_EXT_DEVICES);
    EXPECT_EQ(shown, 1);
}

TEST_F(BuiltDrivers, TransfersAreStoredInTheRecordsOfTheDay)
{
    start();
    CExtDevProp page(frame().devices, app.Settings(), frame().nEsrDelta);
    const QDate today = QDate::currentDate();

    SimVestro vestro(pty);
    // Three digits for each value: 0 1 2 is sample 12, stored as record 1012; 0 1 5 is 15 for
    // "血沉"; 0 4 2 is 42, stored as 0.42 in "压积".
    vestro.records = {{0, 1, 2, 0, 1, 5, 0, 4, 2}};
    StartTransfer(page, "Vestro", vestro);
    EXPECT_TRUE(vestro.acknowledged());
    auto rs = record(1012, today);
    ASSERT_NE(rs, nullptr);
    EXPECT_FLOAT_EQ(rs->GetFieldFloat("血沉"), 15.0f);
    EXPECT_FLOAT_EQ(rs->GetFieldFloat("压积"), 0.42f);
    // A transfer leaves the module stopped, and not to be started next time.
    EXPECT_EQ(pageRow(page, "Vestro")->text(1), "停止");
    EXPECT_EQ(settings.GetProfileInt(AppSettings::kSettings, "启动Vestro", -1), 0);

    SimWixor wixor(pty);
    // The second argument places the decimal point: 123 with 1 is stored as 12.3. The next record,
    // 456 with 3, arrives as 0.45, without its last digit.
    wixor.AddRecord(12, 1, 123);
    wixor.AddRecord(13, 3, 456, 0x10);
    StartTransfer(page, "Wixor血小板聚集测试仪", wixor);
    EXPECT_TRUE(wixor.acknowledged());
    rs = record(1012, today);
    // The second transfer goes to the record the first one filled, and must leave the "血沉" value
    // there as it was.
    EXPECT_FLOAT_EQ(rs->GetFieldFloat("血沉"), 15.0f);
    EXPECT_FLOAT_EQ(rs->GetFieldFloat("血小板聚集率"), 12.3f);
    rs = record(1013, today);
    ASSERT_NE(rs, nullptr);
    EXPECT_FLOAT_EQ(rs->GetFieldFloat("血小板聚集率"), 0.45f);
    EXPECT_EQ(prompter().messages(), QStringList({"传输完成!", "传输完成!"}));
}
