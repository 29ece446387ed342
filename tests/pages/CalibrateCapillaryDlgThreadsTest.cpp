// "毛细管标定" on the simulated capillary autosampler over a pseudo-terminal: the dialog
// samples each standard, measures it in the capillary, cleans, and fits the map.
#include "LineFixture.h"

#include "analyser/CCmdQuenvaPlus.h"
#include "analyser/CDeviceMotor.h"
#include "analyser/CDevicePump.h"
#include "analyser/CMotorParams.h"
#include "analyser/CPumpParams.h"
#include "calibration/CCaliTesmar.h"
#include "pages/CCalibrateCapillaryDlg.h"
#include "platform/CSettingsStore.h"
#include "widgets/DialogButtons.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <cmath>

namespace {

// The capillary command set on the line, with the sampling and cleaning calls it gets; a
// hook runs before each.
struct RecordingQuenva : CCmdQuenvaPlus
{
    QStringList &calls;
    std::function<void(const QString &)> onCall;
    RecordingQuenva(const BusOptions &options, QStringList &log) : CCmdQuenvaPlus(options), calls(log) {}
    void record(const QString &call)
    {
        calls << call;
        if (onCall)
            onCall(call);
    }
    void AddSample(int p) override
    {
        record(QString("AddSample %1").arg(p));
        CCmdQuenvaPlus::AddSample(p);
    }
    void Clean(int p, bool capillary, bool async) override
    {
        record(QString("Clean %1 %2 %3").arg(p).arg(int(capillary)).arg(int(async)));
        CCmdQuenvaPlus::Clean(p, capillary, async);
    }
};

using Dlg = CCalibrateCapillaryDlg;

QWidget *findWidget(const Dlg &dlg, int id)
{
    return dlg.findChild<QWidget *>(ControlName(id));
}

} // namespace

class CapillaryCali : public LineFixture
{
protected:
    CapillaryCali() : LineFixture("ABCD") {}
    void SetUp() override
    {
        LineFixture::SetUp();
        makeDoc("BexanPlus", false);
        auto owned = std::make_unique<RecordingQuenva>(options, calls);
        owned->Connect();
        quenva = owned.get();
        doc->SetCommand(std::move(owned));
        quenva->bNeedleRinseDue = false;
        quenva->MotorUnit()->MotorParams().plasmaUseSensor = 0;
        CPumpParams &p = quenva->PumpUnit()->PumpParams();
        p.aspirateUlPerStep = p.dispenseUlPerStep = p.samplingUlPerStep = 0.5f;
        p.capillarySampleVolume = 100;
        p.capillaryRinseSteps = 1000;
        cali().SetModified(false);
        units.clearJournal();
    }
    CCaliBox &cali() { return *doc->pCalibration; }
    std::unique_ptr<Dlg> open(int level = 1000)
    {
        auto dlg = std::make_unique<Dlg>(doc.get(), doc->pCmd.get(), doc->pCalibration.get(), level);
        dlg->show();
        return dlg;
    }
    // Holes 1 and 2, the given nominals and repetitions.
    static void fill(Dlg &dlg, const QString &v1, const QString &v2, const QString &times)
    {
        dlg.Edit(Dlg::IDC_HOLE1)->setText("1");
        dlg.Edit(Dlg::IDC_HOLE2)->setText("2");
        dlg.Edit(Dlg::IDC_VALUE1)->setText(v1);
        dlg.Edit(Dlg::IDC_VALUE2)->setText(v2);
        dlg.Edit(Dlg::IDC_TIMES)->setText(times);
    }
    static QStringList listed(const Dlg &dlg)
    {
        QStringList rows;
        for (int i = 0; i < dlg.List()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = dlg.List()->topLevelItem(i);
            rows << item->text(0) + " " + item->text(1) + " " + item->text(2);
        }
        return rows;
    }
    void expectMapUntouched()
    {
        EXPECT_FALSE(cali().IsModified());
        EXPECT_EQ(cali().GetMapNominal(0), before[0]);
        EXPECT_EQ(cali().GetMapNominal(1), before[1]);
        EXPECT_EQ(cali().GetMapMeasured(0), before[2]);
        EXPECT_EQ(cali().GetMapMeasured(1), before[3]);
    }
    void keepMap()
    {
        for (int i = 0; i < 2; ++i) {
            before[i] = cali().GetMapNominal(i);
            before[2 + i] = cali().GetMapMeasured(i);
        }
    }

