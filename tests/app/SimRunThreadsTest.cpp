// "/Sim" runs whole tests: the workstation starts in process on a fresh program folder
// and the virtual clock, connects its simulated analyser, and a batch (autosampler) or a
// single test (single position) runs through initialisation, mixing, sampling, test and
// cleaning until Data.mdb holds every record with its Visc rows and indices.
#include "AppFixture.h"

#include "app/FrameCommands.h"
#include "document/CHemraDoc.h"
#include "model/AppSettings.h"
#include "model/CUser.h"
#include "pages/CPlasmVerifyDlg.h"
#include "platform/Clock.h"
#include "screens/CGroupInputDlg.h"
#include "support/RenderingPath.h"
#include "widgets/CWaitDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <chrono>
#include <thread>

namespace {

class SimRun : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, 0);
    }
    void TearDown() override
    {
        app.ExitInstance();
        AppFixture::TearDown();
    }
    CMainFrame &start(const char *model)
    {
        // The document's own new-document step: it connects.
        app.onNewDocument = [this] { return app.BaseNewDocument(); };
        [&] { ASSERT_TRUE(app.InitInstance({"/Sim", "/Type", model})); }();
        return *app.MainFrame();
    }
    // Runs the UI thread's events until the condition holds; false after 60 s.
    static bool runUntil(const std::function<bool()> &condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            QApplication::sendPostedEvents();
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    int count(const QString &sql, const QList<DaoValue> &params = {})
    {
        CHemraRecordset rs(app.pDataDb.get());
        rs.Open(Recordset::dbOpenSnapshot, sql, params);
        return rs.GetFieldInt("n");
    }
    // Every stored record of the serials has its curve, its Visc rows and an index.
    void expectStored(const QList<int> &serials)
    {
        const int rates = count("SELECT COUNT(*) AS n FROM ShearRate");
        for (int serial : serials) {
            std::unique_ptr<CHemraRecordset> rs = app.GetTestRecord(serial, QDate::currentDate(), false);
            ASSERT_TRUE(rs) << serial;
            const int id = rs->GetFieldInt("TestDataID");
            EXPECT_FALSE(rs->GetFieldValue("ViscRaw").isNull()) << serial;
            EXPECT_FALSE(rs->GetFieldValue("全血粘度数据").isNull()) << serial;
            EXPECT_EQ(count("SELECT COUNT(*) AS n FROM Visc WHERE TestDataID = ? AND Visc IS NOT NULL", {DaoValue(id)}),
                      rates)
                << serial;
        }
    }

    void runBatch(const char *model);

    VirtualClock clock{0};
    ClockOverride useClock{clock};
    TestApp app;
};

} // namespace

// A whole-blood batch of positions 1 to 3 on the autosampler model runs to stored records.
void SimRun::runBatch(const char *model)
{
    CMainFrame &frame = start(model);
    CHemraDoc &doc = *app.Document();
    ASSERT_NE(doc.pCmd, nullptr);
    EXPECT_TRUE(doc.bInitialised);
    app.onDialog = [&](QDialog &dialog) {
        return acceptAs<CGroupInputDlg>(dialog, [&](CGroupInputDlg &entry) {
            entry.Edit(CGroupInputDlg::IDC_FIRST_HOLE)->setText("1");
            entry.Edit(CGroupInputDlg::IDC_LAST_HOLE)->setText("3");
            entry.grab().save(RenderingPath("batch-entry-sim.png"));
        });
    };
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.Action(ID_WHOLE_BLOOD_TEST)->isEnabled());
    frame.Action(ID_WHOLE_BLOOD_TEST)->trigger();
    ASSERT_EQ(doc.queue.GetSize(), 3);
    const int first = doc.holes[0].nSerial;
    ASSERT_TRUE(runUntil([&] {
        return doc.holes[0].nState == 6 && doc.holes[1].nState == 6 && doc.holes[2].nState == 6
               && doc.pCmd->GetRunCount() == 0;
    })) << doc.holes[0].nState << doc.holes[1].nState << doc.holes[2].nState;
    EXPECT_TRUE(doc.bInitDone);
    expectStored({first, first + 1, first + 2});
}

TEST_F(SimRun, BatchOnAnAutosamplerRunsToStoredRecords)
{
    runBatch("Bexani");
}

// The autosampler with a capillary unit runs its whole-blood batch through its own command set.
TEST_F(SimRun, BatchOnACapillaryAutosamplerRunsToStoredRecords)
{
    runBatch("BexanPlus");
}

TEST_F(SimRun, SingleTestOnASinglePositionModelRunsToAStoredRecord)
{
    start("Avrel");
    CHemraDoc &doc = *app.Document();
    ASSERT_NE(doc.pCmd, nullptr);
    const int serial = doc.holes[0].nSerial;
    ASSERT_TRUE(doc.StartSingleTest(0));
    ASSERT_TRUE(runUntil([&] { return doc.holes[0].nState == 6 && doc.pCmd->GetRunCount() == 0; }))
        << doc.holes[0].nState;
    expectStored({serial});
}

