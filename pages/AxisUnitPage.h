#pragma once

#include "analyser/SpeedProfile.h"
#include "pages/C485PropertyPage.h"

class CDeviceMotor;

// What the pump and motor pages share: three stepper axes driven by hand. Speed profiles
// and positions are read and set with the axes ticked, the unit is released or reset, the
// valves switched and the last run's step counts read. The values are page values.
class AxisUnitPage : public C485PropertyPage
{
    Q_OBJECT

public:
    enum : int {
        IDC_SPEED_X = 1145, IDC_SPEED_Y = 1149, IDC_SPEED_Z = 1153,
        IDC_X_MIN = 1146, IDC_X_MAX = 1147, IDC_X_STEP = 1148,
        IDC_Y_MIN = 1150, IDC_Y_MAX = 1151, IDC_Y_STEP = 1152,
        IDC_Z_MIN = 1154, IDC_Z_MAX = 1155, IDC_Z_STEP = 1156,
        IDC_READ_SPEEDS = 1157, IDC_SET_SPEEDS = 1158,
        IDC_POS_X = 1159, IDC_X = 1160, IDC_POS_Y = 1161, IDC_Y = 1162, IDC_POS_Z = 1163,
        IDC_Z = 1164, IDC_READ_POSITION = 1165, IDC_SET_POSITION = 1166,
        IDC_RELEASE = 1167, IDC_RESET = 1113, IDC_VALVE1 = 1171, IDC_VALVE2 = 1172,
        IDC_READ_LAST_STEPS = 1220,
    };

    void OnReadSpeeds();
    void OnSetSpeeds();
    void OnReadPosition();
    void OnSetPosition();
    void OnRelease();
    void OnReset();
    void OnValves();
    void OnReadLastSteps();

    int m_bSpeed[3] = {1, 1, 1};
    int m_bPosition[3] = {1, 1, 1};
    qint32 m_nPosition[3] = {0, 0, 0};
    SpeedProfile m_speed[3];

protected:
    AxisUnitPage(int idd, const QString &caption, CCmd485 &bus);
    virtual CDeviceMotor *Unit() const = 0;
    void DoDataExchange(CDataExchange &dx) override;
    // The speed group with the axes' names, and the position group.
    QWidget *MakeSpeeds(const QString (&axes)[3]);
    QWidget *MakePositions();
    // The row of "释放", "复位" and "读取…步数", and the two valve buttons.
    QWidget *MakeUnitButtons(const QString &lastStepsText);
    QWidget *MakeValves();
    // Opening the page: the identity, then the speeds and positions as read.
    void InitAxes();
};
