// "手动测试" on the simulated analyser: the runs a measurement makes, what it stores and
// what ends it early.
#include "MeasureFixture.h"

#include "analyser/CDevicePump.h"
#include "analyser/CPumpParams.h"
#include "pages/CManuTestDlg.h"
#include "widgets/CWaitDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <future>

namespace {

using Script = SimUnits::TestScript;

// Flattens the points in index order, x before y, through the record class's own AppendFloat, so a
// stored raw-curve field can be compared byte for byte. Three points give six appended floats; an
// empty array gives an empty result.
QByteArray PointBytes(const CPointArray &points)
{
    QByteArray bytes;
    for (int i = 0; i < points.GetSize(); ++i) {
        CHemraRecordset::AppendFloat(bytes, points[i].x);
        CHemraRecordset::AppendFloat(bytes, points[i].y);
    }
    return bytes;
}

} // namespace

// Puts the dialog on top of the measuring fixture, so each test starts with a shown dialog, a
// connected command set and the ten-rate Casson script.
class ManuTest : public MeasureFixture
{
protected:
    void SetUp() override
    {
        MeasureFixture::SetUp();
        // The base SetUp must come first: the dialog takes raw pointers to the document, its
        // command set and its calibration. The callback resolves a serial to today's record
        // through the host.
        dlg = std::make_unique<CManuTestDlg>(
            doc.get(), doc->pCmd.get(), doc->pCalibration.get(),
            [this](int serial) { return host.GetTestRecord(serial, QDate::currentDate(), true); });
        dlg->show();
    }
    void TearDown() override
    {
        // The dialog goes first because it was given the raw command pointer, and the base
        // TearDown takes that command set away from the document.
        dlg.reset();
        MeasureFixture::TearDown();
    }

    std::unique_ptr<CManuTestDlg> dlg;
};

// Whole blood makes two runs; the stored coefficients and raw curve are the first run's,
// and the second run's points are shown through its model.
TEST_F(ManuTest, WholeBloodStoresTheFirstRun)
{
    // The hook fires before the simulated run begins, so run 1 is measured with the fixture's
    // script and run 2 with this one. The differing coefficients, 2.0 against 4.0, keep the two
    // runs distinguishable.
    ostrel->beforeRun = [this](int n) {
        if (n == 2)
            sim.setTestScript(Script::cassonSample(4.0, 1.0, {200, 150, 100, 60, 30, 10}));
    };
    dlg->OnStart();
    EXPECT_EQ(ostrel->runs.load(), 2);
    EXPECT_EQ(dlg->m_runCodes, (std::vector<quint32>{0, 0}));
    ASSERT_TRUE(dlg->m_pResult);
    EXPECT_EQ(dlg->m_nResult, 0);
    EXPECT_EQ(dlg->m_rawStored.GetSize(), 11);
    EXPECT_TRUE(dlg->Button(CManuTestDlg::IDC_SAVE)->isEnabled());
    EXPECT_EQ(dlg->List()->topLevelItemCount(), int(dlg->m_shearRates.size()));
    ASSERT_GT(dlg->List()->topLevelItemCount(), 0);
    const float first = dlg->m_shearRates.front();
    EXPECT_EQ(dlg->List()->topLevelItem(0)->text(0), QString::asprintf("%g", double(first)));
    // The expected text is computed from the kept model at the listed rate, so the row has to show
    // a fitted value.
    EXPECT_EQ(dlg->List()->topLevelItem(0)->text(1),
              QString::asprintf("%.2f", double(dlg->m_pResult->Evaluate(first))));
    EXPECT_FALSE(dlg->LivePoints().empty());
    EXPECT_TRUE(dlg->Readout()->text().startsWith("切变率:   10.00     定标值:"));
    Render(*dlg, "manual-test-result");

    dlg->SerialEdit()->setText("7");
    dlg->OnSave();
    auto rec = record(7);
    ASSERT_TRUE(rec);
    // The field is compared as raw bytes, so the order matters: c[0], then c[1].
    const std::vector<float> c = dlg->m_pResult->GetCoefficients();
    QByteArray expected;
    CHemraRecordset::AppendFloat(expected, c[0]);
    CHemraRecordset::AppendFloat(expected, c[1]);
    EXPECT_EQ(rec->GetFieldBytes("全血粘度数据"), expected);
    EXPECT_EQ(rec->GetFieldBytes("ViscRaw"), PointBytes(dlg->m_rawStored));
    EXPECT_TRUE(view.hints.contains(qMakePair(int(CHemraDoc::HINT_RESULT_STORED), 7)));
}

