// "牛顿质控" without a run on the analyser: what each model shows, the plasma batch's
// target, storing the rounded mean, the plasma offset and its guards, the "PlasmVerify"
// settings.
#include "PageFixture.h"
#include "QcHints.h"

#include "analyser/CSendTest.h"
#include "calibration/CCaliTesmar.h"
#include "pages/CPlasmVerifyDlg.h"
#include "pages/CReagentDialog.h"
#include "platform/CSettingsStore.h"
#include "widgets/DialogButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <cmath>

class PlasmVerifyDlg : public PageFixture
{
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        makeDoc("BexanPlus");
        doc->AddView(&hints);
    }
    std::unique_ptr<CPlasmVerifyDlg> open(int level = 1000, Database *db = nullptr)
    {
        auto dlg = std::make_unique<CPlasmVerifyDlg>(doc.get(), doc->pCmd.get(), doc->pCalibration.get(), level,
                                                     nullptr, db);
        dlg->m_today = QDate(2026, 3, 9);
        dlg->show();
        return dlg;
    }
    // A listed run whose viscosity at 100 1/s is the first float at or above v that a
    // square reaches; capillary: it holds a capillary reading as its point.
    static void addRun(CPlasmVerifyDlg &dlg, float v, bool capillary = false)
    {
        const auto at100 = [](float c0) { return CViscDataTesmar(c0, 0).Evaluate(100); };
        float c0 = std::sqrt(v);
        while (at100(c0) >= v)
            c0 = std::nextafter(c0, 0.0f);
        while (at100(c0) < v)
            c0 = std::nextafter(c0, 2 * c0);
        auto run = std::make_unique<CViscDataTesmar>(c0, 0.0f);
        if (capillary)
            run->Add(1500, CSendTest::kCapillaryMark);
        dlg.m_runs.push_back(std::move(run));
        new QTreeWidgetItem(dlg.List(), QStringList{"-"});
    }
    bool shown(const CPlasmVerifyDlg &dlg, int id) const { return !dlg.findChild<QWidget *>(ControlName(id))->isHidden(); }

    QcHintView hints;
};

// The positions only with a tray, the cone-plate check only with both measuring places,
// and a saved check cleared where there is no cone-plate cell. One column of results.
TEST_F(PlasmVerifyDlg, WhatEachModelShows)
{
    CSettingsStore(CSettingsStore::kWorkstation).WriteProfileInt("PlasmVerify", "UsePlate", 1);
    const struct
    {
        const char *model;
        bool positions, check, checked;
    } cases[] = {
        {"Bexan", true, false, true},
        {"BexanPlus", true, true, true},
        {"BexanM", true, false, false},
        {"Avrel", false, false, true},
        {"AvrelPlus", false, true, true},
    };
    for (const auto &c : cases) {
        makeDoc(c.model);
        auto dlg = open();
        for (int id : {CPlasmVerifyDlg::IDC_HOLE_LABEL, CPlasmVerifyDlg::IDC_FIRST, CPlasmVerifyDlg::IDC_DASH,
                       CPlasmVerifyDlg::IDC_LAST})
            EXPECT_EQ(shown(*dlg, id), c.positions) << c.model << " " << id;
        EXPECT_EQ(shown(*dlg, CPlasmVerifyDlg::IDC_USE_PLATE), c.check) << c.model;
        EXPECT_EQ(dlg->UsePlateBox()->isChecked(), c.checked) << c.model;
        EXPECT_EQ(dlg->List()->columnCount(), 1);
        EXPECT_EQ(dlg->List()->headerItem()->text(0), "测量值");
    }
}

// Only plasma batches are listed; choosing one shows its specified target and twice its
// SD, a computed statistic leaves the edits alone; without QC.mdb the list stays empty
// without a word.
TEST_F(PlasmVerifyDlg, PlasmaBatchesAndTheirTarget)
{
    const int specified = addBatch("P-2", 1);
    addStatistic(kPlasma, specified, 1.25f, 0.05f, true);
    const int computed = addBatch("P-1", 1);
    addStatistic(kPlasma, computed, 9, 1, false);
    addBatch("W-1", 0);
    auto dlg = open();
    ASSERT_EQ(dlg->BatchBox()->count(), 2);
    EXPECT_EQ(dlg->BatchBox()->itemText(0), "P-1");
    dlg->Edit(CPlasmVerifyDlg::IDC_TARGET)->setText("7");
    dlg->OnBatchSelected("P-1");
    EXPECT_EQ(dlg->Edit(CPlasmVerifyDlg::IDC_TARGET)->text(), "7");
    dlg->OnBatchSelected("P-2");
    EXPECT_EQ(dlg->Edit(CPlasmVerifyDlg::IDC_TARGET)->text(), "1.25");
    EXPECT_EQ(dlg->Edit(CPlasmVerifyDlg::IDC_RANGE)->text(), "0.1");

    Database closed;
    auto offline = open(1000, &closed);
    EXPECT_EQ(offline->BatchBox()->count(), 0);
    EXPECT_TRUE(prompter().messages().isEmpty());
}

