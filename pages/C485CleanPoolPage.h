#pragma once

#include "pages/C485PropertyPage.h"

// "清洗池/温度": the cell and cutting-disc cleaning in the pump unit's block, and the
// cell's temperature control in the test unit's block, which can also be read from and
// sent to the test unit at once.
class C485CleanPoolPage : public C485PropertyPage
{
    Q_OBJECT

public:
    static constexpr int IDD = 233;
    enum : int {
        IDC_FILL_MIN = 1198, IDC_FILL_MAX = 1199, IDC_FILL_STEP = 1200,
        IDC_DRAIN_MIN = 1201, IDC_DRAIN_MAX = 1202, IDC_DRAIN_STEP = 1203,
        IDC_FILL_STEPS = 1205, IDC_DRAIN_STEPS = 1206, IDC_LAST_DRAIN = 1207,
        IDC_WHOLE_BLOOD_ROUNDS = 1208, IDC_PLASMA_ROUNDS = 1209, IDC_DISC_FORCE = 1174,
        IDC_DISC_SECONDS = 1211,
        IDC_KP = 1243, IDC_KI = 1244, IDC_KD = 1245, IDC_ZERO_OFFSET = 1246,
        IDC_SET_TEMPERATURE = 1247, IDC_CLOCK = 1253,
        IDC_READ_TEMPERATURE = 1248, IDC_WRITE_TEMPERATURE = 1249,
    };

    explicit C485CleanPoolPage(CCmd485 &bus);

    void OnReadTemperatureControl();
    void OnWriteTemperatureControl();

protected:
    void BuildControls() override;
    void DoDataExchange(CDataExchange &dx) override;
};
