// The document's menu commands: the batch entry, the calibration and control runs around
// scripted page dialogs, the unit parameter file, the enabling table, and the intensive
// maintenance on the simulated analyser in process (on the test's thread).
#include "CmdFixture.h"

#include "analyser/CCmdPimbra.h"
#include "analyser/CDeviceMotor.h"
#include "analyser/CDevicePump.h"
#include "analyser/ServiceDialogs.h"
#include "document/CommandSetFactory.h"
#include "document/DocumentCommands.h"
#include "document/DocumentSettings.h"
#include "document/IDocumentDialogs.h"
#include "document/IPageDialogs.h"
#include "model/AppSettings.h"
#include "model/ModelTable.h"
#include "platform/CSettingsStore.h"

#include <QFile>
#include <climits>

namespace {

// The pages' dialogs as a test scripts them: each run calls the step given, if any.
struct ScriptedPages : IPageDialogs
{
    std::function<bool()> step;
    QStringList runs;
    bool run(const char *what)
    {
        runs << what;
        return step ? step() : false;
    }
    bool RunCalibrationSheet() override { return run("calibration"); }
    void RunManualTest() override { run("manual"); }
    void RunSystemCheck() override { run("check"); }
    void RunWholeBloodControl() override { run("verify"); }
    void RunPlasmaControl() override { run("plasma"); }
    bool RunCapillaryCalibration() override { return run("capillary"); }
    void RunSteadyState() override { run("steady"); }
};

// The wait dialog: keeps every status; Cancel is pressed when a status is shown.
struct ScriptedWait : IWaitDialog
{
    QStringList &statuses;
    QString cancelAt;
    bool cancel = false;
    ScriptedWait(QStringList &log, QString at) : statuses(log), cancelAt(std::move(at)) {}
    void SetStatus(const QString &text) override
    {
        if (statuses.isEmpty() || statuses.last() != text)
            statuses << text;
        if (!cancelAt.isEmpty() && text.startsWith(cancelAt))
            cancel = true;
    }
    bool CheckCancelButton() override { return std::exchange(cancel, false); }
};

struct ScriptedDialogs : IDocumentDialogs
{
    QStringList statuses;
    QString cancelAt;
    bool noWait = false;
    int level = 0;
    std::optional<int> number;
    std::unique_ptr<IWaitDialog> NewWaitDialog(const QString &) override
    {
        if (noWait)
            return nullptr;
        return std::make_unique<ScriptedWait>(statuses, cancelAt);
    }
    std::optional<int> AskNumber(const QString &, int) override { return number; }
    bool RunAutoClean(int &samples, int &times) override
    {
        samples = 7;
        times = 2;
        return true;
    }
    void PrintRecord(CHemraRecordset &) override {}
    void SetWaitCursor(bool) override {}
    int CurrentLevel() const override { return level; }
};

struct ScriptedBatch : IGroupInputDlg
{
    int first, last, serial;
    int *seenLast;   // the dialog goes when the batch has been queued
    ScriptedBatch(int f, int l, int s, int *seen) : first(f), last(l), serial(s), seenLast(seen) {}
    int DoModal() override
    {
        *seenLast = nLastSerial;
        nFirstHole = first;
        nLastHole = last;
        nFirstSerial = serial;
        return IDOK;
    }
};

struct BatchScreens : IScreenServices
{
    std::function<std::unique_ptr<IGroupInputDlg>()> make;
    void ShowLiquidAlarm() override {}
    std::unique_ptr<IGroupInputDlg> NewGroupInputDlg() override { return make(); }
};

// Takes the service sheet's runner out again, whatever the test did.
struct SheetRunnerScope
{
    ~SheetRunnerScope() { ServiceDialogs::SetSheetRunner({}); }
};

// A recording command object with a storage level.
struct LevelCmd : RecordingCmd
{
    int level;
    LevelCmd(QStringList &log, int l) : RecordingCmd(log), level(l) {}
    int GetStorageLevel() const override { return level; }
};

} // namespace

