// The sampling-volume wizard's two test transfers on the simulated analyser in process:
// the mixing runs on its worker while the test's (UI) thread waits for it; the transfer
// reads its volumes, factors, speeds and needle heights from the copies it is given.
#include "CmdFixture.h"

#include "analyser/CCmdPimbra.h"
#include "analyser/CDeviceMotor.h"
#include "analyser/CDevicePump.h"
#include "analyser/CMotorParams.h"
#include "analyser/CPumpParams.h"

namespace {

// The Z value of each move request of a unit ('L'), relative to a start.
QList<int> zMoves(const SimUnits &sim, char unit, int start = 0)
{
    QList<int> list;
    for (const SimRequest &r : sim.requests(unit, 'L'))
        list << qint32(r.data.mid(2 + 16, 8).toUInt(nullptr, 16)) - start;
    return list;
}

// Records what reaches the state machine's handlers, and what the document had seen of
// the waiting messages when the transfer went on after the wait.
struct RecordingPimbra : CCmdPimbra
{
    using CCmdPimbra::CCmdPimbra;
    QStringList handled;
    QStringList handledAtFirstMove;
    QStringList seamsAtFirstMove;
    bool moved = false;
    std::function<QStringList()> seams;

    bool post(UINT message, WPARAM wParam, LPARAM lParam) { return PostToWindow(message, wParam, lParam); }

    void OnMixed(int position) override { handled << QString("mixed %1").arg(position); }
    void OnCleaned(int position, LPARAM capillary) override
    {
        handled << QString("cleaned %1 %2").arg(position).arg(qint64(capillary));
    }
    void MoveToHole(int position, int z) override
    {
        if (!moved) {
            moved = true;
            handledAtFirstMove = handled;
            seamsAtFirstMove = seams();
        }
        CCmdPimbra::MoveToHole(position, z);
    }
};

} // namespace

class CmdPimbraTransfer : public CmdFixture
{
protected:
    RecordingPimbra &start()
    {
        TestDoc &d = makeDoc("Bexan", false);
        RecordingPimbra &cmd = attach<RecordingPimbra>(d, options, factory());
        cmd.seams = [this] { return doc->seams; };
        cmd.Connect();
        sim.clearJournal();
        cmd.bNeedleRinseDue = false;
        // The units' own blocks: what the mixing and the rinse use.
        CPumpParams &p = cmd.PumpUnit()->PumpParams();
        p.aspirateUlPerStep = p.dispenseUlPerStep = p.samplingUlPerStep = 0.5f;
        p.sampleVolume = 500;
        p.wholeBloodCompensation = 300;
        p.mixVolume = 2000;
        p.mixCount = 1;
        p.needleWashFillSteps = 12000;
        // The wizard's copies: what the transfer uses.
        pump = p;
        pump.sampleVolume = 800;
        pump.wholeBloodCompensation = 100;
        pump.mixVolume = 1000;
        motor = cmd.MotorUnit()->MotorParams();
        motor.mixZ = 2900;
        motor.addZ[0] = 1700;
        return cmd;
    }
    CPumpParams pump;
    CMotorParams motor;
};

