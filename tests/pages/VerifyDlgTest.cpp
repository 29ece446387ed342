// "非牛顿质控" without a run on the analyser: the position check, the batch's targets,
// saving the means, the correction and its guard, the "Verify" settings.
#include "PageFixture.h"
#include "QcHints.h"

#include "pages/CReagentDialog.h"
#include "pages/CVerifyDlg.h"
#include "platform/CSettingsStore.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <cmath>

class VerifyDlg : public PageFixture
{
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        makeDoc("Bexan");
        doc->AddView(&hints);
    }
    std::unique_ptr<CVerifyDlg> open(int level = 1000)
    {
        auto dlg = std::make_unique<CVerifyDlg>(doc.get(), doc->pCmd.get(), doc->pCalibration.get(), level);
        dlg->m_today = QDate(2026, 3, 9);
        dlg->show();
        return dlg;
    }
    // A listed run whose viscosity is v at every shear rate (a Casson model with c1 0).
    static void addRun(CVerifyDlg &dlg, float v)
    {
        dlg.m_runs.push_back(std::make_unique<CViscDataTesmar>(std::sqrt(v), 0.0f));
        new QTreeWidgetItem(dlg.List(), QStringList{"-", "-", "-"});
    }
    QcHintView hints;
};

// Position 0, or one beyond the tray, is refused before anything moves.
TEST_F(VerifyDlg, WrongPositionsStartNothing)
{
    auto dlg = open();
    for (const char *first : {"0", "91", "x"}) {
        prompter().clear();
        dlg->Edit(CVerifyDlg::IDC_FIRST)->setText(first);
        dlg->Edit(CVerifyDlg::IDC_LAST)->setText("3");
        dlg->OnRun();
        EXPECT_EQ(prompter().messages(), QStringList{"请输入一个正确的孔位!"}) << first;
        EXPECT_TRUE(dlg->isEnabled());
    }
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(dlg->m_runs.empty());
}

// Choosing a batch shows only specified targets (SD × 2 as the tolerance); the batch box
// lists only whole-blood batches.
TEST_F(VerifyDlg, BatchShowsSpecifiedTargets)
{
    const int specified = addBatch("S-1", 0);
    addStatistic(kViscLow, specified, 22, 1.5f, true);
    addStatistic(kViscHigh, specified, 4, 0.25f, true);
    const int computed = addBatch("C-1", 0);
    addData(kViscLow, computed, QDate(2026, 3, 1), 30);
    addBatch("P-1", 1);
    auto dlg = open();
    EXPECT_EQ(dlg->BatchBox()->count(), 2);
    dlg->Edit(CVerifyDlg::IDC_TARGET1)->setText("7");
    dlg->OnBatchSelected("C-1");
    EXPECT_EQ(dlg->Edit(CVerifyDlg::IDC_TARGET1)->text(), "7");
    dlg->OnBatchSelected("S-1");
    EXPECT_EQ(dlg->Edit(CVerifyDlg::IDC_TARGET1)->text(), "22");
    EXPECT_EQ(dlg->Edit(CVerifyDlg::IDC_TOL1)->text(), "3");
    EXPECT_EQ(dlg->Edit(CVerifyDlg::IDC_TOL200)->text(), "0.5");
    EXPECT_TRUE(dlg->Edit(CVerifyDlg::IDC_TARGET50)->text().isEmpty());
}

// Saving three runs of 20.0, 21.0 and 22.5 stores 21.17 for every item of the batch on the
// day of the run and tells the views; a batch number known only as a plasma batch, or
// none at all, is refused.
TEST_F(VerifyDlg, SaveStoresTheRoundedMeans)
{
    const int batch = addBatch("W-9", 0);
    addBatch("P-9", 1);
    auto dlg = open();
    dlg->OnSave();   // nothing listed: nothing happens
    EXPECT_TRUE(prompter().messages().isEmpty());
    for (float v : {20.0f, 21.0f, 22.5f})
        addRun(*dlg, v);
    dlg->BatchBox()->setEditText("");
    dlg->OnSave();
    dlg->BatchBox()->setEditText("P-9");
    dlg->OnSave();
    EXPECT_EQ(prompter().messages(), (QStringList{"请输入批号", "数据库中找不到该批号\"P-9\", 请先增加批号."}));
    EXPECT_TRUE(rows("SELECT * FROM Data").isEmpty());
    EXPECT_TRUE(hints.hints.isEmpty());

    dlg->BatchBox()->setEditText("W-9");
    dlg->OnSave();
    EXPECT_EQ(rows("SELECT ItemID, ReagentID, Date, Value FROM Data ORDER BY ID"),
              (QStringList{QString("1|%1|2026-03-09|21.17").arg(batch), QString("3|%1|2026-03-09|21.17").arg(batch),
                           QString("2|%1|2026-03-09|21.17").arg(batch)}));
    EXPECT_EQ(hints.hints, QStringList{"17"});
}

