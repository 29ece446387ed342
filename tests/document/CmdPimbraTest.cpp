// The autosampler command set's tray positions, mixing and sampling on the simulated
// analyser in process, with the real document. The sequences' bodies run on the test's
// thread here; the workers are in CmdPimbraThreadsTest.
#include "CmdFixture.h"

#include "analyser/CCmdPimbra.h"
#include "analyser/CDeviceMotor.h"
#include "analyser/CDevicePump.h"
#include "analyser/CMotorParams.h"
#include "analyser/CPumpParams.h"
#include "document/CommandSetFactory.h"

namespace {

constexpr int kNoLiquid = 0x8107;

// The syringe (Z) of every pump move, relative to where it stood before.
QList<int> syringeMoves(const SimUnits &sim, int start)
{
    QList<int> list;
    for (const SimRequest &r : sim.requests('C', 'L'))
        list << qint32(r.data.mid(2 + 16, 8).toUInt(nullptr, 16)) - start;
    return list;
}

} // namespace

class CmdPimbra : public CmdFixture
{
protected:
    CCmdPimbra &start(const char *model)
    {
        TestDoc &d = makeDoc(model, false);
        CCmdPimbra &cmd = attach<CCmdPimbra>(d, options, factory());
        cmd.Connect();
        sim.clearJournal();
        CPumpParams &p = cmd.PumpUnit()->PumpParams();
        p.aspirateUlPerStep = p.dispenseUlPerStep = p.samplingUlPerStep = 0.5f;
        p.sampleVolume = 800;
        p.wholeBloodCompensation = 100;
        p.needleWashFillSteps = 12000;
        p.mixVolume = 3000;
        p.mixCount = 3;
        cmd.pWnd->PushInterceptor([this](UINT message, WPARAM wParam, LPARAM lParam) {
            posted << QString("%1 %2 %3").arg(message, 0, 16).arg(qint64(wParam)).arg(qint64(lParam));
            return true;
        });
        return cmd;
    }
    // Where an axis of the motor or pump unit stands, read back from the unit; leaves the
    // journal as it was.
    int axis(CDeviceMotor *unit, int which)
    {
        const QList<SimRequest> before = sim.requests();
        int xyz[3] = {};
        EXPECT_FALSE(unit->ReadPosition(&xyz[0], &xyz[1], &xyz[2]).Failed());
        if (before.isEmpty())
            sim.clearJournal();
        return xyz[which];
    }
    QStringList posted;
};

// Steps 1 and 2 of MoveToHole: the ring, the angle the short way round.
TEST_F(CmdPimbra, HoleAngles)
{
    const CModelInfo &bexan = ModelTable[size_t(FindModel("Bexan"))];
    const CModelInfo &corin = ModelTable[size_t(FindModel("Corin"))];
    const struct
    {
        const CModelInfo *model;
        int t;
        std::array<qint32, 3> offsets;
        int position;
        int ring;
        int angle;
    } cases[] = {
        {&bexan, 64000, {0, 100, 0}, 31, 1, 4266 + 100},
        {&bexan, 64000, {0, 0, 0}, 44, 1, 14 * 4266 - 64000},
        {&corin, 64000, {70000, 0, 0}, 0, 0, 6000},
        {&corin, 64000, {-70000, 0, 0}, 0, 0, -6000},
        {&corin, 64000, {32000, 0, 0}, 0, 0, 32000},
        {&corin, 64000, {32001, 0, 0}, 0, 0, 32001 - 64000},
        {&bexan, 0, {0, 500, 0}, 31, 1, 500},
        {&bexan, 64000, {0, 0, 0}, 45, -1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.model->name).arg(c.position).toStdString());
        int ring = 7;
        EXPECT_EQ(CCmdPimbra::HoleAngle(*c.model, c.t, c.offsets, c.position, &ring), c.angle);
        EXPECT_EQ(ring, c.ring);
    }
}

