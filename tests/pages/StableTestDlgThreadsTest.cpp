// "稳态测量" on the simulated analyser: when the held shear rate counts as stable, what is
// shown then, and that every way out releases the rotor.
#include "MeasureFixture.h"

#include "pages/CStableTestDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <thread>

namespace {

QByteArray RateReply(double rate)
{
    return QByteArray::number(int(qRound(rate * 100.0)), 16).toUpper().rightJustified(4, '0');
}

} // namespace

class StableTest : public MeasureFixture
{
protected:
    void SetUp() override
    {
        MeasureFixture::SetUp();
        dlg = std::make_unique<CStableTestDlg>(doc.get(), doc->pCmd.get(), doc->pCalibration.get());
        dlg->m_pollMs = 5;
        dlg->m_shiftHeld = [this] { return shift; };
        dlg->show();
    }
    void TearDown() override
    {
        dlg.reset();
        MeasureFixture::TearDown();
    }

    // Starts with the given shear-rate readings queued and presses stop once `reads`
    // readings were taken; every viscosity shown on the way is collected.
    void RunWith(const QList<double> &rates, int reads)
    {
        QList<QByteArray> replies;
        for (double r : rates)
            replies << RateReply(r);
        sim.queueReplies('A', 'R', replies);
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const QString v = dlg->ViscEdit()->text();
            if (!v.isEmpty())
                shown << v;
            if (sim.requestCount('A', 'R') >= reads)
                dlg->OnStop();
        });
        watch.start(0);
        dlg->OnStart();
    }

    void ExpectRotorReleased()
    {
        const QList<SimRequest> g = sim.requests('A', 'G');
        ASSERT_FALSE(g.isEmpty());
        EXPECT_FALSE(sim.cuttingDiscRunning());
        EXPECT_FALSE(dlg->Running());
        EXPECT_TRUE(dlg->Button(CStableTestDlg::IDC_START)->isEnabled());
        EXPECT_TRUE(dlg->Button(CStableTestDlg::IDC_CLOSE)->isEnabled());
        EXPECT_FALSE(dlg->Button(CStableTestDlg::IDC_STOP)->isEnabled());
    }

    std::unique_ptr<CStableTestDlg> dlg;
    bool shift = false;
    QStringList shown;
};

