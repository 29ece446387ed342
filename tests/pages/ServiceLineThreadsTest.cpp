// The service pages over a real pseudo-terminal, with the simulated analyser on the far
// side: hand commands reach the units frame by frame, and the filling tool holds the arm
// and syringe locks for its whole run and gives them back on every way out.
#include "ServiceFixture.h"

#include "pages/C485MotorPage.h"
#include "sim/SimAnalyser.h"

#include <QComboBox>
#include <atomic>
#include <thread>

namespace {

// Whether another thread could take the lock now.
bool FreeForOthers(RankedMutex &mutex)
{
    bool free = false;
    std::thread probe([&] {
        if (mutex.try_lock()) {
            free = true;
            mutex.unlock();
        }
    });
    probe.join();
    return free;
}

} // namespace

class ServiceLine : public ServiceFixture
{
protected:
    SimAnalyser line{"ABC"};
    SimUnits units{"ABC"};

    ServiceLine()
    {
        for (char u : QByteArray("ABC"))
            units.setMemory(u, SimUnits::configuredImage(u));
        units.install(line);
        line.start();
        options.bFixedPort = true;
        options.strPort = line.portPath();
    }
    ~ServiceLine() override { line.stop(); }

    std::unique_ptr<CCmdPimbra> onLine(const char *model)
    {
        const int old = CurrentModelIndex();
        SetCurrentModelIndex(FindModel(QString::fromLatin1(model)));
        auto cmd = std::make_unique<CCmdPimbra>(options);
        SetCurrentModelIndex(old);
        cmd->Connect();
        units.clearJournal();
        return cmd;
    }
    int sent(char unit, char command) const
    {
        int n = 0;
        for (const SimRequest &r : units.requests())
            n += r.unit == unit && r.command == command && r.crcOk;
        return n;
    }
};

// The motor page on the line: the tray move and a single level search over an empty tube,
// which ends in the device error box with the unit's no-liquid error.
TEST_F(ServiceLine, MotorPageOnTheLine)
{
    auto cmd = onLine("Bexani");
    C485PropertySheet sheet(*cmd);
    auto *page = show(sheet, sheet.m_pMotorPage);
    EXPECT_EQ(text(page, 1001), "1.2.4");
    EXPECT_EQ(sent('B', 'K'), 1);
    EXPECT_EQ(sent('B', 'S'), 1);

    units.clearJournal();
    type(page, C485MotorPage::IDC_POSITION, "31");
    click(page, C485MotorPage::IDC_FIND);
    ASSERT_EQ(units.requests('B', 'L').size(), 1);
    // Position 31 is the first hole of ring 2: the arm at that ring's coordinate.
    EXPECT_EQ(units.requests('B', 'L').first().data.mid(10, 8).toUInt(nullptr, 16),
              quint32(cmd->MotorUnit()->MotorParams().ringY[1]));

    units.clearJournal();
    units.setLevelSearches({-1});
    click(page, C485MotorPage::IDC_SINGLE_LEVEL);
    EXPECT_EQ(sent('B', 'N'), 1);
    ASSERT_EQ(TestEnv::prompter().messages().size(), 1);
    EXPECT_TRUE(TestEnv::prompter().messages().first().contains("428107"));
}

// While the filling tool waits for the needle pump, no other thread can take the arm or
// the syringe lock; afterwards, also after a device error, both are free again.
TEST_F(ServiceLine, FillingToolHoldsItsLocks)
{
    auto cmd = onLine("Bexani");
    cmd->PumpUnit()->PumpParams().samplingUlPerStep = 0.5f;
    C485PropertySheet sheet(*cmd);
    auto *page = show(sheet, sheet.m_pMotorPage);
    units.setPumpBusyPolls(1);
    QList<bool> heldWhileWaiting;
    clock.setSleepHook([&](quint32) {
        heldWhileWaiting << (!FreeForOthers(cmd->lockArm) && !FreeForOthers(cmd->lockSyringe));
    });
    type(page, C485MotorPage::IDC_FIRST_TUBE, "1");
    type(page, C485MotorPage::IDC_LAST_TUBE, "2");
    type(page, C485MotorPage::IDC_VOLUME, "100");
    item<QComboBox>(page, C485MotorPage::IDC_UNIT)->setCurrentIndex(0);
    click(page, C485MotorPage::IDC_FILL);
    EXPECT_TRUE(TestEnv::prompter().messages().isEmpty());
    EXPECT_EQ(sent('C', 'L'), 2);
    EXPECT_FALSE(heldWhileWaiting.isEmpty());
    EXPECT_FALSE(heldWhileWaiting.contains(false));
    EXPECT_TRUE(FreeForOthers(cmd->lockArm));
    EXPECT_TRUE(FreeForOthers(cmd->lockSyringe));

    // A pump that stops answering: one device error box, both locks given back.
    clock.setSleepHook({});
    units.silence('C', 'L', -1);
    click(page, C485MotorPage::IDC_FILL);
    EXPECT_EQ(TestEnv::prompter().messages().size(), 1);
    EXPECT_TRUE(FreeForOthers(cmd->lockArm));
    EXPECT_TRUE(FreeForOthers(cmd->lockSyringe));
    units.silence('C', 'L', 0);
}
