#pragma once

#include "pages/ControlRunDialog.h"

class QCheckBox;

// "牛顿质控": runs a Newtonian (plasma) control material on a range of tray positions, or
// in the cell of a single-position analyser, lists each run's viscosity at 100 1/s,
// stores the mean as a control result of a plasma batch, and lets an operator of level
// 1000 or more correct the plasma offset p2 from runs in the cone-plate cell.
class CPlasmVerifyDlg : public ControlRunDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 237;
    static constexpr int IDC_TARGET = 1016, IDC_RANGE = 1017, IDC_USE_PLATE = 1085;
    // Plasma in the cone-plate cell, and in the capillary.
    static constexpr SampleCode kPlateCode = 1, kCapillaryCode = 0x10001;

    // cmd and cali are the document's, not owned; level is the current operator's. db
    // null: the application's QC.mdb.
    CPlasmVerifyDlg(CHemraDoc *doc, CCmd *cmd, CCaliTesmar *cali, int level, QWidget *parent = nullptr,
                    Database *db = nullptr);

    float m_target = 0, m_range = 0;

    QCheckBox *UsePlateBox() const { return m_usePlate; }
    // Whether a run was measured in the capillary (its points are a capillary reading).
    static bool IsCapillaryRun(const CViscDataTesmar &run);

public slots:
    // p2 = target − mean of the runs, which are analysed without p2.
    void OnCorrect() override;
    void OnReset() override;
    void OnAddBatch() override;
    void OnBatchSelected(const QString &batchNo) override;

protected:
    void OnInitDialog() override;
    SampleCode TestCode(bool tray) const override;
    bool NoYield() const override { return true; }
    void ListRun(int row) override;
    // Only runs in the cone-plate cell: p2 applies to nothing else.
    bool CanCorrect() const override;
    int BatchType() const override { return 1; }
    QList<ItemMean> Means() const override;
    void SaveSettings() override;

private:
    float Mean() const;

    QCheckBox *m_usePlate = nullptr;
};