class DocCommands : public CmdFixture
{
protected:
    void SetUp() override
    {
        CmdFixture::SetUp();
        QFile::remove(CCaliBox::DefaultFile());
    }
    TestDoc &ready(const char *model)
    {
        TestDoc &d = makeDoc(model);
        d.SetPageDialogs(&pages);
        d.SetDocumentDialogs(&dialogs);
        return d;
    }
    // A change the pages' dialog makes to the calibration.
    std::function<bool()> changeCalibration(bool result)
    {
        return [this, result] {
            doc->pCalibration->SetMapNominal(0, 7.0f);
            doc->pCalibration->SetModified(true);
            return result;
        };
    }
    ScriptedPages pages;
    ScriptedDialogs dialogs;
};

// From 3 down to 1: positions 2, 1, 0 with s, s+1, s+2; only the first made current.
TEST_F(DocCommands, BatchCountsDownFromFirstToLast)
{
    TestDoc &d = ready("Bexan");
    d.bInitDone = true;
    host.simulated = true;
    d.nNextSerial[0] = 40;
    int seenLast = 0;
    BatchScreens batchScreens;
    batchScreens.make = [&] { return std::make_unique<ScriptedBatch>(3, 1, 12, &seenLast); };
    d.SetScreenServices(&batchScreens);
    ASSERT_TRUE(d.OnCommand(ID_WHOLE_BLOOD_TEST));
    EXPECT_EQ(seenLast, 40 + 44);
    EXPECT_EQ(d.queue.GetSize(), 3);
    const int positions[] = {2, 1, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(int(d.queue[i]), positions[i]);
        EXPECT_EQ(d.holes[size_t(positions[i])].nSerial, 12 + i);
    }
    EXPECT_EQ(d.nCurrentHole, 2);
    EXPECT_EQ(d.nNextSerial[0], 15);

    // A refusal ends the batch: the analyser is not connected (and not connected now).
    TestDoc &e = ready("Bexan");
    e.SetScreenServices(&batchScreens);
    e.pCmd.reset();
    prompter().answer(IDNO);
    e.OnCommand(ID_PLASMA_TEST);
    EXPECT_TRUE(e.queue.IsEmpty());
    EXPECT_EQ(prompter().messages().size(), 1);
}

// The sheet cancelled with a change the operator does not keep: the backup comes back
// and neither the file nor the analyser see it; OK keeps it and saves the file.
TEST_F(DocCommands, CalibrationSheetRestoresOrSaves)
{
    TestDoc &d = ready("Bexan");
    const float before = d.pCalibration->GetMapNominal(0);
    pages.step = changeCalibration(false);
    prompter().answer(IDNO);
    d.OnCommand(ID_CALIBRATE);
    EXPECT_EQ(pages.runs, QStringList{"calibration"});
    EXPECT_EQ(prompter().messages(), QStringList{"标定参数已经改变, 是否保存?"});
    EXPECT_EQ(d.pCalibration->GetMapNominal(0), before);
    EXPECT_FALSE(d.pCalibration->IsModified());
    EXPECT_FALSE(QFile::exists(CCaliBox::DefaultFile()));

    prompter().clear();
    pages.step = changeCalibration(true);
    d.OnCommand(ID_CALIBRATE);
    EXPECT_EQ(d.pCalibration->GetMapNominal(0), 7.0f);
    EXPECT_TRUE(QFile::exists(CCaliBox::DefaultFile()));
    // The recording command object keeps nothing in the analyser: no question.
    EXPECT_TRUE(prompter().messages().isEmpty());
}