    QStringList calls;
    RecordingQuenva *quenva = nullptr;
    float before[4] = {};
};

// Three repetitions of each standard, every run followed by its cleaning; the progress
// ends at 6, the positions are idle again and saving writes the fitted map. Dialog 111
// is rendered after the runs.
TEST_F(CapillaryCali, ThreeRepetitionsWithCleaning)
{
    units.setCapillaryReadings({990, 1000, 1010, 1990, 2000, 2010});
    auto dlg = open();
    fill(*dlg, "0.5", "1.5", "3");
    dlg->OnStart();
    ASSERT_TRUE(watchdog.isActive());
    EXPECT_EQ(calls, (QStringList{"Clean -1 1 0", "AddSample 0", "Clean 0 1 1", "AddSample 0", "Clean 0 1 1",
                                  "AddSample 0", "Clean 0 1 1", "AddSample 1", "Clean 1 1 1", "AddSample 1",
                                  "Clean 1 1 1", "AddSample 1", "Clean 1 1 1"}));
    EXPECT_EQ(units.requests('D', 'I').size(), 6);
    EXPECT_EQ(dlg->Progress()->maximum(), 6);
    EXPECT_EQ(dlg->Progress()->value(), 6);
    EXPECT_EQ(listed(*dlg), (QStringList{"1 0.5 990", "2 0.5 1000", "3 0.5 1010", "4 1.5 1990", "5 1.5 2000",
                                         "6 1.5 2010", "结果1 0.5 1000", "结果2 1.5 2000"}));
    for (int p : {0, 1}) {
        EXPECT_EQ(doc->holes[size_t(p)].nState, 0) << p;
        EXPECT_TRUE(doc->holes[size_t(p)].raw.IsEmpty()) << p;
    }
    EXPECT_EQ(dlg->Button(Dlg::IDC_START)->text(), "开始");
    for (int id : {Dlg::IDC_HOLE1, Dlg::IDC_TIMES, Dlg::IDC_SAVE, Dlg::IDC_CLOSE})
        EXPECT_TRUE(findWidget(*dlg, id)->isEnabled()) << id;
    EXPECT_TRUE(prompter().messages().isEmpty());
    Render(*dlg, "dialog111");

    dlg->OnSave();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_TRUE(cali().IsModified());
    EXPECT_FLOAT_EQ(cali().GetMapNominal(0), 0.5f);
    EXPECT_FLOAT_EQ(cali().GetMapNominal(1), 1.5f);
    EXPECT_NEAR(cali().GetMapMeasured(0), 1000.0f, 0.01f);
    EXPECT_NEAR(cali().GetMapMeasured(1), 2000.0f, 0.01f);

    // The settings go back with their types when the dialog goes.
    dlg.reset();
    const CSettingsStore store(CSettingsStore::kWorkstation);
    EXPECT_EQ(store.GetProfileInt("CaliCapillary", "Hole2", 0), 2);
    EXPECT_EQ(store.GetProfileInt("CaliCapillary", "Times", 0), 3);
    EXPECT_EQ(store.GetProfileString("CaliCapillary", "Value1", ""), "0.5");
    EXPECT_EQ(store.GetProfileInt("CaliCapillary", "CleanEachTime", 0), 1);
}

