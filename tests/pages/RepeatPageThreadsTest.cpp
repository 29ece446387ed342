// "系统检测": the crossing times, the coefficient of variation and five repetitions on the
// simulated analyser.
#include "MeasureFixture.h"

#include "pages/CPageDialogs.h"
#include "pages/CRepeatPage.h"
#include "platform/CSettingsStore.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/ProgramFolder.h"
#include "support/RenderingPath.h"
#include "support/ScreenSize.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

namespace {

// Counts the events of one type that reach an object while it lives.
class EventCounter : public QObject
{
public:
    EventCounter(QObject &target, QEvent::Type type, int &count) : m_type(type), m_count(count)
    {
        target.installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++m_count;
        return false;
    }

private:
    QEvent::Type m_type;
    int &m_count;
};

} // namespace

// A falling curve crosses 240 on the line through its straddling points; one that never
// falls through a level gives -1000; with several crossings the last counts.
TEST(RepeatTimes, Crossings)
{
    CPointArray raw;
    raw.Add(0, 300);
    raw.Add(1, 200);
    EXPECT_FLOAT_EQ(CRepeatPage::CrossingTime(raw, 240), 0.6f);
    EXPECT_EQ(CRepeatPage::CrossingTime(raw, 3), CRepeatPage::kNotFound);
    raw.Add(2, 250);
    raw.Add(3, 230);
    EXPECT_FLOAT_EQ(CRepeatPage::CrossingTime(raw, 240), 2.5f);
    EXPECT_FALSE(CRepeatPage::TimeSpread({1.5f}));
    EXPECT_FLOAT_EQ(*CRepeatPage::TimeSpread({1, 2, 3}), 1.0f);
}

// GetCV: 0 for one pair and for identical pairs; a worked example for two.
TEST(RepeatCV, Cases)
{
    CRepeatPage page(nullptr, nullptr);
    page.m_fits.Add(2, 1);
    EXPECT_EQ(page.GetCV(3), 0.0f);
    page.m_fits.Add(2, 1);
    EXPECT_EQ(page.GetCV(3), 0.0f);
    // At x = 1: values 9 and 16, mean 12.5, s = sqrt(24.5) = 4.9497.
    page.m_fits[1] = CPointF{3, 1};
    EXPECT_NEAR(page.GetCV(1), 4.9497f / 12.5f, 1e-5);
    EXPECT_FALSE(page.StartButton()->isEnabled());
}

class RepeatRun : public MeasureFixture
{
};

// Five repetitions of the same sample: five rows, the result text with the measured CVs;
// "Cheat" set to 1 changes nothing.
TEST_F(RepeatRun, FiveRepetitions)
{
    CSettingsStore(CSettingsStore::kWorkstation).WriteProfileInt("Settings", "Cheat", 1);
    int run = 0;
    ostrel->beforeRun = [&](int n) {
        run = n;
        const double c0 = n == 3 ? 2.2 : 2.0;
        sim.setTestScript(SimUnits::TestScript::cassonSample(c0, 1.0, {200, 150, 120, 100, 80, 60, 45, 30, 20, 10, 2}));
    };
    CRepeatPage page(doc->pCmd.get(), doc->pCalibration.get());
    page.resize(800, 450);
    page.show();
    ASSERT_TRUE(page.StartButton()->isEnabled());
    ASSERT_TRUE(page.OnStart());
    EXPECT_EQ(run, 5);
    ASSERT_EQ(page.List()->topLevelItemCount(), 5);
    ASSERT_EQ(page.m_fits.GetSize(), 5);
    // The third repetition keeps its own coefficients.
    EXPECT_GT(std::abs(page.m_fits[2].x - page.m_fits[0].x), 0.05f);
    const QString text = page.ResultLabel()->text();
    EXPECT_TRUE(text.startsWith("重复性: \n  3: " + QString::asprintf("%.2f%%", 100.0 * page.GetCV(3)))) << text.toStdString();
    EXPECT_TRUE(text.contains("时间标准偏差:")) << text.toStdString();
    EXPECT_GT(page.GetCV(3), 0.0f);
    Render(page, "calibration-repeatability");
}

// Repetitions that never fall through 3 1/s list -1000 for t3 and stay out of the time
// spread; with one usable Δt left it shows "-".
TEST_F(RepeatRun, MissingCrossing)
{
    ostrel->beforeRun = [&](int n) {
        const QList<double> rates = n == 5 ? QList<double>{200, 100, 30, 10, 2} : QList<double>{200, 100, 30, 10};
        sim.setTestScript(SimUnits::TestScript::cassonSample(2.0, 1.0, rates));
    };
    CRepeatPage page(doc->pCmd.get(), doc->pCalibration.get());
    page.show();
    ASSERT_TRUE(page.OnStart());
    ASSERT_EQ(page.List()->topLevelItemCount(), 5);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(page.List()->topLevelItem(row)->text(4), "-1000.000") << row;
    EXPECT_NE(page.List()->topLevelItem(4)->text(4), "-1000.000");
    EXPECT_EQ(page.m_deltas.size(), 1u);
    EXPECT_TRUE(page.ResultLabel()->text().endsWith("\n时间标准偏差:-")) << page.ResultLabel()->text().toStdString();
}

