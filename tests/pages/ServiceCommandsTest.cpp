// The pages' hand commands against the simulated units, whose journal records every frame
// sent: the handler convention, the test, pump, pool and motor pages' buttons, the
// liquid-level tests and the filling tool.
#include "ServiceFixture.h"

#include "pages/C485CleanPoolPage.h"
#include "pages/C485MotorPage.h"
#include "pages/C485PosPage.h"
#include "pages/C485PumpPage.h"
#include "pages/C485TestPage.h"
#include "platform/CSettingsStore.h"
#include "support/RecordingSound.h"
#include "widgets/CWaitDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>

namespace {

// Presses Cancel of the open progress dialog once the condition holds; checked whenever
// the dialog lets events run.
class CancelWhen
{
public:
    explicit CancelWhen(std::function<bool()> condition)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [condition] {
            if (!condition())
                return;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *wait = qobject_cast<CWaitDlg *>(w); wait && wait->isVisible())
                    wait->bCancel = true;
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

QString hex8(int v)
{
    return QString::asprintf("%08X", unsigned(v));
}

} // namespace

using ServiceCommands = ServiceFixture;

// The cutting disc: "停" at once sends the initial force 1000 (03E8); a force typed but
// not taken plays no part; only the low 16 bits of 70000 (1170) reach the unit.
TEST_F(ServiceCommands, CuttingDiscByHand)
{
    auto cmd = connected("Avrel");
    C485PropertySheet sheet(*cmd);
    auto *page = show(sheet, sheet.m_pTestPage);
    EXPECT_EQ(text(page, 1001), "1.2.3");
    EXPECT_EQ(text(page, 1002), cmd->TestUnit()->TestParams().serialNumber());
    EXPECT_TRUE(journal().isEmpty());   // the page sends nothing when it opens

    click(page, C485TestPage::IDC_STOP);
    type(page, C485TestPage::IDC_FORCE, "70000");
    click(page, C485TestPage::IDC_STOP);
    click(page, C485TestPage::IDC_RUN);
    click(page, C485TestPage::IDC_STOP);
    EXPECT_EQ(frames(), (QStringList{"AG 003E8", "AG 003E8", "AG 11170", "AG 01170"}));

    type(page, C485TestPage::IDC_FORCE, "abc");
    click(page, C485TestPage::IDC_RUN);
    EXPECT_EQ(frames().size(), 4);
    EXPECT_EQ(TestEnv::prompter().messages(), QStringList{"请输入一个整数。"});
}

// A command is sent again while it fails, ten times in all: nine failures and a success
// show nothing, ten failures one device error box.
TEST_F(ServiceCommands, TenTriesThenOneDeviceErrorBox)
{
    auto cmd = connected("Avrel");
    C485PropertySheet sheet(*cmd);
    auto *page = show(sheet, sheet.m_pTestPage);
    for (int failures : {9, 10}) {
        SCOPED_TRACE(failures);
        sim.clearJournal();
        TestEnv::prompter().clear();
        sim.silence('A', 'G', failures);
        click(page, C485TestPage::IDC_STOP);
        EXPECT_EQ(count('A', 'G'), 10);
        const QStringList boxes = TestEnv::prompter().messages();
        ASSERT_EQ(boxes.size(), failures == 10 ? 1 : 0);
        if (!boxes.isEmpty())
            EXPECT_TRUE(boxes.first().contains("AG003E8")) << boxes.first().toStdString();
        sim.silence('A', 'G', 0);
    }
}

// The pump page opens with the unit's speeds and positions; the step moves change one
// pump from where it stands; 'J' goes out with mask 0 when no axis is ticked; the valves
// follow the buttons; the last run's steps, once shown, are what "设置" moves to.
TEST_F(ServiceCommands, PumpPageByHand)
{
    auto cmd = connected("Avrel");
    ASSERT_FALSE(cmd->PumpUnit()->MoveTo(7, 5000, 5000, 5000).Failed());
    sim.clearJournal();
    C485PropertySheet sheet(*cmd);
    auto *page = show(sheet, sheet.m_pPumpPage);
    EXPECT_EQ(frames(), (QStringList{"CK", "CM"}));
    EXPECT_EQ(text(page, AxisUnitPage::IDC_Y), "5000");
    EXPECT_EQ(text(page, AxisUnitPage::IDC_X_MIN), "200");

    const struct
    {
        int button, steps;
        const char *typed;
        QString frame;
    } moves[] = {
        {C485PumpPage::IDC_CELL_FILL, C485PumpPage::IDC_CELL_FILL_STEPS, "100", "CL 02" + hex8(5000) + hex8(4900) + hex8(5000)},
        {C485PumpPage::IDC_CELL_DRAIN, C485PumpPage::IDC_CELL_DRAIN_STEPS, "100", "CL 01" + hex8(5100) + hex8(4900) + hex8(5000)},
        {C485PumpPage::IDC_NEEDLE_DRAIN, C485PumpPage::IDC_NEEDLE_DRAIN_STEPS, "-20", "CL 04" + hex8(5100) + hex8(4900) + hex8(4980)},
        {C485PumpPage::IDC_NEEDLE_FILL, C485PumpPage::IDC_NEEDLE_FILL_STEPS, "30", "CL 04" + hex8(5100) + hex8(4900) + hex8(4950)},
    };
    for (const auto &m : moves) {
        SCOPED_TRACE(m.typed);
        sim.clearJournal();
        type(page, m.steps, QString::fromLatin1(m.typed));
        click(page, m.button);
        EXPECT_EQ(frames(), (QStringList{"CM", m.frame, "CB"}));
    }

    sim.clearJournal();
    for (int id : {AxisUnitPage::IDC_SPEED_X, AxisUnitPage::IDC_SPEED_Y, AxisUnitPage::IDC_SPEED_Z})
        click(page, id);
    click(page, AxisUnitPage::IDC_SET_SPEEDS);
    click(page, AxisUnitPage::IDC_VALVE2);
    click(page, AxisUnitPage::IDC_VALVE2);
    click(page, AxisUnitPage::IDC_READ_LAST_STEPS);
    EXPECT_EQ(text(page, AxisUnitPage::IDC_X), "100");
    click(page, AxisUnitPage::IDC_SET_POSITION);
    const QStringList sent = frames();
    ASSERT_EQ(sent.size(), 8);
    EXPECT_TRUE(sent[0].startsWith("CJ 00")) << sent[0].toStdString();
    EXPECT_EQ(sent.mid(1), (QStringList{"CO 02", "CB", "CO 00", "CB", "CI",
                                        "CL 07" + hex8(100) + hex8(200) + hex8(300), "CB"}));
    EXPECT_TRUE(TestEnv::prompter().messages().isEmpty());
}

// The temperature control: "读取" fills the edits only; "设置" sends 'J' and then 'M' with
// the low 16 bits of the set temperature (380: 017C, 70000: 1170).
TEST_F(ServiceCommands, TemperatureControlByHand)
{
    auto cmd = connected("Avrel");
    C485PropertySheet sheet(*cmd);
    auto *page = show(sheet, sheet.m_pCleanPoolPage);
    const qint16 stored = cmd->TestUnit()->TestParams().setTemperature;
    click(page, C485CleanPoolPage::IDC_READ_TEMPERATURE);
    EXPECT_EQ(frames(), (QStringList{"AK", "AN"}));
    EXPECT_EQ(text(page, C485CleanPoolPage::IDC_SET_TEMPERATURE), "370");   // the unit's
    EXPECT_EQ(cmd->TestUnit()->TestParams().setTemperature, stored);

    for (const char *t : {"380", "70000"}) {
        sim.clearJournal();
        type(page, C485CleanPoolPage::IDC_SET_TEMPERATURE, QString::fromLatin1(t));
        click(page, C485CleanPoolPage::IDC_WRITE_TEMPERATURE);
        const QStringList sent = frames();
        ASSERT_EQ(sent.size(), 2);
        EXPECT_TRUE(sent[0].startsWith("AJ "));
        EXPECT_EQ(sent[1], QString("AM ") + (t[0] == '3' ? "017C" : "1170"));
    }
    EXPECT_EQ(cmd->TestUnit()->TestParams().setTemperature, stored);

    // A failed 'J' ends the handler before 'M'.
    sim.clearJournal();
    sim.silence('A', 'J', 10);
    click(page, C485CleanPoolPage::IDC_WRITE_TEMPERATURE);
    EXPECT_EQ(count('A', 'M'), 0);
    EXPECT_EQ(TestEnv::prompter().messages().size(), 1);
}

// The sensor test over four cycles: a level inside the band, one above, none, one below;
// the failure beeps; the average is over the cycles that found liquid.
TEST_F(ServiceCommands, LevelSensorPerformanceTest)
{
    RecordingSound sound;
    SoundOverride useSound(sound);
    auto cmd = connected<CCmdPimbra>("Bexani");
    C485PropertySheet sheet(*cmd);
    auto *page = show(sheet, sheet.m_pMotorPage);
    sim.clearJournal();
    type(page, C485MotorPage::IDC_REFERENCE, "2000");
    type(page, C485MotorPage::IDC_PLUS, "50");
    type(page, C485MotorPage::IDC_MINUS, "30");
    sim.setLevelSearches({2050, 2051, -1, 1969});
    sim.queueReplies('B', 'S', {"00960100", "00960300", "00960200"});
    TestEnv::prompter().answer(IDNO);   // no homing in every cycle
    TestEnv::prompter().answer(IDOK);
    CancelWhen cancel([&] { return count('B', 'N') >= 4; });
    click(page, C485MotorPage::IDC_LEVEL_TEST);

    EXPECT_EQ(TestEnv::prompter().messages(),
              (QStringList{"每次检测时加样针回零吗?", "请将加样针手动移动到要测试液面的试管底部位置."}));
    const QList<QPair<int, int>> results = {
        {C485MotorPage::IDC_SUCCESS, 1}, {C485MotorPage::IDC_ABOVE, 1}, {C485MotorPage::IDC_ABOVE_Z, 2051},
        {C485MotorPage::IDC_FAILURE, 1}, {C485MotorPage::IDC_BELOW, 1}, {C485MotorPage::IDC_BELOW_Z, 1969},
        {C485MotorPage::IDC_LEVEL_Z, 1969}, {C485MotorPage::IDC_AVERAGE_Z, 2023},
        {C485MotorPage::IDC_SENSOR, 512}, {C485MotorPage::IDC_SENSOR_MAX, 768}};
    for (const auto &[id, value] : results)
        EXPECT_EQ(text(page, id), QString::number(value)) << id;
    EXPECT_EQ(sound.beeps, (QList<QPair<int, int>>{{1000, 200}}));
    // The needle only (mask 4) back to 0, the tube's bottom from the return run (-300).
    const QStringList sent = frames('B');
    EXPECT_EQ(sent.mid(0, 4), (QStringList{"BG 1", "BL 04" + hex8(0) + hex8(0) + hex8(0), "BB", "BI"}));
    EXPECT_EQ(frames('B', 'N').first(), "BN " + hex8(0) + hex8(-300));
    EXPECT_EQ(count('B', 'N'), 4);
    render(sheet, "service-sheet-Bexani-229-level-test");

    // The classification on its own at the band's edges.
    using L = C485MotorPage::LevelClass;
    EXPECT_EQ(C485MotorPage::LevelSensorResult(2050, 1970, 2050), L::Inside);
    EXPECT_EQ(C485MotorPage::LevelSensorResult(2051, 1970, 2050), L::Above);
    EXPECT_EQ(C485MotorPage::LevelSensorResult(1969, 1970, 2050), L::Below);
    EXPECT_EQ(C485MotorPage::LevelSensorResult(1970, 1970, 2050), L::Inside);
}

// A single search over an empty tube ends with the no-liquid error in the device error
// box; a reference height that is no number sends nothing.
TEST_F(ServiceCommands, SingleLevelTestAndBadReference)
{
    auto cmd = connected<CCmdPimbra>("Bexani");
    C485PropertySheet sheet(*cmd);
    auto *page = show(sheet, sheet.m_pMotorPage);
    sim.clearJournal();
    sim.setLevelSearches({-1});
    click(page, C485MotorPage::IDC_SINGLE_LEVEL);
    EXPECT_EQ(frames(), (QStringList{"BL 04" + hex8(0) + hex8(0) + hex8(0), "BB",
                                     "BN " + hex8(0) + hex8(4000), "BB"}));
    ASSERT_EQ(TestEnv::prompter().messages().size(), 1);
    EXPECT_TRUE(TestEnv::prompter().messages().first().contains("428107"))
        << TestEnv::prompter().messages().first().toStdString();

    sim.clearJournal();
    TestEnv::prompter().clear();
    type(page, C485MotorPage::IDC_REFERENCE, "x");
    click(page, C485MotorPage::IDC_LEVEL_TEST);
    EXPECT_TRUE(frames().isEmpty());
    EXPECT_EQ(TestEnv::prompter().messages(), QStringList{"请输入一个整数。"});
}

// The filling tool: the range swapped, µL turned into steps (truncated), the inputs kept
// in "Fill", each tube at the mixing height, the arm to the wash needle at the end.
TEST_F(ServiceCommands, FillingTool)
{
    const struct
    {
        const char *first, *last, *volume;
        int unit;
        float ulPerStep;
        int tubes, firstTube, steps;
    } cases[] = {
        {"10", "3", "400", 0, 0.5f, 8, 3, 800},
        {"1", "2", "401", 0, 0.3f, 2, 1, 1336},
        {"5", "5", "250", 1, 0.0f, 1, 5, 250},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.volume);
        auto cmd = connected<CCmdPimbra>("Bexani");
        cmd->PumpUnit()->PumpParams().samplingUlPerStep = c.ulPerStep;
        ASSERT_FALSE(cmd->PumpUnit()->MoveTo(7, 0, 0, 0).Failed());
        C485PropertySheet sheet(*cmd);
        auto *page = show(sheet, sheet.m_pMotorPage);
        EXPECT_TRUE(item<QWidget>(page, C485MotorPage::IDC_FILL)->isEnabled());
        EXPECT_EQ(text(page, C485MotorPage::IDC_LAST_TUBE), "45");
        sim.clearJournal();
        type(page, C485MotorPage::IDC_FIRST_TUBE, QString::fromLatin1(c.first));
        type(page, C485MotorPage::IDC_LAST_TUBE, QString::fromLatin1(c.last));
        type(page, C485MotorPage::IDC_VOLUME, QString::fromLatin1(c.volume));
        item<QComboBox>(page, C485MotorPage::IDC_UNIT)->setCurrentIndex(c.unit);
        click(page, C485MotorPage::IDC_FILL);
        EXPECT_TRUE(TestEnv::prompter().messages().isEmpty());

        const CSettingsStore settings(CSettingsStore::kWorkstation);
        EXPECT_EQ(settings.GetProfileInt("Fill", "Volume", 0), QString(c.volume).toInt());
        EXPECT_EQ(settings.GetProfileInt("Fill", "Unit", -1), c.unit);

        const QStringList pump = frames('C');
        ASSERT_GE(pump.size(), 3);
        EXPECT_EQ(pump.mid(0, 2), (QStringList{"CM", "CO 00"}));
        EXPECT_TRUE(pump[2].startsWith("CJ 04"));
        QStringList moves = frames('C', 'L');
        ASSERT_EQ(moves.size(), c.tubes);
        for (int i = 0; i < c.tubes; ++i)
            EXPECT_EQ(moves[i], "CL 04" + hex8(0) + hex8(0) + hex8(-(i + 1) * c.steps));
        // Each tube at the mixing height (3100 in the unit's block); the first one named.
        const QStringList arm = frames('B', 'L');
        ASSERT_EQ(arm.size(), c.tubes + 1);
        EXPECT_TRUE(arm.first().startsWith("BL 07")) << arm.first().toStdString();
        EXPECT_TRUE(arm.first().endsWith(hex8(3100)));
        EXPECT_EQ(arm.last(), "BL 06" + hex8(0) + hex8(cmd->MotorUnit()->MotorParams().washY) + hex8(0));
    }
}

