#include "BusFixture.h"
#include "FakeCalibration.h"

#include "analyser/CDevicePump.h"
#include "analyser/CDeviceTest.h"
#include "analyser/CStringException.h"
#include "analyser/CUserException.h"
#include "support/CScriptedPrompter.h"


namespace {

const QString NotFound = QStringLiteral("未搜索到设备! \n请查看机器电源是否打开, 机型选择是否正确.");

QString connectError(CCmd485 &cmd)
{
    try {
        cmd.Connect();
    } catch (const CStringException &e) {
        return e.ErrorMessage();
    }
    return {};
}

} // namespace

using BusConnect = BusFixture;

// Silent units end the connection unless the switches tolerate them; the units that are
// tolerated have their unreadable blocks noted.
TEST_F(BusConnect, SilentUnitsAndTheSwitchesThatTolerateThem)
{
    const struct
    {
        const char *model;
        QByteArray present;   // units that answer
        bool openTestOnly, openPortOnly;
        QString error;        // empty: connected
        QString notes;        // the one message box, empty: none
    } cases[] = {
        {"Bexan", "AC", false, false, QStringLiteral("连接控制组件失败!"), {}},
        {"Bexan", "AC", true, false, {}, QStringLiteral("读取控制组件参数失败.\n")},
        {"Bexan", "BC", true, false, NotFound, {}},
        {"Avrel", "A", false, false, QStringLiteral("连接泵组件失败!"), {}},
        {"AvrelPlus", "AC", false, false, QStringLiteral("连接毛细管组件失败!"), {}},
        {"Avrel", "", false, true, {}, QStringLiteral("读取测试组件参数失败.\n读取泵组件参数失败.\n")},
        {"Avrel", "", false, false, NotFound, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.model) + " answering " + c.present.toStdString());
        TestEnv::prompter().clear();
        for (char u : QByteArray("ABCD"))
            sim.setUnitPresent(u, c.present.contains(u));
        options.bOpenTestOnly = c.openTestOnly;
        options.bOpenPortOnly = c.openPortOnly;
        auto cmd = make(c.model);
        EXPECT_EQ(connectError(*cmd), c.error);
        EXPECT_EQ(cmd->Driver() != nullptr, c.error.isEmpty());
        const QStringList shown = TestEnv::prompter().messages();
        EXPECT_EQ(shown, c.notes.isEmpty() ? QStringList() : QStringList{c.notes});
    }
}

// An unreadable test block and an invalid pump block are both named in one message; the
// connection goes on with the file's or default values.
TEST_F(BusConnect, CollectsBlockNotesIntoOneMessage)
{
    sim.silence('A', 'D', -1);
    QByteArray pump = SimUnits::configuredImage('C');
    pump[30] = char(pump[30] ^ 0x5A);
    sim.setMemory('C', pump);

    auto cmd = make("Avrel");
    cmd->Connect();
    ASSERT_NE(cmd->Driver(), nullptr);
    const QList<CScriptedPrompter::Call> calls = TestEnv::prompter().calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].text, QStringLiteral("读取测试组件参数失败.\n泵组件中参数无效.\n"));
    EXPECT_EQ(calls[0].type, MB_OK);
    // Five loads of the test block were tried, each failing at its first chunk.
    EXPECT_EQ(count('A', 'D'), 5 * 10);
}

// Without a cone-plate cell no test unit is asked; a port is still taken only where a unit
// of the model answers, unless opening it is enough.
TEST_F(BusConnect, ModelWithoutConePlateTakesThePortWhereAUnitAnswers)
{
    SimUnits other("");
    prepareDriver = [&](SimPortsDriver &d) {
        d.ports = {QStringLiteral("closed"), QStringLiteral("other"), QStringLiteral("sim")};
        d.peers.insert(QStringLiteral("other"), &other);
    };
    sim.setMemory('B', SimUnits::configuredImage('B'));

    auto cmd = make("BexanM");
    cmd->Connect();
    EXPECT_EQ(driver->opened, (QStringList{"other", "sim"}));
    EXPECT_EQ(count('A', 'A'), 0);
    EXPECT_TRUE(TestEnv::prompter().messages().isEmpty());

    options.bOpenPortOnly = true;
    auto portOnly = make("BexanM");
    portOnly->Connect();
    EXPECT_EQ(driver->opened, QStringList{"other"});
}

// The version and serial texts come from the units: control bytes in them are shown
// escaped, so a unit cannot put raw terminal codes or line breaks into the version list.
TEST_F(BusConnect, VersionListShowsUnitTextsEscaped)
{
    sim.setVersion('A', "1.0\x1b[2J");
    QByteArray image = SimUnits::configuredImage('A');
    image.replace(0, 11, QByteArray("SN\nX\x07", 5) + QByteArray(6, '\0'));   // outside the CRC
    sim.setMemory('A', image);
    auto cmd = connected("Avrel");
    QStringList versions;
    cmd->ShowVersions(versions);
    ASSERT_FALSE(versions.isEmpty());
    EXPECT_EQ(versions.first(), QStringLiteral("测试组件版本：1.0\\x1B[2J SN: SN\\x0AX\\x07"));
}

// No port in the list at all.
TEST_F(BusConnect, NoPortAtAll)
{
    prepareDriver = [](SimPortsDriver &d) { d.ports.clear(); };
    auto cmd = make("Bexan");
    EXPECT_EQ(connectError(*cmd), NotFound);
    EXPECT_EQ(cmd->Driver(), nullptr);
    EXPECT_TRUE(sim.requests().isEmpty());
}

// "/Sim": a transport is made but no port is opened and nothing is sent.
TEST_F(BusConnect, SimulatedAnalyserOpensNoPort)
{
    options.bSim = true;
    auto cmd = make("Bexan");
    cmd->Connect();
    ASSERT_NE(cmd->Driver(), nullptr);
    EXPECT_TRUE(driver->opened.isEmpty());
    cmd->InitInstrument();
    EXPECT_TRUE(sim.requests().isEmpty());
}

// The calibration travels in the test block, or in the motor block on models without a
// cone-plate cell, and reaches the calibration object when the block is loaded.
TEST_F(BusConnect, LoadedBlocksHandTheCalibrationOver)
{
    FakeCalibration cali;
    auto cmd = make("Bexan");
    cmd->SetCalibration(&cali);
    cmd->Connect();
    EXPECT_EQ(cali.blob, "CAL1");
    EXPECT_EQ(cali.loads, 1);

    FakeCalibration motorCali("MOTORCAL");
    auto noCell = connected("BexanM");
    noCell->SetCalibration(&motorCali);
    EXPECT_TRUE(noCell->SaveParamsToStream(nullptr));   // into the motor unit's memory
    motorCali.blob.clear();
    EXPECT_TRUE(noCell->LoadParamsFromStream(nullptr));
    EXPECT_EQ(motorCali.blob, "MOTORCAL");
}