// The mean is stored rounded half up to 0.01 as the "Plasma" item of the batch, on the
// day of the run, and the views are told; an empty, unknown or whole-blood batch number
// is refused, and a number made to look like SQL is only a number.
TEST_F(PlasmVerifyDlg, SaveStoresTheRoundedMean)
{
    const int batch = addBatch("P-9", 1);
    addBatch("W-9", 0);
    auto dlg = open();
    dlg->OnSave();   // nothing listed: nothing happens
    EXPECT_TRUE(prompter().messages().isEmpty());
    addRun(*dlg, 1.234f);
    for (const char *refused : {"", "W-9", "x' OR '1'='1"}) {
        dlg->BatchBox()->setEditText(refused);
        dlg->OnSave();
    }
    EXPECT_EQ(prompter().messages(), (QStringList{"请输入批号", "数据库中找不到该批号\"W-9\", 请先增加批号.",
                                                  "数据库中找不到该批号\"x' OR '1'='1\", 请先增加批号."}));
    EXPECT_TRUE(rows("SELECT * FROM Data").isEmpty());

    dlg->BatchBox()->setEditText("P-9");
    dlg->OnSave();
    dlg->m_runs.clear();
    dlg->List()->clear();
    addRun(*dlg, 1.235f);
    dlg->OnSave();
    // Two runs of 1.2 and 1.27: a mean of 1.235.
    dlg->m_runs.clear();
    dlg->List()->clear();
    addRun(*dlg, 1.2f);
    addRun(*dlg, 1.27f);
    dlg->OnSave();
    EXPECT_EQ(rows("SELECT ItemID, ReagentID, Date, Value FROM Data ORDER BY ID"),
              (QStringList{QString("4|%1|2026-03-09|1.23").arg(batch), QString("4|%1|2026-03-09|1.24").arg(batch),
                           QString("4|%1|2026-03-09|1.24").arg(batch)}));
    EXPECT_EQ(hints.hints, (QStringList{"17", "17", "17"}));
}

// p2 becomes target − mean and marks the calibration changed; a second press with the
// same runs gives the same p2; reset puts 0 back. The listed runs stay as measured.
TEST_F(PlasmVerifyDlg, CalibratingTwiceGivesTheSameOffset)
{
    CCaliTesmar &cali = *doc->pCalibration;
    cali.SetParam(2, 0.3f);
    cali.SetModified(false);
    auto dlg = open(1000);
    EXPECT_FALSE(dlg->Button(CPlasmVerifyDlg::IDC_CORRECT)->isHidden());
    EXPECT_FALSE(dlg->Button(CPlasmVerifyDlg::IDC_RESET)->isHidden());
    EXPECT_FALSE(dlg->Button(CPlasmVerifyDlg::IDC_CORRECT)->isEnabled());
    addRun(*dlg, 1.0f);
    addRun(*dlg, 1.5f);
    dlg->Edit(CPlasmVerifyDlg::IDC_TARGET)->setText("1.5");
    dlg->Edit(CPlasmVerifyDlg::IDC_RANGE)->setText("x");
    dlg->OnCorrect();   // a range that is no number: nothing changes
    EXPECT_EQ(cali.GetParam(2), 0.3f);
    EXPECT_EQ(prompter().messages().size(), 1);
    dlg->Edit(CPlasmVerifyDlg::IDC_RANGE)->setText("0.2");
    for (int press = 0; press < 2; ++press) {
        dlg->OnCorrect();
        EXPECT_FLOAT_EQ(cali.GetParam(2), 0.25f) << press;
    }
    EXPECT_TRUE(cali.IsModified());
    EXPECT_EQ(dlg->m_target, 1.5f);
    EXPECT_EQ(dlg->m_range, 0.2f);
    dlg->OnReset();
    EXPECT_EQ(cali.GetParam(2), 0.0f);
}

