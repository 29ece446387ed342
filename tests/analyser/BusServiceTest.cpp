#include "BusFixture.h"
#include "FakeCalibration.h"

#include "analyser/CDevicePump.h"
#include "analyser/CDeviceTest.h"
#include "analyser/CMemoryStream.h"
#include "support/CScriptedPrompter.h"

#include <QFile>

namespace {

// The service sheet stands in as an edit of the pump block and the operator's answer.
class SheetCmd : public CCmd485
{
public:
    using CCmd485::CCmd485;
    bool accept = false;

protected:
    bool RunServiceSheet() override
    {
        PumpUnit()->PumpParams().cuttingDiscForce = 999;
        TestUnit()->TestParams().setTemperature = 380;
        return accept;
    }
};

} // namespace

using BusService = BusFixture;

// Cancel restores every block from the backup, the test block included.
TEST_F(BusService, CancelRestoresTheBlocks)
{
    auto cmd = connected<SheetCmd>("Avrel");
    cmd->ServiceSettings();
    EXPECT_EQ(cmd->PumpUnit()->PumpParams().cuttingDiscForce, 1800);
    EXPECT_EQ(cmd->TestUnit()->TestParams().setTemperature, 365);
    EXPECT_TRUE(TestEnv::prompter().messages().isEmpty());
    EXPECT_FALSE(QFile::exists(options.strSaveFolder + "Cmd485.setting"));
}

// OK saves the file and, when asked to, writes the blocks into the units; a failed
// write is offered again until it succeeds or is cancelled.
TEST_F(BusService, OkSavesAndWritesOnRequest)
{
    const struct
    {
        const char *name;
        QList<int> answers;
        bool corrupt;
        QStringList asked;
        bool written;
    } cases[] = {
        {"no", {IDNO}, false, {"将更改保存到仪器?"}, false},
        {"yes", {IDYES}, false, {"将更改保存到仪器?"}, true},
        {"retry then cancel", {IDYES, IDRETRY, IDCANCEL}, true,
         {"将更改保存到仪器?", "保存参数失败!", "保存参数失败!"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestEnv::prompter().clear();
        sim.setMemory('C', SimUnits::configuredImage('C'));
        if (c.corrupt)
            sim.corruptWrite('A', 20, 0x42);
        for (int a : c.answers)
            TestEnv::prompter().answer(a);
        auto cmd = connected<SheetCmd>("Avrel");
        cmd->accept = true;
        cmd->ServiceSettings();
        EXPECT_EQ(TestEnv::prompter().messages(), c.asked);

        // What the file and the pump's memory now hold, read by a fresh connection.
        auto fresh = make("Avrel");
        EXPECT_TRUE(fresh->LoadSettings(QString()));
        EXPECT_EQ(fresh->PumpUnit()->PumpParams().cuttingDiscForce, 999);
        fresh->Connect();   // the units' blocks replace the file's
        EXPECT_EQ(fresh->PumpUnit()->PumpParams().cuttingDiscForce, c.written ? 999 : 1800);
    }
}

// A calibration too large for the test block reaches the operator on every path that
// saves the block (file, unit memory, stream); nothing of it is written.
TEST_F(BusService, TooLargeCalibrationIsShownOnEverySavePath)
{
    auto cmd = connected("Avrel");
    ASSERT_TRUE(cmd->SaveSettings(QString()));
    QFile file(options.strSaveFolder + "Cmd485.setting");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray fileBefore = file.readAll();
    file.close();
    const QByteArray memoryBefore = sim.memory('A');

    FakeCalibration cali(patternBytes(222));
    cmd->SetCalibration(&cali);
    const QString tooLarge = QStringLiteral("要保存的数据量太大, 无法保存!");
    CMemoryStream stream;
    const struct
    {
        const char *path;
        std::function<bool()> save;
    } paths[] = {
        {"file", [&] { return cmd->SaveSettings(QString()); }},
        {"unit memory", [&] { return cmd->WriteParamsToInstrument(); }},
        {"stream", [&] { return cmd->SaveParamsToStream(&stream); }},
        {"memory stream", [&] { return cmd->SaveParamsToStream(nullptr); }},
    };
    for (const auto &p : paths) {
        SCOPED_TRACE(p.path);
        TestEnv::prompter().clear();
        EXPECT_FALSE(p.save());
        EXPECT_EQ(TestEnv::prompter().messages(), QStringList{tooLarge});
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), fileBefore);
    EXPECT_EQ(sim.memory('A'), memoryBefore);
    EXPECT_TRUE(stream.data().isEmpty());
    cmd->SetCalibration(nullptr);
}