// A control run that changed the calibration: at storage level 1 it is restored without
// a question; at level 2 a Yes saves the file.
TEST_F(DocCommands, ControlRunsRestoreUnlessKeptInTheAnalyser)
{
    for (int level : {1, 2}) {
        TestDoc &d = ready("Bexan");
        d.pCmd = std::make_unique<LevelCmd>(calls, level);
        QFile::remove(CCaliBox::DefaultFile());
        prompter().clear();
        pages.step = changeCalibration(false);
        prompter().answer(IDYES);
        prompter().answer(IDCANCEL);   // the recording object writes nothing: Cancel the retry
        d.OnCommand(ID_PLASMA_VERIFY);
        if (level == 1) {
            EXPECT_TRUE(prompter().messages().isEmpty());
            EXPECT_EQ(d.pCalibration->GetMapNominal(0), 1.0f);
            EXPECT_FALSE(QFile::exists(CCaliBox::DefaultFile()));
        } else {
            EXPECT_EQ(prompter().messages(), (QStringList{"参数已经改变, 是否保存?", "保存参数失败!"}));
            EXPECT_EQ(d.pCalibration->GetMapNominal(0), 7.0f);
            EXPECT_TRUE(QFile::exists(CCaliBox::DefaultFile()));
        }
        EXPECT_FALSE(d.pCalibration->IsModified());
    }
}

// Writing the calibration into the analyser: a failed write is offered again until it
// works.
TEST_F(DocCommands, CalibrationWriteIsRetried)
{
    TestDoc &d = ready("Bexan");
    CCmdPimbra &cmd = attach<CCmdPimbra>(d, options, factory());
    cmd.Connect();
    cmd.SetCalibration(d.pCalibration.get());
    pages.step = changeCalibration(true);
    // The first write's first chunk fails all its tries; Retry then writes it.
    sim.silence('A', 'C', CDeviceDesc::Tries);
    prompter().answer(IDYES);     // into the analyser
    prompter().answer(IDRETRY);
    d.OnCommand(ID_CALIBRATE);
    EXPECT_EQ(prompter().messages(), (QStringList{"将标定参数保存到仪器?", "保存参数失败!"}));
    EXPECT_GT(sim.requests('A', 'C').size(), CDeviceDesc::Tries);   // written after Retry
}

// The backup cannot be written: nothing starts.
TEST_F(DocCommands, NoBackupNoDialog)
{
    struct UnsavedCalibration : CCaliTesmar
    {
        bool Save(const QString &, QString *) override
        {
            AfxMessageBox(QStringLiteral("不能写文件"));
            return false;
        }
    };
    TestDoc &d = ready("Bexan");
    d.pCalibration = std::make_unique<UnsavedCalibration>();
    d.OnCommand(ID_CALIBRATE);
    d.OnCommand(ID_VERIFY);
    EXPECT_TRUE(pages.runs.isEmpty());
    EXPECT_EQ(prompter().messages(), (QStringList{"不能写文件", "不能保存参数的备份, 操作没有开始.", "不能写文件",
                                                  "不能保存参数的备份, 操作没有开始."}));
}

// A file that cannot be imported: the parameters in use come back from the backup.
TEST_F(DocCommands, FailedImportRestoresTheBackup)
{
    TestDoc &d = ready("Bexan");
    CCmdPimbra &cmd = attach<CCmdPimbra>(d, options, factory());
    cmd.Connect();
    CPumpParams &p = cmd.PumpUnit()->PumpParams();
    p.mixVolume = 1234;
    const QString bad = TestEnv::programFolder() + "bad.setting";
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a parameter file");
    file.close();
    prompter().answerFile(bad);
    d.OnCommand(ID_IMPORT_OPTIONS);
    EXPECT_EQ(prompter().messages(), QStringList{"读取参数失败!"});
    EXPECT_EQ(p.mixVolume, 1234);
}