// MoveToHole sends the three axes at once and waits for the motor unit.
TEST_F(CmdPimbra, MoveToHoleOnTheAnalyser)
{
    CCmdPimbra &cmd = start("Bexan");
    CMotorParams &m = cmd.MotorUnit()->MotorParams();
    m.stepsPerRevolution = 64000;
    m.ringX = {0, 100, 0};
    m.ringY = {11, 22, 33};
    cmd.MoveToHole(31, 55);
    EXPECT_EQ(journal(), (QStringList{"BL", "BB"}));
    EXPECT_EQ(axis(cmd.MotorUnit(), 0), 4366);
    EXPECT_EQ(axis(cmd.MotorUnit(), 1), 22);
    EXPECT_EQ(axis(cmd.MotorUnit(), 2), 55);
    m.ringX = {32001, 0, 0};
    cmd.MoveToHole(0, 0);
    EXPECT_EQ(axis(cmd.MotorUnit(), 0), 32001 - 64000);
}

// The first mixing rinses the needle first; a whole-blood tube gets its air cushion and
// mix count strokes, then WM_CMD_MIXED.
TEST_F(CmdPimbra, FirstMixingRinsesTheNeedle)
{
    CCmdPimbra &cmd = start("Bexan");
    CPumpParams &p = cmd.PumpUnit()->PumpParams();
    p.mixVolume = 1000;
    p.mixCount = 2;
    ASSERT_TRUE(cmd.bNeedleRinseDue);
    const int z0 = axis(cmd.PumpUnit(), 2);
    cmd.MixSequence(3, 0);
    settle();
    EXPECT_FALSE(cmd.bNeedleRinseDue);
    const QStringList texts = status.texts();
    const int rinse = int(texts.indexOf("[混匀] - 清洗针"));
    const int move = int(texts.indexOf("[混匀] - 移到孔4"));
    ASSERT_GE(rinse, 0);
    EXPECT_GT(move, rinse);
    EXPECT_TRUE(texts.contains("[混匀] - 吸入 2000 ul 空气"));
    // Rinse: 12000 fill steps and the cushion of 2000 µL back; cushion 4000 steps; strokes.
    const int r = -12000 - 4000;
    EXPECT_EQ(syringeMoves(sim, z0), (QList<int>{r, r + 4000, r + 6000, r + 4000, r + 6000, r + 4000}));
    EXPECT_EQ(posted, QStringList{"505 3 0"});
}

// A held air cushion: no air is drawn, the tube is still mixed; no rinse once done.
TEST_F(CmdPimbra, HeldAirCushionStillMixes)
{
    CCmdPimbra &cmd = start("Bexan");
    cmd.bNeedleRinseDue = false;
    cmd.bAirCushionHeld = true;
    cmd.PumpUnit()->PumpParams().mixCount = 3;
    cmd.MixSequence(0, 0);
    settle();
    EXPECT_EQ(sim.requests('C', 'L').size(), 6);
    EXPECT_FALSE(status.texts().contains("[混匀] - 清洗针"));
    EXPECT_EQ(posted, QStringList{"505 0 0"});
}

// A plasma position draws 1000 µL of air and is not stroked.
TEST_F(CmdPimbra, PlasmaMixingOnlyDrawsAir)
{
    CCmdPimbra &cmd = start("Bexan");
    cmd.bNeedleRinseDue = false;
    const int z0 = axis(cmd.PumpUnit(), 2);
    cmd.MixSequence(0, 1);
    EXPECT_EQ(syringeMoves(sim, z0), QList<int>{2000});
    EXPECT_EQ(count('B', 'L'), 1);   // up over the tube only
}

// An overflow pauses the document and posts the drain fault; WM_CMD_MIXED still follows.
TEST_F(CmdPimbra, OverflowWhileMixing)
{
    CCmdPimbra &cmd = start("Bexan");
    cmd.bNeedleRinseDue = false;
    sim.setOverflowOnPumpMove(sim.pumpMoves() + 2);
    cmd.MixSequence(0, 0);
    EXPECT_TRUE(doc->bPaused);
    settle();
    EXPECT_EQ(posted, (QStringList{QString("%1 0 0").arg(WM_CMD_DRAIN_FAULT, 0, 16), "505 0 0"}));
}

// A µL-per-step value of zero stops the mixing before any axis moves; one report.
TEST_F(CmdPimbra, UnusableVolumePerStepMovesNothing)
{
    CCmdPimbra &cmd = start("Bexan");
    cmd.PumpUnit()->PumpParams().aspirateUlPerStep = 0.0f;
    cmd.MixSequence(0, 0);
    EXPECT_TRUE(sim.requests().isEmpty());
    settle();
    EXPECT_EQ(prompter().messages().size(), 1);
    EXPECT_TRUE(posted.contains("505 0 0"));
}

