#pragma once

#include "pages/ControlRunDialog.h"

// "非牛顿质控": runs a whole-blood control material through the analyser outside the run
// queue, lists each run's viscosity at 1, 50 and 200 1/s beside the batch's targets,
// stores the means as control results, and lets an operator of level 1000 or more rescale
// the calibration's shear corrections p1 (1 1/s) and p0 (200 1/s) so that the control
// reads its targets.
class CVerifyDlg : public ControlRunDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 210;
    static constexpr int IDC_TARGET1 = 1016, IDC_TOL1 = 1017, IDC_TARGET50 = 1023, IDC_TOL50 = 1024;
    static constexpr int IDC_TARGET200 = 1018, IDC_TOL200 = 1019;

    // cmd and cali are the document's, not owned; level is the current operator's. db
    // null: the application's QC.mdb.
    CVerifyDlg(CHemraDoc *doc, CCmd *cmd, CCaliTesmar *cali, int level, QWidget *parent = nullptr,
               Database *db = nullptr);

    float m_target1 = 0, m_tol1 = 0, m_target50 = 0, m_tol50 = 0, m_target200 = 0, m_tol200 = 0;

public slots:
    void OnCorrect() override;
    void OnReset() override;
    void OnAddBatch() override;
    void OnBatchSelected(const QString &batchNo) override;

protected:
    void OnInitDialog() override;
    SampleCode TestCode(bool tray) const override;
    bool NoYield() const override { return false; }
    void ListRun(int row) override;
    int BatchType() const override { return 0; }
    QList<ItemMean> Means() const override;
    void SaveSettings() override;

private:
    void SetTargetEdits(float t1, float tol1, float t50, float tol50, float t200, float tol200);
};
