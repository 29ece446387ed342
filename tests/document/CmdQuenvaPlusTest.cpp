// The capillary command set on the simulated analyser in process: the capillary sampling
// and rinse run on the test's thread here; the workers are in CmdQuenvaPlusThreadsTest.
#include "QuenvaFixture.h"

#include "document/CommandSetFactory.h"

namespace {

constexpr SampleCode kCapillaryPlasma = kCapillaryChannel | 1;

// One axis of each move request of a unit ('L'): 0 X, 1 Y, 2 Z.
QList<int> moves(const SimUnits &sim, char unit, int axis)
{
    QList<int> list;
    for (const SimRequest &r : sim.requests(unit, 'L'))
        list << qint32(r.data.mid(2 + 8 * axis, 8).toUInt(nullptr, 16));
    return list;
}

// A set whose mixing only records the positions offered to it.
struct MixRecordingQuenva : CCmdQuenvaPlus
{
    using CCmdQuenvaPlus::CCmdQuenvaPlus;
    QList<int> mixed;
    void Mix(int position) override { mixed << position; }
};

} // namespace

using CmdQuenvaPlus = QuenvaFixture;

// 100 µL: 120 µL (240 steps) aspirated, 200 steps dispensed at the capillary inlet;
// 101 µL: 121 µL (121.2 truncated). The needle stays at the inlet, unrinsed.
TEST_F(CmdQuenvaPlus, CapillarySamplingSteps)
{
    const struct
    {
        qint16 volume;
        int in;
        int out;
    } cases[] = {{100, 240, 200}, {101, 242, 202}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.volume);
        CCmdQuenvaPlus &cmd = start();
        cmd.PumpUnit()->PumpParams().capillarySampleVolume = c.volume;
        posted.clear();
        int x = 0, y = 0, z0 = 0;
        ASSERT_FALSE(cmd.PumpUnit()->ReadPosition(&x, &y, &z0).Failed());
        sim.clearJournal();
        cmd.CapillarySampleSequence(2, kCapillaryPlasma);
        EXPECT_EQ(moves(sim, 'C', 2), (QList<int>{z0 + c.in, z0 + c.in - c.out}));
        // The arm last went to the capillary inlet; no needle rinse.
        EXPECT_EQ(moves(sim, 'B', 2).last(), 220);
        EXPECT_EQ(moves(sim, 'B', 1).last(), 210);
        EXPECT_TRUE(sim.requests('A', 'G').isEmpty());
        for (const QString &text : status.texts())
            EXPECT_FALSE(text.startsWith("[清洗针]")) << text.toStdString();
        EXPECT_TRUE(cmd.lockCapillary.try_lock());
        cmd.lockCapillary.unlock();
        settle();
        EXPECT_EQ(posted, QStringList{"501 2 0"});
    }
}

// A unit failure: one report and the position stopped; no WM_CMD_SAMPLE_ADDED.
TEST_F(CmdQuenvaPlus, FailedCapillarySamplingStopsThePosition)
{
    CCmdQuenvaPlus &cmd = start();
    sim.silence('C', 'L', -1);
    cmd.CapillarySampleSequence(1, kCapillaryPlasma);
    settle();
    EXPECT_EQ(prompter().messages().size(), 1);
    EXPECT_EQ(posted, QStringList{QString("%1 1 0").arg(WM_CMD_STOPPED, 0, 16)});
    EXPECT_TRUE(cmd.lockArm.try_lock());
    cmd.lockArm.unlock();
}

