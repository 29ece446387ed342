#pragma once

#include "pages/AxisUnitPage.h"

// "泵组件": the pump unit's three syringe pumps (X drain, Y cell fill, Z needle) driven by
// hand, with step moves that drain or fill the cell and the needle line.
class C485PumpPage : public AxisUnitPage
{
    Q_OBJECT

public:
    static constexpr int IDD = 230;
    enum : int {
        IDC_CELL_DRAIN = 1222, IDC_CELL_DRAIN_STEPS = 1223,
        IDC_CELL_FILL = 1224, IDC_CELL_FILL_STEPS = 1225,
        IDC_NEEDLE_DRAIN = 1226, IDC_NEEDLE_DRAIN_STEPS = 1227,
        IDC_NEEDLE_FILL = 1228, IDC_NEEDLE_FILL_STEPS = 1229,
    };

    explicit C485PumpPage(CCmd485 &bus);

    // One pump moved by the steps typed beside the button: axis 0 X, 1 Y, 2 Z; sign +1
    // drains, -1 fills.
    void OnStepMove(int stepsId, int axis, int sign);

protected:
    CDeviceMotor *Unit() const override;
    void BuildControls() override;
    void OnInitDialog() override;
};