// The correction scales p1 by target ÷ mean at 1 1/s and p0 at 200 1/s, and marks the
// calibration changed; a zero mean changes nothing; deleting the last run disables it;
// reset puts both back to 1.
TEST_F(VerifyDlg, Correction)
{
    auto dlg = open(1000);
    CCaliTesmar &cali = *doc->pCalibration;
    cali.SetParam(0, 1.0f);
    cali.SetParam(1, 1.0f);
    cali.SetModified(false);
    EXPECT_FALSE(dlg->Button(CVerifyDlg::IDC_CORRECT)->isHidden());
    EXPECT_FALSE(dlg->Button(CVerifyDlg::IDC_CORRECT)->isEnabled());
    const QList<QPair<int, QString>> targets = {{CVerifyDlg::IDC_TARGET1, "22"},   {CVerifyDlg::IDC_TOL1, "3"},
                                                {CVerifyDlg::IDC_TARGET50, "5"},   {CVerifyDlg::IDC_TOL50, "1"},
                                                {CVerifyDlg::IDC_TARGET200, "5"},  {CVerifyDlg::IDC_TOL200, "1"}};
    for (const auto &[id, text] : targets)
        dlg->Edit(id)->setText(text);

    addRun(*dlg, 0.0f);
    dlg->OnCorrect();
    EXPECT_EQ(prompter().messages(), QStringList{"质控测试结果为0, 不能用来校准参数."});
    EXPECT_EQ(cali.GetParam(1), 1.0f);
    EXPECT_FALSE(cali.IsModified());

    dlg->m_runs.clear();
    dlg->List()->clear();
    addRun(*dlg, 20.0f);
    dlg->OnCorrect();
    EXPECT_NEAR(cali.GetParam(1), 1.1, 1e-6);
    EXPECT_NEAR(cali.GetParam(0), 0.25, 1e-6);
    EXPECT_TRUE(cali.IsModified());

    dlg->OnReset();
    EXPECT_EQ(cali.GetParam(0), 1.0f);
    EXPECT_EQ(cali.GetParam(1), 1.0f);

    dlg->List()->topLevelItem(0)->setSelected(true);
    dlg->OnDelete();
    EXPECT_TRUE(dlg->m_runs.empty());
    EXPECT_FALSE(dlg->Button(CVerifyDlg::IDC_CORRECT)->isEnabled());
}

// Level 999 never sees 校准 or 复位参数, and cannot correct even when asked.
TEST_F(VerifyDlg, Level999CannotCorrect)
{
    auto dlg = open(999);
    EXPECT_TRUE(dlg->Button(CVerifyDlg::IDC_CORRECT)->isHidden());
    EXPECT_TRUE(dlg->Button(CVerifyDlg::IDC_RESET)->isHidden());
    addRun(*dlg, 20.0f);
    dlg->Edit(CVerifyDlg::IDC_TARGET1)->setText("22");
    doc->pCalibration->SetParam(1, 1.0f);
    dlg->OnCorrect();
    dlg->OnReset();
    EXPECT_EQ(doc->pCalibration->GetParam(1), 1.0f);
    EXPECT_TRUE(prompter().messages().isEmpty());
}

// Closing keeps the nine "Verify" values, and the next dialog shows them again; a batch
// added through 增加批号 is selected with its targets (the defaults when none were given).
TEST_F(VerifyDlg, SettingsAndAddedBatch)
{
    auto dlg = open();
    pageHost.answer = [](QDialog &d) {
        auto &batch = dynamic_cast<CReagentDialog &>(d);
        batch.show();
        batch.Edit(CReagentDialog::IDC_BATCH)->setText("N-1");
        batch.accept();
        return batch.result();
    };
    dlg->OnAddBatch();
    EXPECT_EQ(dlg->BatchBox()->currentText(), "N-1");
    EXPECT_EQ(dlg->Edit(CVerifyDlg::IDC_TARGET1)->text(), "22");
    EXPECT_EQ(dlg->Edit(CVerifyDlg::IDC_TOL1)->text(), "3");
    EXPECT_EQ(dlg->Edit(CVerifyDlg::IDC_TARGET50)->text(), "3");
    EXPECT_EQ(dlg->Edit(CVerifyDlg::IDC_TARGET200)->text(), "3.5");
    EXPECT_EQ(rows("SELECT BatchNo, Type FROM Reagent"), QStringList{"N-1|0"});
    dlg->Edit(CVerifyDlg::IDC_FIRST)->setText("4");
    dlg->Edit(CVerifyDlg::IDC_LAST)->setText("6");
    dlg->reject();
    const CSettingsStore store(CSettingsStore::kWorkstation);
    EXPECT_EQ(store.GetProfileString("Verify", "Reagent"), "N-1");
    EXPECT_EQ(store.GetProfileString("Verify", "EDIT8"), "6");
    EXPECT_EQ(store.GetProfileString("Verify", "EDIT5"), "1");

    auto again = open();
    EXPECT_EQ(again->BatchBox()->currentText(), "N-1");
    EXPECT_EQ(again->Edit(CVerifyDlg::IDC_FIRST)->text(), "4");
    EXPECT_EQ(again->Edit(CVerifyDlg::IDC_TOL200)->text(), "1");
}