// Stopping during standard 1 (the start button, Escape or the close box) lets the current
// run finish and clean, measures nothing of standard 2 and keeps save disabled.
TEST_F(CapillaryCali, StopDuringStandardOne)
{
    const struct
    {
        const char *how;
        std::function<void(Dlg &)> stop;
    } cases[] = {
        {"停止", [](Dlg &d) { d.Button(Dlg::IDC_START)->click(); }},
        {"Escape", [](Dlg &d) { d.reject(); }},
        {"close box", [](Dlg &d) { EXPECT_FALSE(d.close()); }},
    };
    keepMap();
    for (const auto &c : cases) {
        calls.clear();
        auto dlg = open();
        fill(*dlg, "0.5", "1.5", "3");
        Dlg *shown = dlg.get();
        quenva->onCall = [&](const QString &call) {
            if (!call.startsWith("AddSample"))
                return;
            EXPECT_EQ(shown->Button(Dlg::IDC_START)->text(), "停止");
            EXPECT_FALSE(shown->Button(Dlg::IDC_CLOSE)->isEnabled());
            EXPECT_TRUE(shown->Button(Dlg::IDC_START)->isEnabled());
            QTimer::singleShot(0, shown, [&] { c.stop(*shown); });
        };
        dlg->OnStart();
        quenva->onCall = nullptr;
        EXPECT_EQ(calls, (QStringList{"Clean -1 1 0", "AddSample 0", "Clean 0 1 1"})) << c.how;
        EXPECT_EQ(listed(*dlg), QStringList{"1 0.5 1234"}) << c.how;
        EXPECT_EQ(dlg->Progress()->value(), 6) << c.how;
        EXPECT_FALSE(dlg->Button(Dlg::IDC_SAVE)->isEnabled()) << c.how;
        EXPECT_TRUE(dlg->isVisible()) << c.how;
        EXPECT_EQ(doc->holes[0].nState, 0) << c.how;
        expectMapUntouched();
    }
}

// A failed run is listed with "-" and left out of the fit: the map inverts the line
// through the others.
TEST_F(CapillaryCali, FailedRunLeftOut)
{
    units.setCapillaryReadings({1000, -1, 1000, 3000, 3000, 3000});
    auto dlg = open();
    fill(*dlg, "0.69", "1.4", "3");
    dlg->OnStart();
    EXPECT_EQ(listed(*dlg).mid(0, 3), (QStringList{"1 0.69 1000", "2 - -", "3 0.69 1000"}));
    EXPECT_EQ(dlg->m_points[1], (CPointF{-1, -1}));
    ASSERT_TRUE(dlg->Button(Dlg::IDC_SAVE)->isEnabled());
    dlg->OnSave();
    EXPECT_NEAR(cali().MapCapillary(1000), 0.69f, 1e-4);
    EXPECT_NEAR(cali().MapCapillary(3000), 1.4f, 1e-4);
    EXPECT_NEAR(cali().MapCapillary(2000), (0.69f + 1.4f) / 2, 1e-4);
}

// Runs that give no invertible map keep save disabled and the map as it was.
TEST_F(CapillaryCali, DegenerateRunsKeepSaveDisabled)
{
    const struct
    {
        const char *what;
        const char *v1, *v2;
        QList<int> readings;
        int resultRows;
    } cases[] = {
        {"identical nominals", "1", "1", {1000, 2000}, 0},
        {"one reading for both", "0.5", "1.5", {1500, 1500}, 2},
        {"standard 2 failed", "0.5", "1.5", {1000, -1}, 0},
    };
    keepMap();
    for (const auto &c : cases) {
        units.setCapillaryReadings(c.readings);
        auto dlg = open();
        fill(*dlg, c.v1, c.v2, "1");
        dlg->OnStart();
        EXPECT_EQ(dlg->List()->topLevelItemCount(), 2 + c.resultRows) << c.what;
        EXPECT_FALSE(dlg->Button(Dlg::IDC_SAVE)->isEnabled()) << c.what;
        dlg->OnSave();
        EXPECT_NE(dlg->result(), QDialog::Accepted) << c.what;
        expectMapUntouched();
    }
}

