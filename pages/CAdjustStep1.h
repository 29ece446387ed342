#pragma once

#include "pages/AdjustStepDialog.h"

// Step 1 "混匀参数": the blood collection tubes' volume and diameter.
class CAdjustStep1 : public AdjustStepDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 221;
    enum : int { IDC_5ML = 1013, IDC_DIAMETER = 1017 };

    CAdjustStep1();

    int m_nTube = -1;   // 0 "5ml" .. 3 "2ml", -1 none

protected:
    void DoDataExchange(CDataExchange &dx) override;
};