// Plasma 2000, 1600, 1600 steps; whole blood 2200, 1800, 1600; an aspirating factor of
// 0.3 gives 3333. The mixing uses the unit's mix volume, the transfer the copies'
// volumes and needle heights; then the needle rinse. WM_CMD_MIXED of position 0 never
// reaches the state machine.
TEST_F(CmdPimbraTransfer, StepsFromTheCopies)
{
    const struct
    {
        int kind;
        float aspirate;
        QList<int> moves;   // the syringe from where the transfer's mixing left it
    } cases[] = {
        {1, 0.5f, {2000, 400, 2000, 2000 - 12000}},
        {0, 0.5f, {2200, 400, 2000, 2000 - 12000 - 6000}},
        {1, 0.3f, {3333, 1733, 3333, 3333 - 12000}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        RecordingPimbra &cmd = start();
        cmd.bAirCushionHeld = true;
        pump.aspirateUlPerStep = c.aspirate;
        const bool wholeBlood = c.kind == 0;
        EXPECT_TRUE(cmd.SamplingTransfer(c.kind, pump, motor));
        EXPECT_EQ(doc->holes[0].nCode, SampleCode(c.kind));
        QList<int> moves = zMoves(sim, 'C');
        // Whole blood: one stroke of the unit's 2000 µL in and out first.
        ASSERT_EQ(moves.size(), wholeBlood ? 6 : 4);
        if (wholeBlood) {
            EXPECT_EQ(moves[0] - moves[1], 4000);
            moves = moves.mid(2);
        }
        const int z0 = moves[0] - c.moves[0];
        for (int &m : moves)
            m -= z0;
        EXPECT_EQ(moves, c.moves);
        // Over tube 1 at the copy's mixing depth, over tube 2 at the copy's cell height.
        const QList<int> needle = zMoves(sim, 'B');
        EXPECT_TRUE(needle.contains(2900));
        EXPECT_TRUE(needle.contains(1700));
        settle();
        EXPECT_TRUE(cmd.handled.isEmpty());
        EXPECT_EQ(doc->holes[0].nState, 0);
        EXPECT_TRUE(prompter().messages().isEmpty());
        cmd.Shutdown();
    }
}

// A pump command failing ten times: one report, the needle not rinsed.
TEST_F(CmdPimbraTransfer, PumpFailureReportsOnceWithoutRinse)
{
    RecordingPimbra &cmd = start();
    cmd.bAirCushionHeld = true;
    sim.silence('C', 'L', -1);
    EXPECT_FALSE(cmd.SamplingTransfer(1, pump, motor));
    EXPECT_EQ(sim.requests('C', 'L').size(), 10);
    EXPECT_TRUE(sim.requests('C', 'O').isEmpty());
    for (const QString &text : status.texts())
        EXPECT_FALSE(text.startsWith("[清洗针]")) << text.toStdString();
    settle();
    EXPECT_EQ(prompter().messages().size(), 1);
    cmd.Shutdown();
}

// An unusable factor in the copies stops the transfer before anything moves, the mixing
// included; one report.
TEST_F(CmdPimbraTransfer, UnusableCopyFactorMovesNothing)
{
    RecordingPimbra &cmd = start();
    pump.samplingUlPerStep = 0.0f;
    EXPECT_FALSE(cmd.SamplingTransfer(0, pump, motor));
    EXPECT_TRUE(sim.requests().isEmpty());
    settle();
    EXPECT_EQ(prompter().messages().size(), 1);
    cmd.Shutdown();
}

// Messages of the command window that arrive during the wait (an overflow's drain fault,
// a WM_CMD_CLEANED and a WM_CMD_MIXED of other positions) reach their handlers only
// after the wait, in order; the transfer goes on once the mixing has ended.
TEST_F(CmdPimbraTransfer, OtherMessagesReachTheirHandlersAfterTheWait)
{
    RecordingPimbra &cmd = start();
    cmd.post(WM_CMD_CLEANED, 3, 1);
    cmd.post(WM_CMD_MIXED, 5, 0);
    sim.setOverflowOnPumpMove(sim.pumpMoves() + 1);
    cmd.SamplingTransfer(0, pump, motor);
    EXPECT_TRUE(cmd.moved);
    EXPECT_TRUE(cmd.handledAtFirstMove.isEmpty());
    EXPECT_FALSE(cmd.seamsAtFirstMove.contains("AlarmOn"));
    EXPECT_TRUE(doc->bPaused);
    settle();
    EXPECT_EQ(cmd.handled, (QStringList{"cleaned 3 1", "mixed 5"}));
    EXPECT_TRUE(doc->seams.contains("AlarmOn"));
    EXPECT_TRUE(prompter().messages().contains("仪器检测到机芯排水故障，请排除后继续！"));
    cmd.Shutdown();
}
