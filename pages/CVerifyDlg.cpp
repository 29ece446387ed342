/*
 * Lets an operator check a control at three shear rates and, if privileged, rescale two
 * calibration parameters from it. The base class drives the runs and calls back here: ListRun
 * shows a finished run, Means supplies what is saved, and OnCorrect or OnReset change the
 * calibration and then have the runs analysed again. The target and tolerance edits are filled
 * from the stored settings, from a batch's statistics or from the add-batch dialog, whichever came
 * last, and OnCorrect reads them as they then stand. Arrays of three go in the order 1, 50, 200
 * 1/s, so an index means the same rate in the list columns and in the sums.
 */
#include "pages/CVerifyDlg.h"

#include "calibration/CCaliTesmar.h"
#include "model/CQCStatisticSet.h"
#include "model/QcDatabase.h"
#include "pages/CReagentDialog.h"
#include "pages/IPageHost.h"
#include "pages/QcControls.h"
#include "platform/CPrompter.h"
#include "platform/NumberText.h"
#include "widgets/DialogButtons.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Section "Verify": the dialog's controls as the operator left them.
const QString kVerify = QStringLiteral("Verify");
using EditSetting = ControlRunDialog::EditSetting;
// Each entry ties a stored key to an edit and to the text shown when nothing is stored. The key
// numbers do not follow the control ids, and renaming a key would lose the value operators already
// have under it.
const EditSetting kVerifyValues[] = {
    {"EDIT1", CVerifyDlg::IDC_FIRST, "1"},    {"EDIT8", CVerifyDlg::IDC_LAST, "1"},
    {"EDIT2", CVerifyDlg::IDC_TARGET1, ""},   {"EDIT3", CVerifyDlg::IDC_TOL1, ""},
    {"EDIT9", CVerifyDlg::IDC_TARGET50, ""},  {"EDIT10", CVerifyDlg::IDC_TOL50, ""},
    {"EDIT4", CVerifyDlg::IDC_TARGET200, ""}, {"EDIT5", CVerifyDlg::IDC_TOL200, ""},
};

const float kShearRates[3] = {1.0f, 50.0f, 200.0f};

// The codes of the three whole-blood items and their target and tolerance edits.
struct ItemTargets
{
    const char *code;
    int target, tolerance;
};
const ItemTargets kItemTargets[] = {{"ViscLow", CVerifyDlg::IDC_TARGET1, CVerifyDlg::IDC_TOL1},
                                    {"ViscMiddle", CVerifyDlg::IDC_TARGET50, CVerifyDlg::IDC_TOL50},
                                    {"ViscHigh", CVerifyDlg::IDC_TARGET200, CVerifyDlg::IDC_TOL200}};

} // namespace

CVerifyDlg::CVerifyDlg(CHemraDoc *doc, CCmd *cmd, CCaliTesmar *cali, int level, QWidget *parent, Database *db)
    : ControlRunDialog(doc, cmd, cali, level, parent, db)
{
    setWindowTitle(QStringLiteral("非牛顿质控"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("注意:此处仅用来测试非牛顿质控液."), this));
    layout->addLayout(MakePositionRow());
    layout->addLayout(MakeBatchRow());

    auto *targets = new QGroupBox(QStringLiteral("质控物粘度范围"), this);
    auto *grid = new QGridLayout(targets);
    // The ampersand makes the first digit a shortcut: through the buddy set below, Alt+5 moves the
    // focus to the 50 1/s target.
    const struct
    {
        const char *label;
        int target, tolerance;
    } rows[] = {{"&1(1/s):", IDC_TARGET1, IDC_TOL1}, {"&50(1/s):", IDC_TARGET50, IDC_TOL50},
                {"&200(1/s):", IDC_TARGET200, IDC_TOL200}};
    for (int r = 0; r < 3; ++r) {
        auto *label = new QLabel(QString::fromUtf8(rows[r].label), targets);
        auto *target = new QLineEdit(targets);
        target->setObjectName(ControlName(rows[r].target));
        label->setBuddy(target);
        auto *tolerance = new QLineEdit(targets);
        tolerance->setObjectName(ControlName(rows[r].tolerance));
        grid->addWidget(label, r, 0);
        grid->addWidget(target, r, 1);
        grid->addWidget(new QLabel(QStringLiteral("±"), targets), r, 2);
        grid->addWidget(tolerance, r, 3);
        grid->addWidget(new QLabel(QStringLiteral("mPa.s"), targets), r, 4);
    }
    layout->addWidget(targets);

    auto *listLabel = new QLabel(QStringLiteral("实际测试值(&A)"), this);
    layout->addWidget(listLabel);
    // MakeList creates the widget that List() returns on the next line, so it has to run first.
    listLabel->setBuddy(MakeList());
    layout->addWidget(List());
    layout->addLayout(MakeButtonRow());
}

void CVerifyDlg::OnInitDialog()
{
    // The batches come before the settings because filling an empty combo box selects its first
    // entry; the stored batch text then replaces that selection.
    LoadBatches(true);
    HidePositionsWithoutTray();
    LoadEditSettings(kVerify, kVerifyValues);
    QStringList titles;
    for (float rate : kShearRates)
        titles << NumberText::format("%g(1/s)", double(rate));
    List()->setHeaderLabels(titles);
    for (int c = 0; c < 3; ++c)
        List()->header()->resizeSection(c, List()->viewport()->width() / 3);
    ShowCorrectionForLevel();
}

SampleCode CVerifyDlg::TestCode(bool) const
{
    return 0;
}

