// The single-position command set's cleanings on the calling (UI) thread, on the simulated
// analyser in process, with the real document and the operation pane's progress bar.
#include "CmdFixture.h"

#include "analyser/CCmdOstrel.h"
#include "analyser/CDevicePump.h"
#include "document/CommandSetFactory.h"

namespace {

QString capillaryCommands(const SimUnits &sim)
{
    QString text;
    for (const SimRequest &r : sim.requests('D')) {
        if (r.command == 'L' || r.command == 'H')
            text += r.command;
    }
    return text;
}

} // namespace

class CmdOstrel : public CmdFixture
{
protected:
    // The set on the document of a single-position model, its pane attached.
    CCmdOstrel &start(const char *model)
    {
        TestDoc &d = makeDoc(model, false);
        CCmdOstrel &cmd = attach<CCmdOstrel>(d, options, factory());
        cmd.Connect();
        sim.clearJournal();
        d.pPane = &pane;
        CPumpParams &p = cmd.PumpUnit()->PumpParams();
        p.wholeBloodCleanRounds = 3;
        p.plasmaCleanRounds = 2;
        return cmd;
    }
    RecordingPane pane;
};

// Rounds by kind: whole blood byte 48, plasma byte 49, no position as whole blood; the
// first cleaning of the command object runs twice its rounds.
TEST_F(CmdOstrel, PoolCleaningRoundsByKind)
{
    CCmdOstrel &cmd = start("Avrel");
    const struct
    {
        int position;
        SampleCode code;
        int rounds;
    } cases[] = {{0, 0, 6}, {0, 0, 3}, {0, 1, 2}, {-1, 1, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.position).arg(c.code).toStdString());
        doc->holes[0].nCode = c.code;
        sim.clearJournal();
        pane.bar.messages.clear();
        cmd.Clean(c.position, false, false);
        settle();
        // Each round drains and fills; then the last drain.
        EXPECT_EQ(sim.requests('C', 'L').size(), 2 * c.rounds + 1);
        QStringList progress{QString("R%1").arg(3 * c.rounds + 2)};
        for (int i = 1; i <= 3 * c.rounds + 2; ++i)
            progress << QString::number(i);
        EXPECT_EQ(pane.bar.positions(), progress.join(' '));
    }
    EXPECT_FALSE(sim.cuttingDiscRunning());
    EXPECT_TRUE(status.texts().contains("[清洗池] - 完成"));
}

// The pumps report busy after each move; the cleaning waits them out, runs the cutting
// disc during the rounds and stops it afterwards.
TEST_F(CmdOstrel, PoolCleaningWaitsForThePumps)
{
    CCmdOstrel &cmd = start("Avrel");
    cmd.bFirstPoolClean = false;
    cmd.PumpUnit()->PumpParams().cuttingDiscSeconds = 4;
    sim.setPumpBusyPolls(3);
    const quint64 started = clock.tickMs();
    EXPECT_TRUE(cmd.CleanPool(false));
    // The disc ran for its seconds in each of the three rounds.
    EXPECT_GE(clock.tickMs() - started, 12000u);
    EXPECT_EQ(sim.requests('C', 'Q').size(), 7 * 4);   // 7 moves, 3 busy polls and an idle one
    QStringList disc;
    for (const SimRequest &r : sim.requests('A', 'G'))
        disc << QString::fromLatin1(r.data);
    EXPECT_EQ(disc, (QStringList{"1" "0708", "0" "0708"}));   // force 1800
    EXPECT_FALSE(sim.cuttingDiscRunning());
}

// Rinse fillings: byte 85 = 2 fills, 'L', fills, 'H'; 1 only the last filling; 0 still one
// filling, with the progress positions -1 and 0 of the range 0 to 0.
TEST_F(CmdOstrel, CapillaryRinseFillings)
{
    const struct
    {
        int fillings;
        QString commands;
        QString progress;
    } cases[] = {{2, "LH", "R4 1 2 3 4"}, {1, "H", "R2 1 2"}, {0, "H", "R0 -1 0"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fillings);
        CCmdOstrel &cmd = start("AvrelPlus");
        cmd.PumpUnit()->PumpParams().capillaryRinseFillings = quint8(c.fillings);
        sim.setCapillaryBusyPolls(2);
        EXPECT_TRUE(cmd.RinseCapillary());
        settle();
        EXPECT_EQ(capillaryCommands(sim), c.commands);
        EXPECT_EQ(pane.bar.positions(), c.progress);
        EXPECT_EQ(sim.requests('C', 'L').size(), std::max(c.fillings, 1));
        EXPECT_EQ(sim.requests('D', 'B').size(), 3 * c.commands.size());
        // The valves open for the rinse and close after the last filling.
        QStringList valves;
        for (const SimRequest &r : sim.requests('C', 'O'))
            valves << QString::fromLatin1(r.data);
        EXPECT_EQ(valves, (QStringList{"FF", "00"}));
        pane.bar.messages.clear();
    }
}

// An overflow stops the pump and test units, pauses the run and reports the drain fault;
// a unit that does not answer is reported; both cleanings then give false.
TEST_F(CmdOstrel, FailedCleaningsReportAndGiveFalse)
{
    CCmdOstrel &cmd = start("Avrel");
    sim.setOverflowOnPumpMove(2);
    EXPECT_FALSE(cmd.CleanPool(false));
    EXPECT_TRUE(doc->bPaused);
    const QStringList j = journal();
    const int stops = int(j.indexOf("CF"));
    ASSERT_GE(stops, 0);
    EXPECT_EQ(j.mid(stops, 2), (QStringList{"CF", "AF"}));
    EXPECT_EQ(sim.pumpMoves(), 2);
    EXPECT_TRUE(prompter().messages().isEmpty());   // posted, not shown yet
    settle();
    EXPECT_EQ(prompter().messages(), QStringList{"仪器检测到机芯排水故障，请排除后继续！"});
    EXPECT_TRUE(doc->seams.contains("AlarmOn"));

    prompter().clear();
    sim.setOverflowOnPumpMove(0);
    sim.silence('C', 'O', -1);
    EXPECT_FALSE(cmd.CleanPool(false));
    EXPECT_TRUE(prompter().messages().isEmpty());
    settle();
    ASSERT_EQ(prompter().messages().size(), 1);
    EXPECT_FALSE(prompter().messages()[0].isEmpty());

    CCmdOstrel &rinse = start("AvrelPlus");
    sim.silence('D', 'H', -1);
    prompter().clear();
    EXPECT_FALSE(rinse.RinseCapillary());
    settle();
    EXPECT_EQ(prompter().messages().size(), 1);
}

// A model without a test unit: the pool cleaning does nothing and succeeds.
TEST_F(CmdOstrel, NoTestUnitNoPoolCleaning)
{
    CCmdOstrel &cmd = start("BexanM");
    EXPECT_TRUE(cmd.CleanPool(false));
    EXPECT_TRUE(sim.requests().isEmpty());
}

// The document's factory goes by the model row's command-set tag.
TEST_F(CmdOstrel, FactoryMakesTheSetOfTheModel)
{
    const CModelInfo &avrel = ModelTable[size_t(FindModel("AvrelPlus"))];
    makeDoc("AvrelPlus", false);
    std::unique_ptr<CCmd> cmd = CreateCommandSet(avrel, options);
    auto *ostrel = dynamic_cast<CCmdOstrel *>(cmd.get());
    ASSERT_NE(ostrel, nullptr);
    EXPECT_EQ(ostrel->GetPumpHomeMask(), 3);
    EXPECT_NE(ostrel->CapillaryUnit(), nullptr);
    cmd->Shutdown();
}