// Whole blood aspirates 2200 and dispenses 1800 steps, plasma 2000 and 1600; then 800 µL
// of air and the needle rinse.
TEST_F(CmdPimbra, SamplingSteps)
{
    const struct
    {
        SampleCode code;
        int in;
        int out;
    } cases[] = {{0, 2200, 1800}, {1, 2000, 1600}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        CCmdPimbra &cmd = start("Bexan");
        cmd.MotorUnit()->MotorParams().plasmaUseSensor = 0;
        posted.clear();
        const int z0 = axis(cmd.PumpUnit(), 2);
        cmd.SampleSequence(2, c.code);
        const QList<int> moves = syringeMoves(sim, z0);
        ASSERT_GE(moves.size(), 4);
        EXPECT_EQ(moves[0], c.in);
        EXPECT_EQ(moves[0] - moves[1], c.out);
        EXPECT_EQ(moves[2] - moves[1], 1600);
        EXPECT_FALSE(sim.cuttingDiscRunning());
        settle();
        EXPECT_EQ(posted, QStringList{"501 2 0"});
    }
}

// A plasma surface never found: four searches, each followed by needle up, then the
// absolute depth; the sample is still taken.
TEST_F(CmdPimbra, PlasmaSurfaceNeverFound)
{
    CCmdPimbra &cmd = start("Bexan");
    CMotorParams &m = cmd.MotorUnit()->MotorParams();
    m.plasmaUseSensor = 1;
    m.straightSteps = 3333;
    sim.setStatusSequence('B', {0, kNoLiquid, 0, kNoLiquid, 0, kNoLiquid, 0, kNoLiquid, 0});
    cmd.SampleSequence(0, 1);
    EXPECT_EQ(count('B', 'N'), 4);
    QStringList needle;
    for (const SimRequest &r : sim.requests('B', 'L'))
        needle << QString::fromLatin1(r.data.left(2));
    // Over the tube, four times needle up, the absolute depth, the cell, ...
    EXPECT_EQ(needle.mid(0, 6), (QStringList{"07", "04", "04", "04", "04", "04"}));
    EXPECT_TRUE(status.texts().contains("[加样] - 液面检测超过重试次数, 不使用液面检测."));
    settle();
    EXPECT_EQ(posted, QStringList{"501 0 0"});
}

// The level search meets the tray: over a tube with liquid one search finds the surface
// and the needle stays where the search left it; over an empty place four searches, each
// followed by needle up, then the depth without the sensor.
TEST_F(CmdPimbra, LevelSearchPerTrayPosition)
{
    CCmdPimbra &cmd = start("Bexan");
    CMotorParams &m = cmd.MotorUnit()->MotorParams();
    m.plasmaUseSensor = 1;
    m.straightSteps = 3333;
    m.ringY = {11, 22, 33};
    int ring = -1;
    const int x = CCmdPimbra::HoleAngle(cmd.Model(), m.stepsPerRevolution, m.ringX, 2, &ring);
    sim.setTube(x, m.ringY[size_t(ring)], 1500);
    const struct
    {
        int position;
        int searches;
        QList<int> needleMoves;   // Z of the needle-only moves before the arm goes to the cell
    } cases[] = {{2, 1, {}}, {5, 4, {0, 0, 0, 0, 3333}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.position);
        sim.clearJournal();
        cmd.SampleSequence(c.position, 1);
        EXPECT_EQ(count('B', 'N'), c.searches);
        QList<int> needle;
        for (const SimRequest &r : sim.requests('B', 'L')) {
            if (r.data.startsWith("06"))
                break;
            if (r.data.startsWith("04"))
                needle << qint32(r.data.mid(2 + 16, 8).toUInt(nullptr, 16));
        }
        EXPECT_EQ(needle, c.needleMoves);
    }
}

// A unit failure before the sample is in the cell: one report, the position stopped, no
// WM_CMD_SAMPLE_ADDED; the cutting disc's run command went out, the locks are free again.
TEST_F(CmdPimbra, FailedSamplingStopsThePosition)
{
    CCmdPimbra &cmd = start("Bexan");
    cmd.MotorUnit()->MotorParams().plasmaUseSensor = 0;
    sim.silence('C', 'O', -1);
    cmd.SampleSequence(1, 0);
    EXPECT_EQ(sim.requests('C', 'O').size(), 10);   // ten tries
    EXPECT_EQ(sim.requests('C', 'L').size(), 0);
    settle();
    EXPECT_EQ(prompter().messages().size(), 1);
    EXPECT_EQ(posted, QStringList{QString("%1 1 0").arg(WM_CMD_STOPPED, 0, 16)});
    EXPECT_TRUE(cmd.lockTest.try_lock());
    cmd.lockTest.unlock();
}