// Values outside 0.2 to 5, holes outside the tray and repetitions outside 1 to 10 are
// refused with a message and nothing starts; the stored settings and the defaults fill
// the edits, and below level 1000 the nominals cannot be typed.
TEST_F(CapillaryCali, RefusedValuesAndHoles)
{
    {
        auto dlg = open();
        EXPECT_EQ(dlg->Edit(Dlg::IDC_HOLE1)->text(), "44");
        EXPECT_EQ(dlg->Edit(Dlg::IDC_HOLE2)->text(), "45");
        EXPECT_EQ(dlg->Edit(Dlg::IDC_VALUE1)->text(), "0.69");
        EXPECT_EQ(dlg->Edit(Dlg::IDC_VALUE2)->text(), "1.4");
        EXPECT_EQ(dlg->Edit(Dlg::IDC_TIMES)->text(), "3");
        EXPECT_FALSE(dlg->Edit(Dlg::IDC_VALUE1)->isReadOnly());
        EXPECT_FALSE(dlg->Button(Dlg::IDC_SAVE)->isEnabled());
        EXPECT_TRUE(findWidget(*dlg, Dlg::IDC_CLEAN_EACH)->isHidden());

        const struct
        {
            int id;
            const char *text;
        } refused[] = {{Dlg::IDC_VALUE1, "0.1"}, {Dlg::IDC_VALUE2, "6"},  {Dlg::IDC_VALUE1, "abc"},
                       {Dlg::IDC_HOLE1, "0"},    {Dlg::IDC_HOLE2, "46"},  {Dlg::IDC_TIMES, "0"},
                       {Dlg::IDC_TIMES, "11"}};
        for (const auto &r : refused) {
            fill(*dlg, "0.5", "1.5", "1");
            dlg->Edit(r.id)->setText(r.text);
            prompter().clear();
            dlg->OnStart();
            EXPECT_EQ(prompter().messages().size(), 1) << r.id << r.text;
            EXPECT_TRUE(calls.isEmpty()) << r.id << r.text;
            EXPECT_FALSE(dlg->m_running);
        }
        // The edges are accepted.
        fill(*dlg, "0.2", "5", "1");
        dlg->Edit(Dlg::IDC_HOLE2)->setText("45");
        dlg->OnStart();
        EXPECT_EQ(calls.size(), 5);
    }
    CSettingsStore store(CSettingsStore::kWorkstation);
    store.WriteProfileString("CaliCapillary", "Value1", "0.8");
    auto low = open(999);
    EXPECT_EQ(low->Edit(Dlg::IDC_VALUE1)->text(), "0.8");
    EXPECT_EQ(low->Edit(Dlg::IDC_HOLE1)->text(), "1");   // written back by the first dialog
    EXPECT_TRUE(low->Edit(Dlg::IDC_VALUE1)->isReadOnly());
    EXPECT_TRUE(low->Edit(Dlg::IDC_VALUE2)->isReadOnly());
    EXPECT_FALSE(low->Edit(Dlg::IDC_HOLE1)->isReadOnly());
}

// A failed rinse ends the measuring: its report is shown, save stays disabled and the
// position is idle.
TEST_F(CapillaryCali, FailedCleaningEndsTheMeasuring)
{
    keepMap();
    auto dlg = open();
    fill(*dlg, "0.5", "1.5", "3");
    // The first run's rinse finds the pump's position unreadable (bad frames only).
    quenva->onCall = [this](const QString &call) {
        if (call == "Clean 0 1 1")
            units.queueReplies('C', 'M', QList<QByteArray>(10, "4"));
    };
    dlg->OnStart();
    quenva->onCall = nullptr;
    ASSERT_TRUE(watchdog.isActive());
    EXPECT_EQ(calls, (QStringList{"Clean -1 1 0", "AddSample 0", "Clean 0 1 1"}));
    EXPECT_EQ(listed(*dlg), QStringList{"1 0.5 1234"});
    EXPECT_FALSE(dlg->Button(Dlg::IDC_SAVE)->isEnabled());
    EXPECT_TRUE(dlg->Button(Dlg::IDC_CLOSE)->isEnabled());
    EXPECT_EQ(doc->holes[0].nState, 0);
    settle();
    EXPECT_EQ(prompter().messages().size(), 1);
    expectMapUntouched();
}

// When the application closes during a measuring, the loop ends, the position is reset
// and nothing is stored.
TEST_F(CapillaryCali, ClosingTheApplicationEndsTheMeasuring)
{
    keepMap();
    auto dlg = open();
    fill(*dlg, "0.5", "1.5", "3");
    quenva->onCall = [](const QString &call) {
        if (call.startsWith("AddSample"))
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    };
    dlg->OnStart();
    quenva->onCall = nullptr;
    EXPECT_EQ(calls, (QStringList{"Clean -1 1 0", "AddSample 0"}));
    EXPECT_EQ(dlg->List()->topLevelItemCount(), 0);
    EXPECT_EQ(doc->holes[0].nState, 0);
    EXPECT_FALSE(dlg->m_running);
    EXPECT_FALSE(dlg->Button(Dlg::IDC_SAVE)->isEnabled());
    expectMapUntouched();
    // The application goes on closing: the dialog, then the command object.
    dlg.reset();
    doc->SetCommand(nullptr);
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}
