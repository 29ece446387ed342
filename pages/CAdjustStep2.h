#pragma once

#include "pages/AdjustStepDialog.h"

// Step 2 "加样量参数": asks for the water tube at position 1 and the empty one at 2
// before a run.
class CAdjustStep2 : public AdjustStepDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 222;

    CAdjustStep2();

protected:
    void DoDataExchange(CDataExchange &dx) override;
};
