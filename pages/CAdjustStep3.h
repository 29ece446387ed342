#pragma once

#include "pages/AdjustStepDialog.h"

// Step 3 "加样量参数": the volumes measured after a run.
class CAdjustStep3 : public AdjustStepDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 223;
    enum : int { IDC_ADDED = 1019, IDC_REMAINING = 1134 };

    CAdjustStep3();

    float m_fAdded = 0;       // µL found in the tube at position 2
    float m_fRemaining = 0;   // µL left in the tube at position 1
    // The plasma run's step: its added volume becomes a µL-per-step factor.
    bool m_bPlasma = true;

protected:
    void DoDataExchange(CDataExchange &dx) override;
    bool Validate(int code) override;
};