// The automatic test: a number that is no file name is refused; one pass stopped during its
// countdown leaves the GBK log with CRLF line ends, rewritten from the start at the next
// start.
TEST_F(RepeatRun, AutomaticTestLog)
{
    CRepeatPage page(doc->pCmd.get(), doc->pCalibration.get(), nullptr, 1000);
    page.show();
    ASSERT_FALSE(page.AutoButton()->isHidden());
    for (const char *bad : {"../x", "a/b", "a\\b", ".x"}) {
        prompter().clear();
        page.NumberEdit()->setText(bad);
        page.OnAutoTest();
        EXPECT_EQ(prompter().messages().size(), 1) << bad;
    }
    EXPECT_FALSE(QFile::exists(QDir(ProgramFolder()).filePath("x.txt")));
    EXPECT_EQ(ostrel->runs.load(), 0);

    page.NumberEdit()->setText(" M-7 ");
    ostrel->beforeRun = [&](int n) {
        if (n % 5 == 0)
            page.m_stop = true;   // pressed again while the pass runs
    };
    for (int start = 0; start < 2; ++start) {
        page.OnAutoTest();
        EXPECT_EQ(page.AutoButton()->text(), "自动测试(&A)");
    }
    EXPECT_EQ(ostrel->runs.load(), 10);
    QFile log(CRepeatPage::LogPath("M-7"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = Gbk::decode(log.readAll());
    const QString rule(70, u'-');
    EXPECT_TRUE(text.startsWith("机芯编号: M-7\r\n测试日期: " + QDate::currentDate().toString("yyyy-MM-dd") + "\r\n" + rule
                                + "\r\n\r\n第   1 遍\r\n时  间: "));
    EXPECT_EQ(text.count("第   1 遍"), 1);   // rewritten, not appended
    EXPECT_FALSE(text.contains("第   2 遍"));
    EXPECT_EQ(text.count("\r\n时间,0"), 5);
    EXPECT_TRUE(text.contains("序  号              1              3             10            200\r\n"));
    EXPECT_TRUE(text.contains(QString::asprintf("\r\n     5%15.3f", double(CRepeatPage::Evaluate(page.m_fits[4], 1)))));
    EXPECT_TRUE(text.endsWith(QString::asprintf("%14.2f%%\r\n\r\n\r\n", 100.0 * page.GetCV(200))));
    EXPECT_FALSE(text.contains(QRegularExpression("[^\r]\n")));
}

// One pass of the automatic test, byte for byte against the checked-in log (GBK, CRLF),
// with the date and the time of day set apart; a log that differs is written beside the
// renderings.
TEST_F(RepeatRun, AutomaticTestLogBytes)
{
    CRepeatPage page(doc->pCmd.get(), doc->pCalibration.get(), nullptr, 1000);
    page.show();
    ostrel->beforeRun = [&](int n) {
        sim.setTestScript(SimUnits::TestScript::cassonSample(n == 3 ? 2.2 : 2.0, 1.0, {200, 100, 30, 10, 2}));
        if (n == 5)
            page.m_stop = true;
    };
    page.NumberEdit()->setText("M-9");
    page.OnAutoTest();
    QFile log(CRepeatPage::LogPath("M-9"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QString bytes = QString::fromLatin1(log.readAll());
    bytes.replace(QRegularExpression("\\d{4}-\\d{2}-\\d{2}"), "2000-01-01");
    bytes.replace(QRegularExpression("\\d{2}:\\d{2}:\\d{2}"), "00:00:00");
    const QByteArray actual = bytes.toLatin1();
    QFile golden(HEMRA_SOURCE_DIR "/tests/pages/golden/repeat-log.txt");
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QByteArray expected = golden.readAll();
    EXPECT_EQ(actual, expected);
    if (actual != expected) {
        QFile beside(RenderingPath("repeat-log.txt"));
        if (beside.open(QIODevice::WriteOnly))
            beside.write(actual);
    }
}

// In the "系统检测" sheet, Escape and the close box do nothing while the automatic test
// counts down to its next pass; afterwards Escape closes the sheet again.
TEST_F(RepeatRun, CountdownIgnoresClosingTheSheet)
{
    pageHost.level = 1000;
    bool openDuringCountdown = false;
    bool closedAfterwards = false;
    pageHost.answer = [&](QDialog &sheet) {
        sheet.show();
        auto *page = sheet.findChild<CRepeatPage *>();
        page->NumberEdit()->setText("M-8");
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!page->AutoButton()->text().startsWith("结束..."))
                return;
            QTest::keyClick(&sheet, Qt::Key_Escape);
            QTest::keyClick(page->NumberEdit(), Qt::Key_Escape);
            sheet.close();
            openDuringCountdown = sheet.isVisible();
            page->m_stop = true;
        });
        poll.start(0);
        page->OnAutoTest();
        poll.stop();
        QTest::keyClick(&sheet, Qt::Key_Escape);
        closedAfterwards = !sheet.isVisible();
        return sheet.result();
    };
    CPageDialogs().RunSystemCheck();
    EXPECT_EQ(ostrel->runs.load(), 5);
    EXPECT_TRUE(openDuringCountdown);
    EXPECT_TRUE(closedAfterwards);
}

// After Cancel the window goes on handling events while the run in progress ends.
TEST_F(RepeatRun, CancelKeepsTheWindowAlive)
{
    cancelThenPost();
    CRepeatPage page(doc->pCmd.get(), doc->pCalibration.get());
    page.show();
    EXPECT_FALSE(page.OnStart());
    EXPECT_TRUE(handledWhileRunning);
    EXPECT_EQ(ostrel->runs.load(), 1);
    EXPECT_EQ(page.List()->topLevelItemCount(), 0);
}

// Cancel during the pause between two repetitions ends the check: the repetition done
// stays listed, no result text.
TEST_F(RepeatRun, CancelDuringThePauseStopsTheCheck)
{
    CRepeatPage page(doc->pCmd.get(), doc->pCalibration.get());
    page.show();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (CWaitDlg *wait = shownWait(); wait && wait->StatusShown() == "等待5秒钟...") {
            watch.stop();
            clickCancel();
        }
    });
    watch.start(0);   // at every pass of the pause's event processing
    const quint64 start = tickMs();
    EXPECT_FALSE(page.OnStart());
    EXPECT_LT(tickMs() - start, 4000u);
    EXPECT_EQ(ostrel->runs.load(), 1);
    EXPECT_EQ(page.List()->topLevelItemCount(), 1);
    EXPECT_FALSE(page.ResultLabel()->text().startsWith("重复性"));
}