// Which commands are enabled: the model, the command object, the queue.
TEST_F(DocCommands, EnablingTable)
{
    struct Case
    {
        const char *model;
        bool cmd;
        bool queued;
        QList<int> enabled;
        QList<int> disabled;
    };
    const Case cases[] = {
        {"Bexan", true, false,
         {ID_CLEAN_NEEDLE, ID_CLEAN_CELL, ID_DRAIN, ID_MAINTAIN, ID_MAINTAIN_INTENSIVE, ID_RESET, ID_PAUSE,
          ID_CALIBRATE, ID_MANUAL_TEST, ID_DEMO, ID_SYSTEM_CHECK, ID_VERIFY, ID_PLASMA_VERIFY, ID_ADJUST_VOLUME,
          ID_EXPORT_OPTIONS, ID_WHOLE_BLOOD_TEST},
         {ID_ALARM_ACK, ID_OPTIONS, ID_IMPORT_OPTIONS, ID_CALIBRATE_CAPILLARY, ID_STEADY_STATE}},
        {"Bexan", true, true, {ID_MAINTAIN, ID_RESET},
         {ID_CLEAN_NEEDLE, ID_CLEAN_CELL, ID_DRAIN, ID_MANUAL_TEST, ID_DEMO, ID_ADJUST_VOLUME}},
        {"Bexan", false, false, {},
         {ID_CLEAN_NEEDLE, ID_CLEAN_CELL, ID_DRAIN, ID_MAINTAIN, ID_RESET, ID_PAUSE, ID_CALIBRATE,
          ID_WHOLE_BLOOD_TEST, ID_EXPORT_OPTIONS}},
        {"Avrel", true, true, {ID_CLEAN_NEEDLE, ID_PAUSE},
         {ID_MAINTAIN, ID_MAINTAIN_INTENSIVE, ID_RESET, ID_ADJUST_VOLUME, ID_CLEAN_CELL, ID_WHOLE_BLOOD_TEST}},
    };
    for (const Case &c : cases) {
        TestDoc &d = ready(c.model);
        if (!c.cmd)
            d.pCmd.reset();
        if (c.queued)
            d.queue.Add(3);
        for (int id : c.enabled) {
            CommandState state;
            ASSERT_TRUE(d.OnUpdateCommand(id, state)) << id;
            EXPECT_TRUE(state.enabled) << c.model << " " << id;
        }
        for (int id : c.disabled) {
            CommandState state;
            ASSERT_TRUE(d.OnUpdateCommand(id, state)) << id;
            EXPECT_FALSE(state.enabled) << c.model << " " << id << " cmd " << c.cmd;
        }
    }
    // Levels: the service sheet and the import from 1000, the steady state from 2000.
    TestDoc &d = ready("Bexan");
    dialogs.level = 1000;
    CommandState state;
    d.OnUpdateCommand(ID_OPTIONS, state);
    EXPECT_TRUE(state.enabled);
    d.OnUpdateCommand(ID_STEADY_STATE, state);
    EXPECT_FALSE(state.enabled);
    dialogs.level = 2000;
    d.OnUpdateCommand(ID_STEADY_STATE, state);
    EXPECT_TRUE(state.enabled);
    d.bPaused = true;
    d.OnUpdateCommand(ID_PAUSE, state);
    EXPECT_TRUE(state.checked);

    // The service sheet and the sampling-volume wizard drive the units by hand: neither
    // while a position waits or is in a run, nor while a maintenance or initialisation
    // thread drives them.
    const struct
    {
        const char *what;
        std::function<void(TestDoc &)> make;
    } busy[] = {
        {"idle", [](TestDoc &) {}},
        {"waiting", [](TestDoc &t) { t.holes[4].nState = 1; }},
        {"sampling", [](TestDoc &t) { t.holes[4].nState = 4; }},
        {"testing", [](TestDoc &t) { t.holes[4].nState = 5; }},
        {"in the run deque", [](TestDoc &t) { t.pCmd->runDeque.push_back(4); }},
        {"maintenance", [](TestDoc &t) { t.bMaintRunning = true; }},
        {"initialisation", [](TestDoc &t) { t.bInitRunning = true; }},
    };
    for (const auto &b : busy) {
        TestDoc &t = ready("Bexan");
        dialogs.level = 1000;
        b.make(t);
        for (int id : {ID_OPTIONS, ID_ADJUST_VOLUME}) {
            CommandState s;
            ASSERT_TRUE(t.OnUpdateCommand(id, s));
            EXPECT_EQ(s.enabled, QByteArray(b.what) == "idle") << b.what << " " << id;
        }
        t.pCmd->runDeque.clear();
    }
}

