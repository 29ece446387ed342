/*
 * Supplies the plasma-specific parts of a control run: which cell a run uses, how its result is
 * listed and averaged, and how the mean becomes a new plasma offset. TestCode picks the sample
 * code from the analyser model and the plate box; ListRun, Mean and CanCorrect then read the runs
 * in m_runs. OnCorrect and OnReset write p2 into m_pCali and reanalyse. The edits and the plate
 * box are stored by SaveSettings and restored by OnInitDialog.
 */
#include "pages/CPlasmVerifyDlg.h"

#include "analyser/CSendTest.h"
#include "calibration/CCaliTesmar.h"
#include "model/CQCStatisticSet.h"
#include "model/ModelTable.h"
#include "model/QcDatabase.h"
#include "pages/CReagentDialog.h"
#include "pages/IPageHost.h"
#include "pages/QcControls.h"
#include "platform/CSettingsStore.h"
#include "platform/NumberText.h"
#include "widgets/DialogButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Section "PlasmVerify": the dialog's controls as the operator left them.
const QString kPlasmVerify = QStringLiteral("PlasmVerify");
const QString kUsePlateValue = QStringLiteral("UsePlate");
using EditSetting = ControlRunDialog::EditSetting;
// Settings key, control and default text. Loading and saving share this table, so a renamed key
// loses the value stored under the old one.
const EditSetting kPlasmValues[] = {
    {"EDIT1", CPlasmVerifyDlg::IDC_FIRST, "1"},
    {"EDIT8", CPlasmVerifyDlg::IDC_LAST, "1"},
    {"EDIT2", CPlasmVerifyDlg::IDC_TARGET, ""},
    {"EDIT3", CPlasmVerifyDlg::IDC_RANGE, ""},
};

const QString kPlasmaCode = QStringLiteral("Plasma");
constexpr float kShearRate = 100.0f;

} // namespace