// The edits are updated item by item: a batch with a specified target for one shear rate only
// changes that pair and leaves the other two.
void CVerifyDlg::OnBatchSelected(const QString &batchNo)
{
    for (const ItemTargets &item : kItemTargets) {
        CQCStatisticSet statistic(QcDatabase::Or(m_db));
        // Only specified targets are shown; computed ones leave the edits as they are.
        if (!statistic.LookupStatisticByBatchAndCode(QString::fromLatin1(item.code), batchNo) || !statistic.m_Specify)
            continue;
        Edit(item.target)->setText(NumberText::format("%g", double(statistic.m_Average)));
        // The tolerance shown is two standard deviations, so an SD of 0.25 appears as ± 0.5.
        Edit(item.tolerance)->setText(NumberText::format("%g", double(statistic.m_SD * 2)));
    }
}

void CVerifyDlg::ListRun(int row)
{
    QTreeWidget *list = List();
    // A row equal to the item count appends, since a QTreeWidgetItem built with the list as parent
    // adds itself at the end; a smaller row is overwritten in place, which is how Reanalyse
    // refreshes the list.
    QTreeWidgetItem *item = row < list->topLevelItemCount() ? list->topLevelItem(row) : new QTreeWidgetItem(list);
    for (int c = 0; c < 3; ++c)
        item->setText(c, NumberText::format("%.2f", double(m_runs[size_t(row)]->Evaluate(kShearRates[c]))));
}

QList<ControlRunDialog::ItemMean> CVerifyDlg::Means() const
{
    double sums[3] = {0, 0, 0};
    for (const auto &run : m_runs) {
        for (int c = 0; c < 3; ++c)
            sums[c] += run->Evaluate(kShearRates[c]);
    }
    // OnSave returns before calling this when there are no runs, so n is at least 1 there; another
    // caller has to keep to that.
    const double n = double(m_runs.size());
    return {{"ViscLow", sums[0] / n}, {"ViscHigh", sums[2] / n}, {"ViscMiddle", sums[1] / n}};
}

void CVerifyDlg::OnCorrect()
{
    // Only a privileged operator changes the calibration, whatever shows the button.
    if (!MayCorrect() || m_runs.empty())
        return;
    float values[6];
    const int ids[6] = {IDC_TARGET1, IDC_TOL1, IDC_TARGET50, IDC_TOL50, IDC_TARGET200, IDC_TOL200};
    // All six edits must be readable, although just the 1 and 200 1/s targets enter the factors.
    // Reading into a local array first means that a bad sixth edit leaves the members and the
    // calibration untouched.
    for (int i = 0; i < 6; ++i) {
        if (!QcControls::ReadFloatEdit(Edit(ids[i]), &values[i]))
            return;
    }
    m_target1 = values[0];
    m_tol1 = values[1];
    m_target50 = values[2];
    m_tol50 = values[3];
    m_target200 = values[4];
    m_tol200 = values[5];
    double m1 = 0, m200 = 0;
    for (const auto &run : m_runs) {
        m1 += run->Evaluate(1.0f);
        m200 += run->Evaluate(200.0f);
    }
    m1 /= double(m_runs.size());
    m200 /= double(m_runs.size());
    // A mean of 0 would put an infinite factor into the calibration.
    if (!(m1 > 0) || !(m200 > 0)) {
        // The negated comparison above also catches a mean that is negative or not a number.
        AfxMessageBox(QStringLiteral("质控测试结果为0, 不能用来校准参数."), MB_ICONEXCLAMATION);
        return;
    }
    // The runs were analysed with the current parameter, so the ratio multiplies it instead of
    // replacing it: a parameter of 1.1 with target 8 and mean 10 becomes 0.88.
    m_pCali->SetParam(1, float(m_pCali->GetParam(1) * m_target1 / m1));
    m_pCali->SetParam(0, float(m_pCali->GetParam(0) * m_target200 / m200));
    Reanalyse();
}

void CVerifyDlg::OnReset()
{
    if (!MayCorrect())
        return;
    // 1 leaves a later correction's ratio unscaled, so OnCorrect starts afresh from here. No runs
    // are needed: Reanalyse then has nothing to do.
    m_pCali->SetParam(0, 1.0f);
    m_pCali->SetParam(1, 1.0f);
    Reanalyse();
}

void CVerifyDlg::SetTargetEdits(float t1, float tol1, float t50, float tol50, float t200, float tol200)
{
    const std::pair<int, float> values[] = {{IDC_TARGET1, t1},   {IDC_TOL1, tol1},     {IDC_TARGET50, t50},
                                            {IDC_TOL50, tol50}, {IDC_TARGET200, t200}, {IDC_TOL200, tol200}};
    for (const auto &[id, value] : values)
        Edit(id)->setText(NumberText::format("%g", double(value)));
}

void CVerifyDlg::OnAddBatch()
{
    CReagentDialog dialog(this, m_db, m_doc);
    dialog.m_type = 0;
    dialog.m_wholeBlood = 1;
    if (PageHost::RunModal(dialog) != QDialog::Accepted)
        return;
    AddBatchNumber(dialog.m_batch.m_BatchNo);
    // Adding the batch selects it from code, which does not emit the combo box's activated signal,
    // so OnBatchSelected is not called and the targets have to be set here.
    SetTargetEdits(dialog.m_target1, dialog.m_tol1, dialog.m_target50, dialog.m_tol50, dialog.m_target200,
                   dialog.m_tol200);
}

void CVerifyDlg::SaveSettings()
{
    StoreEditSettings(kVerify, kVerifyValues);
}