// Every model started as the program starts it (OnNewDocument with the model's simulated
// command set; single-position models keep position 0 queued from then on): the service
// sheet is enabled and opens while no unit works; while a position waits or is tested it
// is disabled and refuses to open, and a position stopped in its run holds nothing up.
TEST_F(DocCommands, ServiceSheetOpensOnEveryModelWhileNoUnitWorks)
{
    int opened = 0;
    ServiceDialogs::SetSheetRunner([&](CCmd485 &) {
        ++opened;
        return false;
    });
    const SheetRunnerScope restore;
    host.simulated = true;
    dialogs.level = 1000;
    for (const CModelInfo &model : ModelTable) {
        SCOPED_TRACE(model.name);
        TestDoc &d = makeDoc(model.name, false);
        d.SetDocumentDialogs(&dialogs);
        d.onConnect = [](TestDoc &self) {
            self.SetCommand(CreateCommandSet(*GetCurrentModel(), self.Host().GetBusOptions()));
            self.pCmd->Connect(0);
        };
        ASSERT_TRUE(d.OnNewDocument());
        ASSERT_NE(d.pCmd, nullptr);
        CHole &hole = d.holes[model.bAutoSampler ? 4 : 0];
        const struct
        {
            const char *what;
            int state;
            bool stopped;
            bool busy;
        } states[] = {{"idle", 0, false, false}, {"waiting", 1, false, true}, {"testing", 5, false, true},
                      {"stopped", 4, true, false}};
        for (const auto &s : states) {
            SCOPED_TRACE(s.what);
            hole.nState = s.state;
            hole.bStopped = s.stopped;
            CommandState state;
            ASSERT_TRUE(d.OnUpdateCommand(ID_OPTIONS, state));
            EXPECT_EQ(state.enabled, !s.busy);
            opened = 0;
            d.OnCommand(ID_OPTIONS);
            EXPECT_EQ(opened, s.busy ? 0 : 1);
        }
        hole.nState = 0;
        hole.bStopped = false;
    }
}

// A termination signal closes the main window while the service sheet is open: the
// shut-down releases the command object from inside the sheet's event loop; the service
// operation still running neither loses it nor uses it afterwards, and it goes once the
// UI thread is back at its event loop.
TEST_F(DocCommands, ShutDownUnderTheServiceSheet)
{
    struct WatchedSet : CCmdPimbra
    {
        using CCmdPimbra::CCmdPimbra;
        std::shared_ptr<bool> alive = std::make_shared<bool>(true);
        ~WatchedSet() override { *alive = false; }
    };
    TestDoc &d = ready("Bexan");
    WatchedSet &cmd = attach<WatchedSet>(d, options, factory());
    cmd.Connect();
    const std::shared_ptr<bool> alive = cmd.alive;
    bool aliveInSheet = false;
    ServiceDialogs::SetSheetRunner([&](CCmd485 &) {
        EXPECT_TRUE(d.CanCloseFrame());
        aliveInSheet = *alive;
        return false;
    });
    const SheetRunnerScope restore;
    d.OnCommand(ID_OPTIONS);
    EXPECT_TRUE(aliveInSheet);
    EXPECT_EQ(d.pCmd, nullptr);
    EXPECT_TRUE(prompter().messages().isEmpty());
    EXPECT_TRUE(*alive);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(*alive);
}

TEST_F(DocCommands, AutoCleanAndSoakTimeAreStored)
{
    TestDoc &d = ready("Bexan");
    d.OnCommand(ID_AUTO_CLEAN);
    EXPECT_EQ(d.nAutoCleanAfter, 7);
    EXPECT_EQ(d.nAutoCleanTimes, 2);
    CSettingsStore store(CSettingsStore::kWorkstation);
    EXPECT_EQ(store.GetProfileInt(AppSettings::kSettings, DocumentSettings::kAutoCleanAfter, 0), 7);
    EXPECT_EQ(store.GetProfileInt(AppSettings::kSettings, DocumentSettings::kAutoCleanTimes, 0), 2);
    dialogs.number = 35;
    d.OnCommand(ID_SOAK_TIME);
    EXPECT_EQ(store.GetProfileInt(AppSettings::kSettings, DocumentSettings::kSoakTime, 0), 35);
}