TEST(StableTestRule, TenReadings)
{
    const struct
    {
        const char *name;
        float ring[CStableTestDlg::kReadings];
        bool stable;
    } cases[] = {
        {"close to 100", {99.5f, 100.5f, 99.6f, 100.4f, 99.7f, 100.3f, 99.8f, 100.2f, 99.9f, 100.1f}, true},
        {"alternating 80 and 120", {80, 120, 80, 120, 80, 120, 80, 120, 80, 120}, false},
        {"sd just below a tenth", {91, 109, 91, 109, 91, 109, 91, 109, 91, 109}, true},
        {"sd just above a tenth", {90, 110, 90, 110, 90, 110, 90, 110, 90, 110}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CStableTestDlg::IsStable(c.ring), c.stable) << c.name;
}

// Ten distinct readings near 100 become stable; the viscosity then shown is the pre-run's
// at 100 1/s, the same at every reading, and stop releases the rotor.
TEST_F(StableTest, StableShowsThePreRunViscosity)
{
    dlg->TargetEdit()->setText("100");
    RunWith({99.5, 100.5, 99.6, 100.4, 99.7, 100.3, 99.8, 100.2, 99.9, 100.1, 100.0, 99.95}, 14);
    EXPECT_EQ(ostrel->runs.load(), 1);
    ASSERT_TRUE(dlg->m_pPreRun);
    EXPECT_TRUE(dlg->m_bStable);
    EXPECT_EQ(dlg->Status()->text(), "切变率已稳定");
    EXPECT_EQ(sim.lastData('A', 'S'), "2710");
    const QString expected = QString::asprintf("%.2f", double(dlg->m_pPreRun->Evaluate(100.0f)));
    EXPECT_GT(dlg->m_fPreVisc, 0.0f);
    EXPECT_EQ(dlg->ViscEdit()->text(), expected);
    ASSERT_FALSE(shown.isEmpty());
    for (const QString &v : shown)
        EXPECT_EQ(v, expected);
    EXPECT_EQ(dlg->RateEdit()->text(), "100.00");   // the last reading stays
    ExpectRotorReleased();
    Render(*dlg, "steady-state");
}

// Readings alternating 80 and 120, or one value repeated, never become stable.
TEST_F(StableTest, UnstableOrRepeatedReadings)
{
    const struct
    {
        const char *name;
        QList<double> rates;
    } cases[] = {
        {"alternating", {80, 120, 80, 120, 80, 120, 80, 120, 80, 120, 80, 120, 80, 120}},
        {"repeated", {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100}},
    };
    for (const auto &c : cases) {
        dlg->TargetEdit()->setText("100");
        RunWith(c.rates, 15);
        EXPECT_FALSE(dlg->m_bStable) << c.name;
        EXPECT_EQ(dlg->ViscEdit()->text(), "") << c.name;
        EXPECT_EQ(dlg->Status()->text(), "正在稳定切变率...") << c.name;
        ExpectRotorReleased();
    }
}

// Stop during the pre-run tells the unit to stop, awaits the run and releases the rotor;
// Escape and the close box do nothing meanwhile.
TEST_F(StableTest, StopDuringThePreRun)
{
    sim.holdTest(true);
    // The held unit goes on once it was told to stop.
    std::thread release([this] {
        while (sim.requests('A', 'F').isEmpty())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sim.holdTest(false);
    });
    QTimer::singleShot(50, dlg.get(), [this] {
        EXPECT_TRUE(dlg->Running());
        dlg->reject();
        dlg->close();
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_FALSE(dlg->Button(CStableTestDlg::IDC_CLOSE)->isEnabled());
        dlg->Button(CStableTestDlg::IDC_STOP)->click();
    });
    dlg->OnStart();
    release.join();
    EXPECT_EQ(dlg->Status()->text(), "测量取消");
    EXPECT_FALSE(sim.requests('A', 'F').isEmpty());
    EXPECT_TRUE(sim.requests('A', 'S').isEmpty());
    EXPECT_EQ(dlg->m_raw.GetSize(), 0);
    ExpectRotorReleased();
}

// Shift skips the pre-run: the value shown is an earlier start's, or nothing.
TEST_F(StableTest, ShiftSkipsThePreRun)
{
    const QList<double> near100{99.5, 100.5, 99.6, 100.4, 99.7, 100.3, 99.8, 100.2, 99.9, 100.1, 100.0};
    shift = true;
    RunWith(near100, 12);
    EXPECT_EQ(ostrel->runs.load(), 0);
    EXPECT_TRUE(dlg->m_bStable);
    EXPECT_EQ(dlg->ViscEdit()->text(), "");

    shift = false;
    RunWith(near100, 24);
    EXPECT_EQ(ostrel->runs.load(), 1);
    const float earlier = dlg->m_fPreVisc;
    ASSERT_GT(earlier, 0.0f);

    shift = true;
    shown.clear();
    RunWith(near100, 36);
    EXPECT_EQ(ostrel->runs.load(), 1);
    EXPECT_EQ(dlg->ViscEdit()->text(), QString::asprintf("%.2f", double(earlier)));
    ExpectRotorReleased();
}

// Setting the shear rate is tried ten times: a unit that answers the tenth goes on to the
// readings; one that never answers fails the start with a message, and the rotor is
// released either way.
TEST_F(StableTest, SettingTheShearRateIsTriedTenTimes)
{
    shift = true;
    dlg->TargetEdit()->setText("100");
    sim.silence('A', 'S', 9);
    RunWith({99.0, 101.0}, 2);
    EXPECT_EQ(sim.requests('A', 'S').size(), 10);
    EXPECT_EQ(dlg->Status()->text(), "正在稳定切变率...");
    EXPECT_TRUE(prompter().messages().isEmpty());
    ExpectRotorReleased();

    sim.clearJournal();
    sim.silence('A', 'S', 10);
    dlg->OnStart();
    EXPECT_EQ(sim.requests('A', 'S').size(), 10);
    EXPECT_TRUE(sim.requests('A', 'R').isEmpty());
    EXPECT_EQ(dlg->Status()->text(), "测量失败");
    ASSERT_EQ(prompter().messages().size(), 1);
    EXPECT_TRUE(prompter().messages()[0].contains("通讯超时")) << prompter().messages()[0].toStdString();
    ExpectRotorReleased();
}

// A target that is not a number starts nothing; without a connection nothing runs.
TEST_F(StableTest, RefusedStarts)
{
    dlg->TargetEdit()->setText("abc");
    dlg->OnStart();
    EXPECT_EQ(ostrel->runs.load(), 0);
    EXPECT_EQ(prompter().messages().size(), 1);
    EXPECT_TRUE(sim.requests('A', 'S').isEmpty());

    prompter().clear();
    CStableTestDlg offline(doc.get(), nullptr, doc->pCalibration.get());
    offline.OnStart();
    EXPECT_EQ(prompter().messages(), QStringList{"未联机!"});
}

// The target is a real number the unit's 16-bit frame of hundredths carries: 0 to 655.35
// 1/s; anything beyond is refused with the range, never sent wrapped into another rate.
TEST_F(StableTest, TargetOutsideTheFrameIsRefused)
{
    const QString range = "请输入一个介于 0 和 655.35 之间的数。";
    for (const char *text : {"700", "655.36", "-1"}) {
        prompter().clear();
        dlg->TargetEdit()->setText(text);
        dlg->OnStart();
        EXPECT_EQ(prompter().messages(), QStringList{range}) << text;
        EXPECT_TRUE(sim.requests('A', 'S').isEmpty()) << text;
        EXPECT_FALSE(dlg->Running());
    }
    EXPECT_EQ(ostrel->runs.load(), 0);

    prompter().clear();
    shift = true;
    dlg->TargetEdit()->setText("655.35");
    RunWith({99.0, 101.0}, 2);
    EXPECT_TRUE(prompter().messages().isEmpty());
    ASSERT_FALSE(sim.requests('A', 'S').isEmpty());
    EXPECT_GE(sim.requests('A', 'S').first().data.toInt(nullptr, 16), 65534);
    ExpectRotorReleased();
}