// What the filling tool refuses before anything moves: a tube outside the tray (after
// nothing is stored), and a µL per sampling step that is not above 0 (after the inputs
// are stored), named in its message.
TEST_F(ServiceCommands, FillingToolRefusals)
{
    auto cmd = connected<CCmdPimbra>("Bexani");
    C485PropertySheet sheet(*cmd);
    auto *page = show(sheet, sheet.m_pMotorPage);
    const struct
    {
        const char *first, *last;
        float ulPerStep;
        bool stored;
        const char *message;
    } cases[] = {
        {"0", "5", 0.5f, false, "请输入有效的孔位范围."},
        {"1", "46", 0.5f, false, "请输入有效的孔位范围."},
        {"1", "5", 0.0f, true, "加样时每步uL数"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.last);
        sim.clearJournal();
        TestEnv::prompter().clear();
        CSettingsStore(CSettingsStore::kWorkstation).DeleteSection("Fill");
        cmd->PumpUnit()->PumpParams().samplingUlPerStep = c.ulPerStep;
        type(page, C485MotorPage::IDC_FIRST_TUBE, QString::fromLatin1(c.first));
        type(page, C485MotorPage::IDC_LAST_TUBE, QString::fromLatin1(c.last));
        type(page, C485MotorPage::IDC_VOLUME, "400");
        item<QComboBox>(page, C485MotorPage::IDC_UNIT)->setCurrentIndex(0);
        click(page, C485MotorPage::IDC_FILL);
        EXPECT_TRUE(frames().isEmpty());
        ASSERT_EQ(TestEnv::prompter().messages().size(), 1);
        EXPECT_TRUE(TestEnv::prompter().messages().first().contains(QString::fromUtf8(c.message)));
        EXPECT_EQ(CSettingsStore(CSettingsStore::kWorkstation).HasValue("Fill", "Volume"), c.stored);
    }
}