// Capillary results never set p2: with one listed, 校准 stays disabled and does nothing;
// deleting it makes the cone-plate results usable again. Below level 1000 nothing is
// shown and nothing changes.
TEST_F(PlasmVerifyDlg, OffsetOnlyFromConePlateRunsAndPrivilegedUsers)
{
    CCaliTesmar &cali = *doc->pCalibration;
    cali.SetParam(2, 0.0f);
    auto dlg = open(1000);
    dlg->Edit(CPlasmVerifyDlg::IDC_TARGET)->setText("2");
    dlg->Edit(CPlasmVerifyDlg::IDC_RANGE)->setText("0.2");
    addRun(*dlg, 1.0f);
    addRun(*dlg, 1.5f, true);
    dlg->OnDelete();   // nothing selected
    EXPECT_FALSE(dlg->Button(CPlasmVerifyDlg::IDC_CORRECT)->isEnabled());
    dlg->OnCorrect();
    EXPECT_EQ(cali.GetParam(2), 0.0f);
    dlg->List()->topLevelItem(1)->setSelected(true);
    dlg->OnDelete();
    EXPECT_EQ(dlg->m_runs.size(), 1u);
    EXPECT_TRUE(dlg->Button(CPlasmVerifyDlg::IDC_CORRECT)->isEnabled());
    dlg->OnCorrect();
    EXPECT_EQ(cali.GetParam(2), 1.0f);

    cali.SetParam(2, 0.5f);
    auto low = open(999);
    EXPECT_TRUE(low->Button(CPlasmVerifyDlg::IDC_CORRECT)->isHidden());
    EXPECT_TRUE(low->Button(CPlasmVerifyDlg::IDC_RESET)->isHidden());
    addRun(*low, 1.0f);
    low->Edit(CPlasmVerifyDlg::IDC_TARGET)->setText("2");
    low->Edit(CPlasmVerifyDlg::IDC_RANGE)->setText("0.2");
    low->OnCorrect();
    low->OnReset();
    EXPECT_EQ(cali.GetParam(2), 0.5f);
}

// A plasma batch added through 增加批号 is selected, with its target only when one was
// given; closing keeps the six "PlasmVerify" values (the check as a number) and the next
// dialog shows them again.
TEST_F(PlasmVerifyDlg, AddedBatchAndSettings)
{
    auto dlg = open();
    bool specify = false;
    pageHost.answer = [&](QDialog &d) {
        auto &batch = dynamic_cast<CReagentDialog &>(d);
        batch.show();
        EXPECT_EQ(batch.m_type, 1);
        EXPECT_EQ(batch.m_wholeBlood, 0);
        batch.Edit(CReagentDialog::IDC_BATCH)->setText(specify ? "N-2" : "N-1");
        batch.SpecifyBox()->setChecked(specify);
        batch.Edit(CReagentDialog::IDC_TARGET1)->setText("1.4");
        batch.Edit(CReagentDialog::IDC_TOL1)->setText("0.3");
        batch.accept();
        return batch.result();
    };
    dlg->OnAddBatch();
    EXPECT_EQ(dlg->BatchBox()->currentText(), "N-1");
    EXPECT_TRUE(dlg->Edit(CPlasmVerifyDlg::IDC_TARGET)->text().isEmpty());
    specify = true;
    dlg->OnAddBatch();
    EXPECT_EQ(dlg->BatchBox()->currentText(), "N-2");
    EXPECT_EQ(dlg->Edit(CPlasmVerifyDlg::IDC_TARGET)->text(), "1.4");
    EXPECT_EQ(dlg->Edit(CPlasmVerifyDlg::IDC_RANGE)->text(), "0.3");
    EXPECT_EQ(rows("SELECT BatchNo, Type FROM Reagent ORDER BY ID"), (QStringList{"N-1|1", "N-2|1"}));

    dlg->Edit(CPlasmVerifyDlg::IDC_FIRST)->setText("5");
    dlg->Edit(CPlasmVerifyDlg::IDC_LAST)->setText("3");
    dlg->UsePlateBox()->setChecked(true);
    dlg->reject();
    const CSettingsStore store(CSettingsStore::kWorkstation);
    EXPECT_EQ(store.GetProfileString("PlasmVerify", "Reagent"), "N-2");
    EXPECT_EQ(store.GetProfileString("PlasmVerify", "EDIT1"), "5");
    EXPECT_EQ(store.GetProfileString("PlasmVerify", "EDIT8"), "3");
    EXPECT_EQ(store.GetProfileString("PlasmVerify", "EDIT2"), "1.4");
    EXPECT_EQ(store.GetProfileString("PlasmVerify", "EDIT3"), "0.3");
    EXPECT_EQ(store.GetProfileInt("PlasmVerify", "UsePlate", 0), 1);

    auto again = open();
    EXPECT_EQ(again->BatchBox()->currentText(), "N-2");
    EXPECT_EQ(again->Edit(CPlasmVerifyDlg::IDC_LAST)->text(), "3");
    EXPECT_TRUE(again->UsePlateBox()->isChecked());
}
