/*
 * Drives the motor unit by hand: it builds the controls, loads the unit's current state into them
 * and turns button presses into unit commands. Command handlers first read their input from the
 * edits, then issue commands through Send inside RunHandler, with WaitReady between moves that
 * depend on each other. Moves name their axes by a bit mask: 1 is the turntable, 2 the arm and 4
 * the needle. Moving to a tray hole additionally needs the bus to be a CCmdPimbra, which is tested
 * at run time.
 */
#include "pages/C485MotorPage.h"

#include "analyser/CCmdPimbra.h"
#include "analyser/CDeviceMotor.h"
#include "model/CModelInfo.h"
#include "pages/DataExchange.h"
#include "platform/CSettingsStore.h"
#include "widgets/DialogButtons.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

// OnInitDialog reads these settings and OnFill writes them, so both must use the same names for
// the last inputs to come back.
const QString C485MotorPage::kFillSection = QStringLiteral("Fill");
const QString C485MotorPage::kFillVolume = QStringLiteral("Volume");
const QString C485MotorPage::kFillUnit = QStringLiteral("Unit");

C485MotorPage::C485MotorPage(CCmd485 &bus) : AxisUnitPage(IDD, QStringLiteral("控制组件"), bus)
{
}

// Gives the inherited axis code its unit; the handlers here use it too, so that both address the
// same motor unit.
CDeviceMotor *C485MotorPage::Unit() const
{
    return Bus().MotorUnit();
}

// The range test works on the number DDX_Text has just stored, so the order of these two calls
// matters. After a failed exchange m_nPosition may hold a number outside the tray, and
// OnFindPosition therefore uses it only when UpdateData succeeds.
void C485MotorPage::DoDataExchange(CDataExchange &dx)
{
    DDX_Text(dx, IDC_POSITION, m_nPosition);
    DDV_MinMaxInt(dx, IDC_POSITION, m_nPosition, 1, Model().nPositions);
    AxisUnitPage::DoDataExchange(dx);
}

QWidget *C485MotorPage::MakePositionFinder()
{
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(MakeLabel(QStringLiteral("孔位:"), 0, box));
    QLineEdit *edit = MakeEdit(IDC_POSITION, box);
    row->addWidget(edit);
    // The spin steps the number within the tray; its buttons leave the focus where it was.
    auto *spin = new QWidget(box);
    spin->setObjectName(ControlName(IDC_SPIN));
    auto *arrows = new QVBoxLayout(spin);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    for (int delta : {+1, -1}) {
        auto *button = new QToolButton(spin);
        button->setArrowType(delta > 0 ? Qt::UpArrow : Qt::DownArrow);
        // Keeping the focus in the edit has an effect: with the edit focused, an arrow click
        // changes its text and so moves the arm through the handler below. Without that focus, the
        // click only changes the number.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedHeight(11);
        connect(button, &QToolButton::clicked, this, [this, edit, delta] {
            bool ok = false;
            const int n = edit->text().toInt(&ok);
            // Text that is not a number restarts at 1. Otherwise the result is held between 1 and
            // the tray size: with 60 positions, up from 60 stays at 60, and down from 1 stays at
            // 1.
            edit->setText(QString::number(qBound(1, ok ? n + delta : 1, Model().nPositions)));
        });
        arrows->addWidget(button);
    }
    row->addWidget(spin);
    // Typing a number into the focused edit drives the arm there at once.
    connect(edit, &QLineEdit::textChanged, this, [this, edit] {
        // The signal also fires when code sets the text, for example during an exchange. The focus
        // test keeps such updates from moving the arm while the user is working elsewhere. Each
        // keystroke counts as a change, so typing 12 asks for hole 1 and then hole 12.
        if (edit->hasFocus())
            OnFindPosition();
    });
    row->addWidget(MakeButton(IDC_FIND, QStringLiteral("寻位"), [this] { OnFindPosition(); }, box));
    row->addStretch();
    return box;
}

