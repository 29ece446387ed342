#pragma once

#include "pages/AdjustStepDialog.h"

// Step 4 "完成": saves the adjustments or throws them away.
class CAdjustStep4 : public AdjustStepDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 224;

    CAdjustStep4();

protected:
    void DoDataExchange(CDataExchange &dx) override;
};
