#pragma once

#include "pages/AxisUnitPage.h"

#include <QString>

class QComboBox;

// "控制组件": the motor unit's turntable, arm and needle driven by hand, the tray move,
// the liquid-level sensor (sensitivity, a single search, a repeated performance test with
// statistics) and the filling tool that puts a volume of water into a range of tubes.
class C485MotorPage : public AxisUnitPage
{
    Q_OBJECT

public:
    static constexpr int IDD = 229;
    enum : int {
        IDC_FIND = 1168, IDC_POSITION = 1169, IDC_SPIN = 1170,
        IDC_SINGLE_LEVEL = 1173, IDC_LEVEL_TEST = 1174,
        IDC_REFERENCE = 1030, IDC_PLUS = 1230, IDC_MINUS = 1231, IDC_SENSITIVITY = 1228,
        IDC_SET_SENSITIVITY = 1232, IDC_READ_SENSITIVITY = 1233,
        IDC_SUCCESS = 1234, IDC_ABOVE = 1236, IDC_ABOVE_Z = 1242, IDC_FAILURE = 1235,
        IDC_BELOW = 1237, IDC_BELOW_Z = 1243, IDC_LEVEL_Z = 1240, IDC_AVERAGE_Z = 1241,
        IDC_SENSOR = 1238, IDC_SENSOR_MAX = 1239,
        IDC_FILL = 1269, IDC_FIRST_TUBE = 1270, IDC_LAST_TUBE = 1271, IDC_VOLUME = 1272,
        IDC_UNIT = 1273,
    };
    // The filling tool's last inputs, section "Fill" of the workstation's settings.
    static const QString kFillSection;
    static const QString kFillVolume;   // default 5000
    static const QString kFillUnit;     // combo index, default 0 ("ul")

    explicit C485MotorPage(CCmd485 &bus);

    void OnFindPosition();
    void OnSetSensitivity();
    void OnReadSensitivity();
    void OnSingleLevelTest();
    void OnLevelSensorTest();
    void OnFill();

    int m_nPosition = 1;   // tray position number, 1 .. positions of the model

    // Where a found level lies against the tolerance band [lower, upper].
    enum class LevelClass { Below, Inside, Above };
    static LevelClass LevelSensorResult(int z, int lower, int upper);

protected:
    CDeviceMotor *Unit() const override;
    void BuildControls() override;
    void OnInitDialog() override;
    void DoDataExchange(CDataExchange &dx) override;

private:
    QWidget *MakeLevelGroup();
    QWidget *MakeFillGroup();
    QWidget *MakePositionFinder();

    QComboBox *m_unit = nullptr;
};