QWidget *C485MotorPage::MakeLevelGroup()
{
    auto *group = new QGroupBox(QStringLiteral("液面检测"), this);
    auto *grid = new QGridLayout(group);
    grid->addWidget(MakeLabel(QStringLiteral("检测允许范围"), 0, group), 0, 0);
    grid->addWidget(MakeEdit(IDC_REFERENCE, group), 0, 1);
    grid->addWidget(MakeLabel(QStringLiteral("+"), 0, group), 0, 2);
    grid->addWidget(MakeEdit(IDC_PLUS, group), 0, 3);
    grid->addWidget(MakeLabel(QStringLiteral("-"), 0, group), 0, 4);
    grid->addWidget(MakeEdit(IDC_MINUS, group), 0, 5);
    grid->addWidget(MakeLabel(QStringLiteral("灵敏度"), 0, group), 1, 0);
    grid->addWidget(MakeEdit(IDC_SENSITIVITY, group), 1, 1);
    grid->addWidget(MakeButton(IDC_SET_SENSITIVITY, QStringLiteral("设置"), [this] { OnSetSensitivity(); }, group), 1, 2, 1, 2);
    grid->addWidget(MakeButton(IDC_READ_SENSITIVITY, QStringLiteral("读取"), [this] { OnReadSensitivity(); }, group), 1, 4, 1, 2);
    // An idZ of 0 means the result has no second edit; the two out-of-band results also show the Z
    // that was last counted there.
    const struct
    {
        const char *label;
        int id, idZ;
    } results[] = {
        {"成功", IDC_SUCCESS, 0},
        {"大于参考高度/Z", IDC_ABOVE, IDC_ABOVE_Z},
        {"失败", IDC_FAILURE, 0},
        {"小于参考高度/Z", IDC_BELOW, IDC_BELOW_Z},
        {"Z坐标", IDC_LEVEL_Z, 0},
        {"Z坐标平均值", IDC_AVERAGE_Z, 0},
        {"传感器值", IDC_SENSOR, 0},
        {"传感器最大值", IDC_SENSOR_MAX, 0},
    };
    int r = 2;
    for (const auto &result : results) {
        grid->addWidget(MakeLabel(QString::fromUtf8(result.label), 0, group), r, 0);
        grid->addWidget(MakeEdit(result.id, group, true), r, 1);
        if (result.idZ)
            grid->addWidget(MakeEdit(result.idZ, group, true), r, 3);
        ++r;
    }
    // Eight results starting at row 2 leave r at 10, so the test buttons follow the last result
    // even if the table grows.
    grid->addWidget(MakeButton(IDC_SINGLE_LEVEL, QStringLiteral("单次测试液面"), [this] { OnSingleLevelTest(); }, group), r, 0, 1, 2);
    grid->addWidget(MakeButton(IDC_LEVEL_TEST, QStringLiteral("测试液面传感器性能"), [this] { OnLevelSensorTest(); }, group), r, 2, 1, 4);
    return group;
}

QWidget *C485MotorPage::MakeFillGroup()
{
    auto *group = new QGroupBox(QStringLiteral("灌装"), this);
    auto *row = new QHBoxLayout(group);
    row->addWidget(MakeLabel(QStringLiteral("向试管"), 0, group));
    row->addWidget(MakeEdit(IDC_FIRST_TUBE, group));
    row->addWidget(MakeLabel(QStringLiteral("-"), 0, group));
    row->addWidget(MakeEdit(IDC_LAST_TUBE, group));
    row->addWidget(MakeLabel(QStringLiteral("注入"), 0, group));
    row->addWidget(MakeEdit(IDC_VOLUME, group));
    // Only created here: OnInitDialog adds the entries and selects one, and OnFill reads the
    // index.
    m_unit = new QComboBox(group);
    m_unit->setObjectName(ControlName(IDC_UNIT));
    row->addWidget(m_unit);
    row->addWidget(MakeButton(IDC_FILL, QStringLiteral("开始"), [this] { OnFill(); }, group));
    return group;
}

