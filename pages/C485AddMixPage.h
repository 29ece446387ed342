#pragma once

#include "pages/C485PropertyPage.h"

// "加样和混匀": the liquid-handling part of the pump unit's block (needle pump speeds,
// µL per step, mixing volume and count, sample volumes), bound to the block in the unit.
class C485AddMixPage : public C485PropertyPage
{
    Q_OBJECT

public:
    static constexpr int IDD = 234;
    enum : int {
        IDC_MIX_LABEL = 1066, IDC_MIX_MIN = 1210, IDC_MIX_MAX = 1212, IDC_MIX_STEP = 1213,
        IDC_ADD_MIN = 1198, IDC_ADD_MAX = 1199, IDC_ADD_STEP = 1200,
        IDC_ASPIRATE = 1215, IDC_DISPENSE_LABEL = 1068, IDC_DISPENSE = 1216,
        IDC_MIX_VOLUME_LABEL = 1276, IDC_MIX_VOLUME = 1214,
        IDC_MIX_COUNT_LABEL = 1277, IDC_MIX_COUNT = 1208, IDC_SAMPLING = 1217,
        IDC_SAMPLE_VOLUME_LABEL = 1279, IDC_SAMPLE_VOLUME = 1218,
        IDC_COMPENSATION_LABEL = 1280, IDC_COMPENSATION = 1219,
        IDC_CAPILLARY_LABEL = 1250, IDC_CAPILLARY_VOLUME = 1220,
    };

    explicit C485AddMixPage(CCmd485 &bus);

protected:
    void BuildControls() override;
    void OnInitDialog() override;
    void DoDataExchange(CDataExchange &dx) override;
};