// A model without a test unit samples nothing and marks the position stopped.
TEST_F(CmdPimbra, NoTestUnitNoSampling)
{
    CCmdPimbra &cmd = start("BexanM");
    cmd.SampleSequence(0, 0);
    EXPECT_TRUE(sim.requests().isEmpty());
    settle();
    EXPECT_EQ(posted, QStringList{QString("%1 0 0").arg(WM_CMD_STOPPED, 0, 16)});
}

// Wash counts by kind (Decision: whole blood with byte 48, plasma with byte 49; no
// position as whole blood); each cycle drains and fills, then the last drain.
TEST_F(CmdPimbra, CellWashCountsByKind)
{
    CCmdPimbra &cmd = start("Bexan");
    CPumpParams &p = cmd.PumpUnit()->PumpParams();
    p.wholeBloodCleanRounds = 3;
    p.plasmaCleanRounds = 2;
    const struct
    {
        int position;
        SampleCode code;
        int cycles;
    } cases[] = {{-1, 1, 3}, {0, 0, 3}, {0, 1, 2}, {5, kCapillaryChannel | 1, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.position).arg(c.code).toStdString());
        if (c.position >= 0)
            doc->holes[size_t(c.position)].nCode = c.code;
        sim.clearJournal();
        cmd.Clean(c.position, false, false);
        EXPECT_EQ(sim.requests('C', 'L').size(), 2 * c.cycles + 1);
    }
    EXPECT_FALSE(sim.cuttingDiscRunning());
    EXPECT_TRUE(status.texts().contains("[清洗池] - 完成"));
    EXPECT_TRUE(posted.isEmpty());
}

// A wash count of 0 runs no cycle but still starts the disc and drains the cell.
TEST_F(CmdPimbra, NoWashCycleStillDrains)
{
    CCmdPimbra &cmd = start("Bexan");
    cmd.PumpUnit()->PumpParams().wholeBloodCleanRounds = 0;
    EXPECT_TRUE(cmd.CleanPool(0));
    EXPECT_EQ(sim.requests('C', 'L').size(), 1);
    EXPECT_EQ(sim.requests('A', 'G').size(), 3);   // run, run again in the drain, stop
    EXPECT_FALSE(sim.cuttingDiscRunning());
}

// The drain's frames in order (the pump's busy polls and the overflow checks left out).
TEST_F(CmdPimbra, DrainFrameOrder)
{
    CCmdPimbra &cmd = start("Bexan");
    const int x0 = axis(cmd.PumpUnit(), 0);
    cmd.Drain(0);
    QStringList frames = journal();
    frames.removeAll("CQ");
    frames.removeAll("AP");
    EXPECT_EQ(frames, (QStringList{"CM", "CJ", "AG", "CO", "CL", "CO", "AG"}));
    EXPECT_EQ(axis(cmd.PumpUnit(), 0) - x0, cmd.PumpUnit()->PumpParams().lastDrainSteps);
    EXPECT_EQ(sim.lastData('C', 'O'), QByteArray("00"));
}

// An overflow during the wash pauses the document and posts the drain fault; false.
TEST_F(CmdPimbra, OverflowDuringTheWash)
{
    CCmdPimbra &cmd = start("Bexan");
    sim.setOverflowOnPumpMove(sim.pumpMoves() + 1);
    EXPECT_FALSE(cmd.CleanPool(0));
    EXPECT_TRUE(doc->bPaused);
    settle();
    EXPECT_EQ(posted, QStringList{QString("%1 0 0").arg(WM_CMD_DRAIN_FAULT, 0, 16)});
}

// The document's factory makes the autosampler set for its models.
TEST_F(CmdPimbra, FactoryMakesTheSet)
{
    makeDoc("Corin", false);
    std::unique_ptr<CCmd> cmd = CreateCommandSet(ModelTable[size_t(FindModel("Corin"))], options);
    EXPECT_NE(dynamic_cast<CCmdPimbra *>(cmd.get()), nullptr);
    cmd->Shutdown();
}
