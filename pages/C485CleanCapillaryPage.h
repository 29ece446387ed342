#pragma once

#include "pages/C485PropertyPage.h"

// "清洗毛细管": the capillary rinse in the pump unit's block.
class C485CleanCapillaryPage : public C485PropertyPage
{
    Q_OBJECT

public:
    static constexpr int IDD = 236;
    enum : int { IDC_FILLINGS = 1208, IDC_FILL_STEPS = 1204 };

    explicit C485CleanCapillaryPage(CCmd485 &bus);

protected:
    void BuildControls() override;
    void DoDataExchange(CDataExchange &dx) override;
};