TEST(SoakTime, TextsAndLimits)
{
    EXPECT_EQ(CHemraDoc::SoakText(125), "浸泡中(剩余2分5秒)...");
    EXPECT_EQ(CHemraDoc::SoakText(120), "浸泡中(剩余2分)...");
    EXPECT_EQ(CHemraDoc::SoakText(59), "浸泡中(剩余59秒)...");
    EXPECT_EQ(CHemraDoc::SoakMinutes(0), 0);
    EXPECT_EQ(CHemraDoc::SoakMinutes(20), 20);
    EXPECT_EQ(CHemraDoc::SoakMinutes(90), 60);
    EXPECT_EQ(CHemraDoc::SoakMinutes(-5), 60);
}

// ---- intensive maintenance -----------------------------------------------------------

class IntensiveMaintenance : public DocCommands
{
protected:
    CCmdPimbra &connect(int soakMinutes = 0)
    {
        TestDoc &d = ready("Bexan");
        CCmdPimbra &cmd = attach<CCmdPimbra>(d, options, factory());
        cmd.Connect();
        CPumpParams &p = cmd.PumpUnit()->PumpParams();
        p.aspirateUlPerStep = 0.5f;
        p.dispenseUlPerStep = 0.25f;
        CSettingsStore(CSettingsStore::kWorkstation)
            .WriteProfileInt(AppSettings::kSettings, DocumentSettings::kSoakTime, soakMinutes);
        sim.clearJournal();
        prompter().answer(IDOK);
        return cmd;
    }
    // The needle-pump moves (Z of the pump unit's 'L').
    QList<int> pumpZ() const
    {
        QList<int> list;
        for (const SimRequest &r : sim.requests('C', 'L'))
            list << qint32(r.data.mid(2 + 16, 8).toUInt(nullptr, 16));
        return list;
    }
};

// Draw 5 ml at position 1, put 2 ml into the cell, no soak, clean the needle twice.
TEST_F(IntensiveMaintenance, MovesInOrderWithoutSoak)
{
    CCmdPimbra &cmd = connect(0);
    const int washY = cmd.MotorUnit()->MotorParams().washY;
    doc->OnCommand(ID_MAINTAIN_INTENSIVE);
    EXPECT_EQ(dialogs.statuses,
              (QStringList{"等待其它工作完成...", "吸入清洗液...", "将2ml清洗液加入清洗池...", "正在清洗..."}));
    const QList<int> z = pumpZ();
    ASSERT_GE(z.size(), 2);
    EXPECT_EQ(z[0], 10000);          // 5000 µL at 0.5 µL a step
    EXPECT_EQ(z[1], 10000 - 8000);   // 2000 µL at 0.25 µL a step
    // The arm went to the wash position with the arm and needle axes.
    bool washed = false;
    for (const SimRequest &r : sim.requests('B', 'L'))
        washed |= r.data.left(2) == "06" && qint32(r.data.mid(10, 8).toUInt(nullptr, 16)) == washY;
    EXPECT_TRUE(washed);
    // Every lock is given back.
    std::vector<RankedMutex *> locks;
    cmd.CollectLocks(locks);
    std::thread([&] {
        for (RankedMutex *l : locks) {
            EXPECT_TRUE(l->try_lock()) << l->name();
            l->unlock();
        }
    }).join();
}

TEST_F(IntensiveMaintenance, SoakOfNinetyMinutesLastsSixty)
{
    connect(90);
    const quint64 started = clock.tickMs();
    doc->OnCommand(ID_MAINTAIN_INTENSIVE);
    ASSERT_GE(dialogs.statuses.size(), 4);
    EXPECT_EQ(dialogs.statuses[3], "浸泡中(剩余60分)...");
    EXPECT_TRUE(dialogs.statuses.contains("浸泡中(剩余59分59秒)..."));
    EXPECT_TRUE(dialogs.statuses.contains("浸泡中(剩余1秒)..."));
    EXPECT_EQ(dialogs.statuses.last(), "正在清洗...");
    EXPECT_GE(clock.tickMs() - started, 3600u * 1000u);
}