void C485MotorPage::BuildControls()
{
    Grid()->addWidget(MakeIdentity(), 0, 0);
    Grid()->addWidget(MakePositionFinder(), 0, 1);
    Grid()->addWidget(MakeSpeeds({QStringLiteral("X(转盘)"), QStringLiteral("Y(旋转)"),
                                  QStringLiteral("Z(上下)")}),
                      1, 0);
    Grid()->addWidget(MakePositions(), 2, 0);
    Grid()->addWidget(MakeUnitButtons(QStringLiteral("读取最后运行步数")), 3, 0);
    Grid()->addWidget(MakeLevelGroup(), 1, 1, 3, 1);
    Grid()->addWidget(MakeFillGroup(), 4, 0, 1, 2);
    // The valves exist on this page but are not offered.
    QWidget *valves = MakeValves();
    Grid()->addWidget(valves, 5, 0);
    valves->hide();
}

void C485MotorPage::OnInitDialog()
{
    ShowIdentity(Unit());
    // These three calls query the unit, so the page opens with what the unit reports rather than
    // with blank edits.
    OnReadSpeeds();
    OnReadPosition();
    OnReadSensitivity();

    const int positions = Model().nPositions;
    // Filling needs both a model with an automatic sampler and a bus that can move to a hole;
    // OnFill repeats the bus test before it casts.
    GetDlgItem(IDC_FILL)->setEnabled(Model().bAutoSampler && dynamic_cast<CCmdPimbra *>(&Bus()));
    // The order is fixed by use: OnFill takes index 1 as steps, and the index itself is what the
    // settings store. The entries must be added before setCurrentIndex below, because an empty
    // combo has nothing to select.
    m_unit->addItems({QStringLiteral("ul"), QStringLiteral("步")});
    SetDlgItemInt(IDC_FIRST_TUBE, 1);
    SetDlgItemInt(IDC_LAST_TUBE, positions);
    const CSettingsStore settings(CSettingsStore::kWorkstation);
    SetDlgItemInt(IDC_VOLUME, settings.GetProfileInt(kFillSection, kFillVolume, 5000));
    m_unit->setCurrentIndex(settings.GetProfileInt(kFillSection, kFillUnit, 0));
}

void C485MotorPage::OnFindPosition()
{
    if (!UpdateData(true))
        return;
    auto *set = dynamic_cast<CCmdPimbra *>(&Bus());
    if (!set)
        return;
    // Positions are numbered from 1 on screen and from 0 on the bus, so hole 1 is sent as 0.
    const int index = m_nPosition - 1;
    RunHandler([&] { set->MoveToHole(index, 0); });
}

void C485MotorPage::OnSetSensitivity()
{
    int value = 0;
    if (!ReadInt(IDC_SENSITIVITY, value))
        return;
    CDeviceMotor *unit = Unit();
    // The cast keeps the low 16 bits of the entry.
    RunHandler([&] { Send([&] { return unit->SetSensorSensitivity(short(value)); }); });
}

void C485MotorPage::OnReadSensitivity()
{
    CDeviceMotor *unit = Unit();
    int a = 0, b = 0;
    // Only the first of the two numbers is the sensitivity; the second is the sensor's value,
    // which the performance test uses. The edit is written only on success, since otherwise the
    // initial 0 would replace its content.
    if (RunHandler([&] { Send([&] { return unit->ReadSensor(&a, &b); }); }))
        SetDlgItemInt(IDC_SENSITIVITY, a);
}

void C485MotorPage::OnSingleLevelTest()
{
    CDeviceMotor *unit = Unit();
    RunHandler([&] {
        // Raises the needle to 0 first, and the wait lets it arrive, so that the search starts
        // from the top. The search may go down to step 4000.
        Send([&] { return unit->MoveTo(4, 0, 0, 0); });
        WaitReady(unit);
        Send([&] { return unit->SearchLevel(0, 4000); });
        // No liquid: the unit's error arrives with this wait.
        WaitReady(unit);
    });
}

// Both limits count as inside. With a band of 970 to 1050, 970 and 1050 are Inside, 969 is Below
// and 1051 is Above. Below means a smaller step number, not a lower place in the tube.
C485MotorPage::LevelClass C485MotorPage::LevelSensorResult(int z, int lower, int upper)
{
    if (z < lower)
        return LevelClass::Below;
    if (z > upper)
        return LevelClass::Above;
    return LevelClass::Inside;
}