CPlasmVerifyDlg::CPlasmVerifyDlg(CHemraDoc *doc, CCmd *cmd, CCaliTesmar *cali, int level, QWidget *parent,
                                 Database *db)
    : ControlRunDialog(doc, cmd, cali, level, parent, db)
{
    setWindowTitle(QStringLiteral("牛顿质控"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(MakePositionRow());
    layout->addLayout(MakeBatchRow());

    auto *targets = new QGroupBox(QStringLiteral("质控物粘度范围"), this);
    auto *row = new QHBoxLayout(targets);
    auto *target = new QLineEdit(targets);
    target->setObjectName(ControlName(IDC_TARGET));
    auto *range = new QLineEdit(targets);
    range->setObjectName(ControlName(IDC_RANGE));
    row->addWidget(target);
    row->addWidget(new QLabel(QStringLiteral("±"), targets));
    row->addWidget(range);
    row->addWidget(new QLabel(QStringLiteral("mPa.s"), targets));
    layout->addWidget(targets);

    m_usePlate = new QCheckBox(QStringLiteral("使用锥板测量(&P)"), this);
    m_usePlate->setObjectName(ControlName(IDC_USE_PLATE));
    layout->addWidget(m_usePlate);

    layout->addWidget(MakeList());
    layout->addLayout(MakeButtonRow());
}

void CPlasmVerifyDlg::OnInitDialog()
{
    // Without QC.mdb the combo stays empty: the batch can still be typed.
    LoadBatches(false);
    HidePositionsWithoutTray();
    const CModelInfo *model = GetCurrentModel();
    // The operator has a choice only when the analyser has both cells; otherwise the box is hidden
    // and the model decides in TestCode.
    m_usePlate->setVisible(model->bCapillary && model->bConePlate);
    LoadEditSettings(kPlasmVerify, kPlasmValues);
    const CSettingsStore store(CSettingsStore::kWorkstation);
    m_usePlate->setChecked(store.GetProfileInt(kPlasmVerify, kUsePlateValue, 0) != 0);
    // A stored tick must not count here: TestCode would pass over the capillary on an analyser
    // that has no cone-plate cell.
    if (!model->bConePlate)
        m_usePlate->setChecked(false);
    List()->setHeaderLabels({QStringLiteral("测量值")});
    List()->header()->setStretchLastSection(true);
    ShowCorrectionForLevel();
}

SampleCode CPlasmVerifyDlg::TestCode(bool tray) const
{
    // Only a tray run can use the capillary, and then only while the box is clear. A run without
    // the tray gets the plate code whatever the box says.
    if (tray && GetCurrentModel()->bCapillary && !m_usePlate->isChecked())
        return kCapillaryCode;
    return kPlateCode;
}

bool CPlasmVerifyDlg::IsCapillaryRun(const CViscDataTesmar &run)
{
    return run.GetSize() > 0 && run.GetData()[0].y == CSendTest::kCapillaryMark;
}

void CPlasmVerifyDlg::ListRun(int row)
{
    QTreeWidget *list = List();
    // A listed row is rewritten, one past the end is appended. New rows must therefore arrive in
    // order, or list row and run index no longer match.
    QTreeWidgetItem *item = row < list->topLevelItemCount() ? list->topLevelItem(row) : new QTreeWidgetItem(list);
    item->setText(0, NumberText::format("%.2f", double(m_runs[size_t(row)]->Evaluate(kShearRate))));
}

bool CPlasmVerifyDlg::CanCorrect() const
{
    // none_of is true for an empty list, so the first test is needed; it also keeps Mean from
    // dividing by zero in OnCorrect.
    return !m_runs.empty()
           && std::none_of(m_runs.begin(), m_runs.end(), [](const auto &run) { return IsCapillaryRun(*run); });
}

float CPlasmVerifyDlg::Mean() const
{
    double sum = 0;
    for (const auto &run : m_runs)
        sum += run->Evaluate(kShearRate);
    return float(sum / double(m_runs.size()));
}

QList<ControlRunDialog::ItemMean> CPlasmVerifyDlg::Means() const
{
    return {{"Plasma", double(Mean())}};
}

void CPlasmVerifyDlg::OnBatchSelected(const QString &batchNo)
{
    CQCStatisticSet statistic(QcDatabase::Or(m_db));
    // Only a specified target is shown; a computed one leaves the edits as they are.
    if (!statistic.LookupStatisticByBatchAndCode(kPlasmaCode, batchNo) || !statistic.m_Specify)
        return;
    Edit(IDC_TARGET)->setText(NumberText::format("%g", double(statistic.m_Average)));
    // The range is two SDs either side: a stored SD of 0.05 is shown as 0.1.
    Edit(IDC_RANGE)->setText(NumberText::format("%g", double(statistic.m_SD * 2)));
}

// A target of 1.25 and a mean of 1.20 give p2 = 0.05. The range does not enter p2, but it must be
// readable or nothing changes.
void CPlasmVerifyDlg::OnCorrect()
{
    // Only a privileged operator changes the calibration, whatever shows the button.
    if (!MayCorrect() || !CanCorrect())
        return;
    float target = 0, range = 0;
    if (!QcControls::ReadFloatEdit(Edit(IDC_TARGET), &target) || !QcControls::ReadFloatEdit(Edit(IDC_RANGE), &range))
        return;
    m_target = target;
    m_range = range;
    // The runs are analysed without p2: the old offset is not added again.
    m_pCali->SetParam(2, m_target - Mean());
    Reanalyse();
}

void CPlasmVerifyDlg::OnReset()
{
    if (!MayCorrect())
        return;
    m_pCali->SetParam(2, 0.0f);
    Reanalyse();
}

void CPlasmVerifyDlg::OnAddBatch()
{
    CReagentDialog dialog(this, m_db, m_doc);
    dialog.m_type = 1;
    dialog.m_wholeBlood = 0;
    if (PageHost::RunModal(dialog) != QDialog::Accepted)
        return;
    AddBatchNumber(dialog.m_batch.m_BatchNo);
    // Without a specified target the edits keep their text. The tolerance is copied as it is, not
    // doubled like a stored SD.
    if (dialog.m_specify) {
        Edit(IDC_TARGET)->setText(NumberText::format("%g", double(dialog.m_target1)));
        Edit(IDC_RANGE)->setText(NumberText::format("%g", double(dialog.m_tol1)));
    }
}

void CPlasmVerifyDlg::SaveSettings()
{
    StoreEditSettings(kPlasmVerify, kPlasmValues);
    CSettingsStore(CSettingsStore::kWorkstation)
        .WriteProfileInt(kPlasmVerify, kUsePlateValue, m_usePlate->isChecked() ? 1 : 0);
}