// Cancel during the soak still cleans the needle; Cancel before it does not.
TEST_F(IntensiveMaintenance, CancelDuringAndBeforeTheSoak)
{
    connect(20);
    dialogs.cancelAt = "浸泡中(剩余19分";
    doc->OnCommand(ID_MAINTAIN_INTENSIVE);
    EXPECT_EQ(dialogs.statuses.last(), "正在清洗...");

    connect(20);
    dialogs.statuses.clear();
    dialogs.cancelAt = "吸入清洗液";
    doc->OnCommand(ID_MAINTAIN_INTENSIVE);
    EXPECT_EQ(dialogs.statuses.last(), "吸入清洗液...");
    EXPECT_TRUE(pumpZ().isEmpty());
}

// A pump that never becomes idle ends at the limit; an unusable µL-per-step value stops
// before anything moves; no dialog, no start.
TEST_F(IntensiveMaintenance, LimitsAndRefusals)
{
    connect(0);
    sim.setPumpBusyPolls(INT_MAX);
    doc->OnCommand(ID_MAINTAIN_INTENSIVE);
    EXPECT_EQ(prompter().messages().last(), "注射泵长时间没有停止, 维护将终止!");
    EXPECT_EQ(dialogs.statuses.last(), "吸入清洗液...");
    sim.setPumpBusyPolls(0);

    CCmdPimbra &cmd = connect(0);
    prompter().clear();
    prompter().answer(IDOK);
    cmd.PumpUnit()->PumpParams().dispenseUlPerStep = 0.0f;
    doc->OnCommand(ID_MAINTAIN_INTENSIVE);
    EXPECT_EQ(prompter().messages().last(), "泵组件参数中的每步体积无效, 维护将终止!");
    EXPECT_TRUE(sim.requests('B', 'L').isEmpty());
    EXPECT_TRUE(sim.requests('C', 'L').isEmpty());

    connect(0);
    prompter().clear();
    prompter().answer(IDOK);
    dialogs.noWait = true;
    doc->OnCommand(ID_MAINTAIN_INTENSIVE);
    EXPECT_EQ(prompter().messages().last(), "由于系统资源出现问题, 维护将终止!");

    doc->pCmd.reset();
    prompter().clear();
    doc->OnCommand(ID_MAINTAIN_INTENSIVE);
    EXPECT_EQ(prompter().messages(), QStringList{"请先联机!"});
}

// The export writes the unit parameter file where the operator chose; a place that cannot
// be written is reported. The import of that file then offers to write it into the units.
TEST_F(DocCommands, ExportAndImportTheParameterFile)
{
    TestDoc &d = ready("Bexan");
    CCmdPimbra &cmd = attach<CCmdPimbra>(d, options, factory());
    cmd.Connect();
    cmd.PumpUnit()->PumpParams().mixVolume = 2222;
    const QString path = TestEnv::programFolder() + "export.setting";
    prompter().answerFile(path);
    d.OnCommand(ID_EXPORT_OPTIONS);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(prompter().messages().isEmpty());

    prompter().answerFile("/nonexistent/folder/export.setting");
    d.OnCommand(ID_EXPORT_OPTIONS);
    EXPECT_EQ(prompter().messages(), QStringList{"导出参数失败"});

    prompter().clear();
    cmd.PumpUnit()->PumpParams().mixVolume = 1000;
    prompter().answerFile(path);
    prompter().answer(IDNO);   // not into the analyser
    d.OnCommand(ID_IMPORT_OPTIONS);
    EXPECT_EQ(prompter().messages(), QStringList{"导入成功, 是否保存到仪器?"});
    EXPECT_EQ(cmd.PumpUnit()->PumpParams().mixVolume, 2222);
}