// On a 1400x900 screen the system check's progress window is the transient of the sheet
// it disables and the window modal to the sheet and the main window behind it, so that a
// click on either brings it forward, not the sheet; it stands centred on the sheet, clear
// of its title bar, and its Cancel takes a real click.
TEST_F(RepeatRun, WaitDialogStandsAboveTheSheet)
{
    if (!RunOnScreen(QSize(1400, 900)))
        return;
    QWidget main;
    main.setWindowTitle(QStringLiteral("Varnel"));
    main.setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(0, 30, 0, 0));
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QDialog *sheet = nullptr;
    bool seen = false;
    int sheetBlocked = 0;
    // The first run lasts until Cancel is clicked, as a measurement does on a busy machine
    // too; otherwise it could end, and the next begin, before the watch sees the window.
    std::atomic<bool> clicked{false};
    ostrel->beforeRun = [&](int n) {
        for (int i = 0; i < 500 && n == 1 && !clicked; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        CWaitDlg *wait = shownWait();
        if (!wait || seen)
            return;
        seen = true;
        EXPECT_FALSE(sheet->isEnabled());
        EXPECT_TRUE(wait->isEnabled());
        ASSERT_NE(wait->windowHandle(), nullptr);
        EXPECT_EQ(wait->windowHandle()->transientParent(), sheet->windowHandle());
        EXPECT_TRUE(QRect(QPoint(0, 0), QSize(1400, 900)).contains(wait->frameGeometry()));
        EXPECT_TRUE(QTest::qWaitForWindowActive(wait, 2000));
        // A click on the main window or the sheet goes to the top modal window.
        QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {}, QPoint(40, 40));
        EXPECT_EQ(QGuiApplication::modalWindow(), wait->windowHandle());
        EXPECT_EQ(QApplication::activeModalWidget(), wait);
        EXPECT_EQ(sheetBlocked, 1);
        const QPoint offset = wait->frameGeometry().center() - sheet->frameGeometry().center();
        EXPECT_LE(std::abs(offset.x()), 1) << offset.x();
        EXPECT_LE(std::abs(offset.y()), 1) << offset.y();
        EXPECT_GT(wait->frameGeometry().top(), sheet->geometry().top());
        EXPECT_TRUE(SaveScreenRendering({&main, sheet, wait}, QStringLiteral("wait-over-sheet")));
        QPushButton *cancel = wait->findChild<QPushButton *>(QStringLiteral("IDCANCEL"));
        ASSERT_TRUE(cancel->isEnabled());
        QTest::mouseClick(cancel, Qt::LeftButton);
        clicked = true;
    });
    pageHost.answer = [&](QDialog &d) {
        sheet = &d;
        d.setWindowModality(Qt::ApplicationModal);   // as the host runs it
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        EventCounter blocked(d, QEvent::WindowBlocked, sheetBlocked);
        watch.start(10);
        EXPECT_FALSE(d.findChild<CRepeatPage *>()->OnStart());
        watch.stop();
        EXPECT_TRUE(d.isEnabled());
        return int(QDialog::Rejected);
    };
    CRepeatPage::RunSheet(new CRepeatPage(doc->pCmd.get(), doc->pCalibration.get()), &main);
    EXPECT_TRUE(seen);
    EXPECT_EQ(ostrel->runs.load(), 1);
}
