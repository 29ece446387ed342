/*
 * Declares a page whose control ids are scoped to the class, because other pages reuse the same
 * numbers: 1204 is also an edit on the capillary page.
 */
#pragma once

#include "pages/C485PropertyPage.h"

// "清洗针": the sampling needle's rinse in the pump unit's block.
class C485CleanNeedlePage : public C485PropertyPage
{
    Q_OBJECT

public:
    static constexpr int IDD = 232;
    enum : int {
        IDC_FILL_MIN = 1198, IDC_FILL_MAX = 1199, IDC_FILL_STEP = 1200,
        IDC_DRAIN_MIN = 1201, IDC_DRAIN_MAX = 1202, IDC_DRAIN_STEP = 1203, IDC_FILL_STEPS = 1204,
    };

    explicit C485CleanNeedlePage(CCmd485 &bus);

protected:
    void BuildControls() override;
    void DoDataExchange(CDataExchange &dx) override;
};