// Teaching the positions: the motors released before each prompt, the taught axes run
// home, the return run's step counts negated into the block and the page. Cancel at the
// wash-needle prompt keeps what was taught and stops before the sample-add positions.
TEST_F(ServiceCommands, TeachingPositions)
{
    const auto steps = [](int x, int y, int z) {
        return QByteArray((hex8(x) + hex8(y) + hex8(z)).toLatin1());
    };
    const struct
    {
        const char *model;
        QList<int> answers;
        QStringList prompts;
    } cases[] = {
        {"Bexan", {IDOK, IDOK, IDCANCEL},
         {"请将针放到孔位1底部.", "请将针放到孔位31底部.", "请将针放到清洗针位."}},
        {"BexanM", {IDOK, IDOK, IDOK},
         {"请将针放到孔位1底部.", "请将针放到孔位31底部.", "请将针放到毛细管加样位."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        TestEnv::prompter().clear();
        auto cmd = connected<CCmdPimbra>(c.model);
        CMotorParams &p = cmd->MotorUnit()->MotorParams();
        const CMotorParams before = p;
        C485PropertySheet sheet(*cmd);
        auto *page = show(sheet, sheet.m_pPosPage);
        sim.clearJournal();
        sim.queueReplies('B', 'I', {steps(-1000, -2000, -3000), steps(-1100, -2100, -3100), steps(0, -4000, -5000)});
        for (int a : c.answers)
            TestEnv::prompter().answer(a);
        click(page, C485PosPage::IDC_WIZARD);
        EXPECT_EQ(TestEnv::prompter().messages(), c.prompts);

        EXPECT_EQ(p.ringX[0], 1000);
        EXPECT_EQ(p.ringY[0], 2000);
        EXPECT_EQ(p.ringX[1], 1100);
        EXPECT_EQ(p.ringY[1], 2100);
        EXPECT_EQ(p.ringX[2], before.ringX[2]);   // the model has no third ring
        EXPECT_EQ(p.mixZ, 3100);                  // from the last ring taught
        EXPECT_EQ(text(page, C485PosPage::IDC_RING2_X), "1100");
        EXPECT_EQ(text(page, C485PosPage::IDC_MIX_Z), "3100");
        EXPECT_EQ(p.washY, before.washY);
        EXPECT_EQ(p.addY[0], before.addY[0]);
        if (c.answers.last() == IDOK) {
            EXPECT_EQ(p.addY[1], 4000);
            EXPECT_EQ(p.addZ[1], 5000);
            EXPECT_EQ(text(page, C485PosPage::IDC_CAPILLARY_Z), "5000");
        } else {
            EXPECT_EQ(p.addY[1], before.addY[1]);
        }
        // Each taught position: release, (prompt), home the axes, wait, read the steps.
        const QString home7 = "BL 07" + hex8(0) + hex8(0) + hex8(0);
        EXPECT_EQ(frames().mid(0, 5), (QStringList{"BG 1", home7, "BB", "BI", "BG 1"}));
        EXPECT_EQ(count('B', 'G'), 3);
        EXPECT_EQ(count('B', 'I'), c.answers.last() == IDOK ? 3 : 2);
    }
}

// The "转" buttons take the typed value at once and drive the arm there without waiting;
// a value that is no number sends nothing.
TEST_F(ServiceCommands, PositionMoves)
{
    auto cmd = connected<CCmdPimbra>("Delmo");
    C485PropertySheet sheet(*cmd);
    auto *page = show(sheet, sheet.m_pPosPage);
    const CMotorParams &p = cmd->MotorUnit()->MotorParams();
    sim.clearJournal();
    type(page, C485PosPage::IDC_RING3_X, "12345");
    click(page, C485PosPage::IDC_RING3_GO);
    click(page, C485PosPage::IDC_WASH_GO);
    click(page, C485PosPage::IDC_CONE_GO);
    EXPECT_EQ(frames(), (QStringList{"BL 07" + hex8(12345) + hex8(p.ringY[2]) + hex8(p.mixZ),
                                     "BL 06" + hex8(0) + hex8(p.washY) + hex8(p.washZ),
                                     "BL 06" + hex8(0) + hex8(p.addY[0]) + hex8(p.addZ[0])}));
    EXPECT_EQ(p.ringX[2], 12345);

    sim.clearJournal();
    type(page, C485PosPage::IDC_WASH_Y, "left");
    click(page, C485PosPage::IDC_RING1_GO);
    EXPECT_TRUE(frames().isEmpty());
    EXPECT_EQ(TestEnv::prompter().messages(), QStringList{"请输入一个整数。"});
}