// The intensive maintenance's wait dialog and the automatic cleaning policy are reachable
// from the menus of "/Sim"; renderings of both.
TEST_F(SimRun, MaintenanceDialogsAreReachable)
{
    CMainFrame &frame = start("Bexani");
    CHemraDoc &doc = *app.Document();
    app.onDialog = [&](QDialog &dialog) {
        dialog.grab().save(RenderingPath("auto-clean.png"));
        dialog.accept();
        return dialog.result();
    };
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.Action(ID_AUTO_CLEAN)->isEnabled());
    EXPECT_FALSE(frame.Action(ID_STEADY_STATE)->isVisible());   // the guest's level is below 2000
    frame.Action(ID_AUTO_CLEAN)->trigger();
    EXPECT_EQ(app.dialogs.size(), 1);

    settings.WriteProfileInt(AppSettings::kSettings, QStringLiteral("浸泡时间"), 1);
    QString shown;
    clock.setSleepHook([&](quint32) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *wait = qobject_cast<CWaitDlg *>(w);
            if (wait && wait->isVisible() && shown.isEmpty() && wait->StatusShown().startsWith("浸泡中")) {
                shown = wait->StatusShown();
                wait->grab().save(RenderingPath("intensive-maintenance.png"));
            }
        }
    });
    prompter().answer(IDOK);
    ASSERT_TRUE(frame.Action(ID_MAINTAIN_INTENSIVE)->isEnabled());
    frame.Action(ID_MAINTAIN_INTENSIVE)->trigger();
    clock.setSleepHook(nullptr);
    EXPECT_EQ(shown, "浸泡中(剩余1分)...");
    EXPECT_NE(doc.pCmd, nullptr);
}

// On a model with every calibration and check, "/Sim" opens the calibration sheet, the
// manual test, the system check and (from level 2000) the steady-state measurement from
// the menus, each shown and closed again.
TEST_F(SimRun, CalibrationAndSystemChecksAreReachable)
{
    CMainFrame &frame = start("BexanPlus");
    CHemraDoc &doc = *app.Document();
    ASSERT_NE(doc.pCmd, nullptr);
    static CUser debugger(QStringLiteral("debugger"), QString(), 2000);
    app.SetCurrentUser(&debugger);
    prompter().clear();   // the fresh folder's uncalibrated instrument, said at start
    struct Shown
    {
        bool visible = false;
        bool closed = false;
        int pages = 0;
    };
    QMap<QString, Shown> shown;
    app.onDialog = [&](QDialog &dialog) {
        Shown &s = shown[dialog.windowTitle()];
        dialog.show();
        QApplication::processEvents();
        s.visible = dialog.isVisible();
        if (auto *tabs = dialog.findChild<QTabWidget *>())
            s.pages = tabs->count();
        dialog.reject();
        s.closed = !dialog.isVisible();
        return dialog.result();
    };
    const struct
    {
        int id;
        const char *title;
        int pages;
    } commands[] = {
        {ID_CALIBRATE, "标定", 3},
        {ID_MANUAL_TEST, "手动测试", 0},
        {ID_SYSTEM_CHECK, "系统检测", 1},
        {ID_STEADY_STATE, "稳态测量", 0},
    };
    frame.UpdateCommandUI();
    for (const auto &c : commands) {
        QAction *action = frame.Action(c.id);
        ASSERT_NE(action, nullptr) << c.id;
        EXPECT_TRUE(action->isVisible()) << c.id;
        ASSERT_TRUE(action->isEnabled()) << c.id;
        action->trigger();
        ASSERT_TRUE(shown.contains(c.title)) << c.id;
        EXPECT_TRUE(shown[c.title].visible) << c.id;
        EXPECT_TRUE(shown[c.title].closed) << c.id;
        EXPECT_EQ(shown[c.title].pages, c.pages) << c.id;
    }
    EXPECT_EQ(app.dialogs, (QStringList{"标定", "手动测试", "系统检测", "稳态测量"}));
    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join('|').toStdString();
    EXPECT_NE(doc.pCmd, nullptr);
    app.SetCurrentUser(nullptr);
}

// The plasma control run (32923) opens on the model with both measuring places and runs
// a position in the cone-plate cell inside the dialog.
TEST_F(SimRun, PlasmaControlRunsAPosition)
{
    CMainFrame &frame = start("BexanPlus");
    CHemraDoc &doc = *app.Document();
    ASSERT_NE(doc.pCmd, nullptr);
    int listed = -1;
    bool plateShown = false;
    app.onDialog = [&](QDialog &dialog) {
        auto *plasma = dynamic_cast<CPlasmVerifyDlg *>(&dialog);
        if (!plasma)
            return int(QDialog::Rejected);
        plasma->show();
        plateShown = plasma->UsePlateBox()->isVisible();
        plasma->UsePlateBox()->setChecked(true);
        plasma->Edit(CPlasmVerifyDlg::IDC_FIRST)->setText("2");
        plasma->Edit(CPlasmVerifyDlg::IDC_LAST)->setText("2");
        plasma->OnRun();
        listed = plasma->List()->topLevelItemCount();
        plasma->grab().save(RenderingPath("plasma-control-sim.png"));
        plasma->reject();
        return plasma->result();
    };
    prompter().clear();   // the start's notice of a fresh folder without calibration
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.Action(ID_PLASMA_VERIFY)->isEnabled());
    frame.Action(ID_PLASMA_VERIFY)->trigger();
    EXPECT_EQ(app.dialogs, QStringList{"牛顿质控"});
    EXPECT_TRUE(plateShown);
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(doc.holes[1].nState, 0);
    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join(",").toStdString();
}
