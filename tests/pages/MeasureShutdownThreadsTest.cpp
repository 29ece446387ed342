// Closing the workstation while a measuring dialog measures: SIGTERM, Ctrl-C or a logout
// close the main window from inside the dialog's own event processing. The shut-down
// closes the line under the run, which ends as a stopped run; the command object goes
// only after the worker was joined, and the dialog does not use it afterwards.
#include "MeasureFixture.h"

#include "calibration/CCaliTesmar.h"
#include "pages/CCaliPage.h"
#include "pages/CManuTestDlg.h"
#include "pages/CRepeatPage.h"
#include "pages/CStableTestDlg.h"
#include "widgets/CInputDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <thread>

class MeasureShutdown : public MeasureFixture
{
protected:
    // The unit holds the measurement; once the dialog measures, the main window closes.
    void SetUp() override
    {
        MeasureFixture::SetUp();
        sim.holdTest(true);
        ostrel->beforeRun = [this](int) { measuring = true; };
        QObject::connect(&closer, &QTimer::timeout, [this] {
            if (measuring && !closed)
                closed = doc->CanCloseFrame();
        });
        closer.start(10);
    }
    void TearDown() override
    {
        closer.stop();
        sim.holdTest(false);
        MeasureFixture::TearDown();
    }
    void ExpectShutDown()
    {
        EXPECT_TRUE(closed);
        EXPECT_EQ(doc->pCmd, nullptr);
    }

    QTimer closer;
    std::atomic<bool> measuring{false};
    bool closed = false;
};

TEST_F(MeasureShutdown, AddingAStandard)
{
    const int curves = doc->pCalibration->GetCurveCount();
    pageHost.answer = [](QDialog &d) {
        static_cast<CInputDlg &>(d).valueEdit()->setText("20");
        d.accept();
        return d.result();
    };
    CCaliPage page(doc.get(), doc->pCmd.get(), doc->pCalibration.get(), 0);
    page.show();
    page.OnAdd();
    ExpectShutDown();
    EXPECT_EQ(doc->pCalibration->GetCurveCount(), curves);
    EXPECT_FALSE(doc->pCalibration->IsModified());
}

TEST_F(MeasureShutdown, ManualTest)
{
    CManuTestDlg dlg(doc.get(), doc->pCmd.get(), doc->pCalibration.get(),
                     [this](int serial) { return host.GetTestRecord(serial, QDate::currentDate(), true); });
    dlg.show();
    dlg.OnStart();
    ExpectShutDown();
    EXPECT_FALSE(dlg.Button(CManuTestDlg::IDC_SAVE)->isEnabled());
}

TEST_F(MeasureShutdown, SystemCheck)
{
    CRepeatPage page(doc->pCmd.get(), doc->pCalibration.get());
    page.show();
    EXPECT_FALSE(page.OnStart());
    ExpectShutDown();
    EXPECT_EQ(page.List()->topLevelItemCount(), 0);
}

TEST_F(MeasureShutdown, SteadyState)
{
    CStableTestDlg dlg(doc.get(), doc->pCmd.get(), doc->pCalibration.get());
    dlg.m_shiftHeld = [] { return false; };
    dlg.show();
    dlg.OnStart();
    ExpectShutDown();
    EXPECT_EQ(dlg.Status()->text(), "测量取消");
    EXPECT_FALSE(dlg.Running());
}

// The main window closes in the pre-run's last events, after its measurement succeeded: the
// dialog holds the shear rate on nothing, and the command object stays until the dialog
// is gone.
TEST_F(MeasureShutdown, SteadyStateAfterThePreRunSucceeded)
{
    using namespace std::chrono_literals;
    ostrel->beforeRun = nullptr;
    sim.holdTest(false);
    const std::shared_ptr<std::atomic<bool>> alive = ostrel->alive;
    std::atomic<bool> closing{false};
    bool aliveAfterClosing = false;
    ostrel->afterSuccess = [&] {
        QMetaObject::invokeMethod(qApp, [&] {
            closing = true;
            std::this_thread::sleep_for(200ms);   // the measurement has ended by now
            closed = doc->CanCloseFrame();
            aliveAfterClosing = *alive;
        }, Qt::QueuedConnection);
        while (!closing)
            std::this_thread::sleep_for(1ms);
    };
    {
        CStableTestDlg dlg(doc.get(), doc->pCmd.get(), doc->pCalibration.get());
        dlg.m_shiftHeld = [] { return false; };
        dlg.show();
        dlg.OnStart();
        ExpectShutDown();
        EXPECT_TRUE(aliveAfterClosing);
        EXPECT_TRUE(dlg.m_pPreRun);
        EXPECT_EQ(dlg.Status()->text(), "测量取消");
        EXPECT_FALSE(dlg.Running());
        EXPECT_TRUE(sim.requests('A', 'S').isEmpty());
    }
    EXPECT_TRUE(*alive);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(*alive);
}