// Rinse fillings n push n portions (one for 0), the capillary unit taking each but the
// last ('L'), then 'H' and the arm to the wash station, needle up. Clean (-1, 1, 0)
// posts nothing.
TEST_F(CmdQuenvaPlus, CapillaryRinseFillings)
{
    const struct
    {
        quint8 fillings;
        QList<int> portions;
        QStringList capillary;
    } cases[] = {
        {0, {-1000}, {"DH", "DB"}},
        {2, {-1000, -2000}, {"DL", "DB", "DH", "DB"}},
        {3, {-1000, -2000, -3000}, {"DL", "DB", "DL", "DB", "DH", "DB"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.fillings));
        CCmdQuenvaPlus &cmd = start();
        cmd.PumpUnit()->PumpParams().capillaryRinseFillings = c.fillings;
        int x = 0, y = 0, z0 = 0;
        ASSERT_FALSE(cmd.PumpUnit()->ReadPosition(&x, &y, &z0).Failed());
        sim.clearJournal();
        cmd.Clean(-1, true, false);
        QList<int> z = moves(sim, 'C', 2);
        for (int &v : z)
            v -= z0;
        EXPECT_EQ(z, c.portions);
        QStringList capillary;
        for (const QString &frame : journal())
            if (frame.startsWith('D'))
                capillary << frame;
        EXPECT_EQ(capillary, c.capillary);
        // To the capillary inlet first, back to the wash station with the needle up last.
        EXPECT_EQ(moves(sim, 'B', 2), (QList<int>{220, 0}));
        EXPECT_EQ(moves(sim, 'B', 1), (QList<int>{210, 310}));
        EXPECT_TRUE(status.texts().contains("[清洗] - 进水步数 12000"));
        settle();
        EXPECT_TRUE(posted.isEmpty());
        EXPECT_TRUE(prompter().messages().isEmpty());
    }
}

// The cell wash still serves cone-plate positions.
TEST_F(CmdQuenvaPlus, ConePlateCleaningWashesTheCell)
{
    CCmdQuenvaPlus &cmd = start();
    cmd.PumpUnit()->PumpParams().plasmaCleanRounds = 1;
    doc->holes[4].nCode = 1;
    cmd.Clean(4, false, false);
    EXPECT_EQ(sim.requests('C', 'L').size(), 3);
    EXPECT_TRUE(sim.requests('D').isEmpty());
}

// A failed rinse returns false and posts nothing; its locks are free.
TEST_F(CmdQuenvaPlus, FailedRinsePostsNothing)
{
    CCmdQuenvaPlus &cmd = start();
    sim.silence('D', 'H', -1);
    EXPECT_FALSE(cmd.CleanCapillary(true, 3, 1));
    settle();
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_EQ(prompter().messages().size(), 1);
    EXPECT_TRUE(cmd.lockCapillary.try_lock());
    cmd.lockCapillary.unlock();
}

// Without a cone-plate cell there is no needle rinse.
TEST_F(CmdQuenvaPlus, NoConePlateNoNeedleRinse)
{
    CCmdQuenvaPlus &cmd = start("BexanM");
    cmd.CleanNeedle(0);
    cmd.CleanNeedle(1);
    EXPECT_TRUE(sim.requests().isEmpty());
}

// While the newest position of the run is capillary plasma every offer is refused, a
// cone-plate one too; a newest capillary whole-blood or cone-plate plasma position
// refuses nothing.
TEST_F(CmdQuenvaPlus, EnqueueBehindCapillaryPlasma)
{
    const struct
    {
        SampleCode newest;
        bool taken;
    } cases[] = {{kCapillaryPlasma, false}, {kCapillaryChannel, true}, {1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.newest);
        MixRecordingQuenva &cmd = start<MixRecordingQuenva>();
        doc->nLiquid = 4;   // liquids fine, waste not full
        doc->holes[0].nCode = c.newest;
        doc->holes[0].nState = 3;
        cmd.runDeque = {0};
        queueWaiting({1}, 1);
        cmd.Enqueue(1);
        EXPECT_EQ(cmd.mixed, c.taken ? QList<int>{1} : QList<int>{});
        EXPECT_EQ(deque(), c.taken ? (QList<int>{0, 1}) : QList<int>{0});
    }
}

// The document's factory makes the capillary set for the capillary models.
TEST_F(CmdQuenvaPlus, FactoryMakesTheSet)
{
    for (const char *model : {"BexanPlus", "BexanM"}) {
        makeDoc(model, false);
        std::unique_ptr<CCmd> cmd = CreateCommandSet(ModelTable[size_t(FindModel(model))], options);
        EXPECT_NE(dynamic_cast<CCmdQuenvaPlus *>(cmd.get()), nullptr) << model;
        cmd->Shutdown();
    }
}
