#pragma once

#include "pages/C485PropertyPage.h"

// "通用参数": the geometry of the motor unit's block (axis speeds, the tray rings'
// coordinates, the wash needle, the sample-add positions, the needle depths and the level
// sensor's sensitivity), bound to the block in the unit. Each position can be driven to
// for checking, and a teaching wizard records them from the needle placed by hand.
class C485PosPage : public C485PropertyPage
{
    Q_OBJECT

public:
    static constexpr int IDD = 231;
    enum : int {
        IDC_X_MIN = 1146, IDC_X_MAX = 1147, IDC_X_STEP = 1148,
        IDC_Y_MIN = 1150, IDC_Y_MAX = 1151, IDC_Y_STEP = 1152,
        IDC_Z_MIN = 1154, IDC_Z_MAX = 1155, IDC_Z_STEP = 1156,
        IDC_RING1_LABEL = 1178, IDC_RING2_LABEL = 1177, IDC_RING3_LABEL = 1198,
        IDC_RING1_X = 1182, IDC_RING2_X = 1183, IDC_RING3_X = 1200,
        IDC_RING1_Y = 1180, IDC_RING2_Y = 1181, IDC_RING3_Y = 1199,
        IDC_RING1_GO = 1184, IDC_RING2_GO = 1185, IDC_RING3_GO = 1201,
        IDC_REVOLUTION = 1195,
        IDC_CONE_LABEL = 1276, IDC_CONE_Y = 1189, IDC_CONE_Z = 1191, IDC_CONE_GO = 1190,
        IDC_CAPILLARY_LABEL = 1250, IDC_CAPILLARY_Y = 1202, IDC_CAPILLARY_Z = 1203,
        IDC_CAPILLARY_GO = 1204,
        IDC_WASH_GROUP = 1068, IDC_WASH_Y_LABEL = 1066, IDC_WASH_Z_LABEL = 1067,
        IDC_WASH_Y = 1186, IDC_WASH_Z = 1188, IDC_WASH_GO = 1187,
        IDC_USE_SENSOR = 1013, IDC_STRAIGHT = 1014, IDC_FURTHER = 1196, IDC_STRAIGHT_STEPS = 1197,
        IDC_SENSITIVITY = 1228, IDC_MIX_Z = 1192, IDC_WIZARD = 1193,
    };

    explicit C485PosPage(CCmd485 &bus);

    void OnMoveToRing(int ring);
    void OnMoveToWash();
    // 0: the cone-plate cell's sample-add position, 1: the capillary's.
    void OnMoveToAdd(int which);
    void OnPositionWizard();

protected:
    void BuildControls() override;
    void OnInitDialog() override;
    void DoDataExchange(CDataExchange &dx) override;

private:
    // The needle placed by hand and the axes run home: the negated step counts of the
    // return run (x, y, z); false when the user cancelled.
    bool Teach(const QString &prompt, int mask, int (&steps)[3]);
    void MoveAndShow(int mask, int x, int y, int z);
};