// Capillary plasma is one run with code 0x10001 whose value is the capillary map of the
// reading; sample number 0 stores nothing.
TEST_F(ManuTest, CapillaryPlasmaIsOneRun)
{
    sim.setCapillaryReading(1234);
    dlg->Radio(1)->setChecked(true);
    dlg->CapillaryCheck()->setChecked(true);
    dlg->OnStart();
    EXPECT_EQ(ostrel->runs.load(), 1);
    EXPECT_EQ(dlg->m_runCodes, (std::vector<quint32>{0x10001}));
    EXPECT_EQ(dlg->m_nResult, 0x10001);
    ASSERT_EQ(dlg->List()->topLevelItemCount(), 1);
    EXPECT_EQ(dlg->List()->topLevelItem(0)->text(0), "");
    // The reading 1234 is shown as 1.23, rounded to two decimals, while the record saved below
    // keeps 1.234.
    EXPECT_EQ(dlg->List()->topLevelItem(0)->text(1), "1.23");

    // Clearing the messages on each pass makes the comparison prove exactly one refusal per entry.
    for (const char *serial : {"0", "", "-2"}) {
        prompter().clear();
        dlg->SerialEdit()->setText(serial);
        dlg->OnSave();
        EXPECT_EQ(prompter().messages(), QStringList{"请输入一个序号."}) << serial;
    }
    EXPECT_FALSE(record(0));
    dlg->SerialEdit()->setText("3");
    dlg->OnSave();
    auto rec = record(3);
    ASSERT_TRUE(rec);
    EXPECT_NEAR(rec->GetFieldFloat("血浆粘度"), 1.234f, 1e-4);
    EXPECT_EQ(rec->GetFieldBytes("PlasmRaw"), PointBytes(dlg->m_rawStored));
}

// Cancelling the second run discards the result although the first run succeeded.
TEST_F(ManuTest, CancelOfTheSecondRunDiscardsTheResult)
{
    // Holds the worker inside the second run's hook until the UI thread has pressed the buttons;
    // otherwise the run could finish before the cancel arrives. get_future may be called only once
    // per promise, which the check on n ensures.
    std::promise<void> pressed;
    ostrel->beforeRun = [&](int n) {
        if (n != 2)
            return;
        // Queued to the dialog's thread, since widgets must not be touched from the worker. The
        // wait below ends only if OnStart keeps that thread handling events.
        QMetaObject::invokeMethod(dlg.get(), [&] {
            for (QPushButton *b : dlg->WaitDialog()->findChildren<QPushButton *>())
                b->click();
            pressed.set_value();
        }, Qt::QueuedConnection);
        pressed.get_future().wait();
    };
    dlg->OnStart();
    EXPECT_EQ(ostrel->runs.load(), 2);
    EXPECT_FALSE(dlg->m_pResult);
    // -1 marks no result, as 0 is already the whole-blood code.
    EXPECT_EQ(dlg->m_nResult, -1);
    EXPECT_EQ(dlg->m_raw.GetSize(), 0);
    EXPECT_EQ(dlg->List()->topLevelItemCount(), 0);
    EXPECT_FALSE(dlg->Button(CManuTestDlg::IDC_SAVE)->isEnabled());
}

// Without a connection nothing runs.
TEST_F(ManuTest, NotConnected)
{
    // The document still holds a connected command set, so a run count of 0 also shows that the
    // dialog goes by the null pointer it was given.
    CManuTestDlg offline(doc.get(), nullptr, doc->pCalibration.get(), {});
    offline.OnStart();
    EXPECT_EQ(prompter().messages(), QStringList{"未联机!"});
    EXPECT_EQ(ostrel->runs.load(), 0);
}
