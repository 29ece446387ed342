/*
 * Edits the motor unit's parameter block: axis speeds, hole coordinates, sample and wash positions
 * and needle depths. All controls are built for every model, and OnInitDialog then hides those the
 * model has no use for. The move buttons first store the page through UpdateData and then send the
 * stored coordinates, so the move tests exactly what was typed. The wizard works the other way:
 * the user places the needle by hand, Teach measures the position, and the result goes into the
 * block and back to the edits. Rings and sample positions are addressed by index, which must agree
 * between controls, model and block.
 */
#include "pages/C485PosPage.h"

#include "analyser/CCmd485.h"
#include "analyser/CDeviceMotor.h"
#include "model/CModelInfo.h"
#include "pages/BlockExchange.h"
#include "platform/CPrompter.h"
#include "widgets/DialogButtons.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

namespace {

// Control ids of one ring's row, so that building, hiding and moving can loop over rings.
struct RingIds
{
    int label, x, y, go;
};
// The index is the ring number from 0, also used for RingSize and for ringX and ringY in the
// parameters.
constexpr RingIds kRings[3] = {
    {C485PosPage::IDC_RING1_LABEL, C485PosPage::IDC_RING1_X, C485PosPage::IDC_RING1_Y, C485PosPage::IDC_RING1_GO},
    {C485PosPage::IDC_RING2_LABEL, C485PosPage::IDC_RING2_X, C485PosPage::IDC_RING2_Y, C485PosPage::IDC_RING2_GO},
    {C485PosPage::IDC_RING3_LABEL, C485PosPage::IDC_RING3_X, C485PosPage::IDC_RING3_Y, C485PosPage::IDC_RING3_GO},
};

// Number of holes in a ring, 0 when the model lacks it. The index is not checked and must be 0 to
// 2.
int RingSize(const CModelInfo &model, int ring)
{
    const int sizes[3] = {model.nRing1, model.nRing2, model.nRing3};
    return sizes[ring];
}

} // namespace

C485PosPage::C485PosPage(CCmd485 &bus) : C485PropertyPage(IDD, QStringLiteral("通用参数"), bus)
{
}

void C485PosPage::BuildControls()
{
    Grid()->addWidget(MakeSpeedGroup(QStringLiteral("速度"),
                                     {{QStringLiteral("X(转盘)"), 0, IDC_X_MIN, IDC_X_MAX, IDC_X_STEP},
                                      {QStringLiteral("Y(旋转)"), 0, IDC_Y_MIN, IDC_Y_MAX, IDC_Y_STEP},
                                      {QStringLiteral("Z(上下)"), 0, IDC_Z_MIN, IDC_Z_MAX, IDC_Z_STEP}}),
                      0, 0);

    auto *holes = new QGroupBox(QStringLiteral("孔位坐标"), this);
    auto *hgrid = new QGridLayout(holes);
    hgrid->addWidget(MakeLabel(QStringLiteral("转盘"), 0, holes), 0, 1);
    hgrid->addWidget(MakeLabel(QStringLiteral("旋转"), 0, holes), 0, 2);
    for (int i = 0; i < 3; ++i) {
        // The label starts empty because its hole number depends on the model; OnInitDialog fills
        // it in.
        hgrid->addWidget(MakeLabel(QString(), kRings[i].label, holes), i + 1, 0);
        hgrid->addWidget(MakeEdit(kRings[i].x, holes), i + 1, 1);
        hgrid->addWidget(MakeEdit(kRings[i].y, holes), i + 1, 2);
        hgrid->addWidget(MakeButton(kRings[i].go, QStringLiteral("转"), [this, i] { OnMoveToRing(i); }, holes), i + 1, 3);
    }
    hgrid->addWidget(MakeLabel(QStringLiteral("转盘转一圈的步数:"), 0, holes), 4, 0, 1, 2);
    hgrid->addWidget(MakeEdit(IDC_REVOLUTION, holes), 4, 2);
    Grid()->addWidget(holes, 1, 0);

    auto *add = new QGroupBox(QStringLiteral("加样位置"), this);
    auto *agrid = new QGridLayout(add);
    agrid->addWidget(MakeLabel(QStringLiteral("锥板"), IDC_CONE_LABEL, add), 0, 1);
    agrid->addWidget(MakeLabel(QStringLiteral("毛细管"), IDC_CAPILLARY_LABEL, add), 0, 2);
    agrid->addWidget(MakeLabel(QStringLiteral("旋转:"), 0, add), 1, 0);
    agrid->addWidget(MakeEdit(IDC_CONE_Y, add), 1, 1);
    agrid->addWidget(MakeEdit(IDC_CAPILLARY_Y, add), 1, 2);
    agrid->addWidget(MakeLabel(QStringLiteral("上下:"), 0, add), 2, 0);
    agrid->addWidget(MakeEdit(IDC_CONE_Z, add), 2, 1);
    agrid->addWidget(MakeEdit(IDC_CAPILLARY_Z, add), 2, 2);
    // The argument indexes addY and addZ: 0 is the cone plate, 1 the capillary. The wizard stores
    // its results in the same order.
    agrid->addWidget(MakeButton(IDC_CONE_GO, QStringLiteral("转"), [this] { OnMoveToAdd(0); }, add), 3, 1);
    agrid->addWidget(MakeButton(IDC_CAPILLARY_GO, QStringLiteral("转"), [this] { OnMoveToAdd(1); }, add), 3, 2);
    Grid()->addWidget(add, 0, 1);

    auto *wash = new QGroupBox(QStringLiteral("清洗针坐标"), this);
    // The group needs a control name because OnInitDialog hides the frame by id together with its
    // content.
    wash->setObjectName(ControlName(IDC_WASH_GROUP));
    auto *wgrid = new QGridLayout(wash);
    // These controls are created on the page, but adding them to the group's layout makes Qt
    // reparent them to the group.
    wgrid->addWidget(MakeLabel(QStringLiteral("旋转:"), IDC_WASH_Y_LABEL, this), 0, 0);
    wgrid->addWidget(MakeEdit(IDC_WASH_Y, this), 0, 1);
    wgrid->addWidget(MakeLabel(QStringLiteral("上下:"), IDC_WASH_Z_LABEL, this), 1, 0);
    wgrid->addWidget(MakeEdit(IDC_WASH_Z, this), 1, 1);
    wgrid->addWidget(MakeButton(IDC_WASH_GO, QStringLiteral("转"), [this] { OnMoveToWash(); }, this), 0, 2);
    Grid()->addWidget(wash, 1, 1);

    auto *needle = new QGroupBox(QStringLiteral("针上下位置"), this);
    auto *ngrid = new QGridLayout(needle);
    ngrid->addWidget(MakeLabel(QStringLiteral("混匀时:"), 0, needle), 0, 0);
    ngrid->addWidget(MakeEdit(IDC_MIX_Z, needle), 0, 1);
    // Both radio buttons have the same parent, so Qt keeps them mutually exclusive without a
    // button group.
    auto *useSensor = new QRadioButton(QStringLiteral("碰到液面后, 再向下走"), needle);
    useSensor->setObjectName(ControlName(IDC_USE_SENSOR));
    auto *straight = new QRadioButton(QStringLiteral("不用传感器, 直接向下走"), needle);
    straight->setObjectName(ControlName(IDC_STRAIGHT));
    ngrid->addWidget(useSensor, 1, 0);
    ngrid->addWidget(MakeEdit(IDC_FURTHER, needle), 1, 1);
    ngrid->addWidget(MakeLabel(QStringLiteral("步"), 0, needle), 1, 2);
    ngrid->addWidget(straight, 2, 0);
    ngrid->addWidget(MakeEdit(IDC_STRAIGHT_STEPS, needle), 2, 1);
    ngrid->addWidget(MakeLabel(QStringLiteral("步"), 0, needle), 2, 2);
    ngrid->addWidget(MakeLabel(QStringLiteral("传感器灵敏度"), 0, needle), 3, 0);
    ngrid->addWidget(MakeEdit(IDC_SENSITIVITY, needle), 3, 1);
    Grid()->addWidget(needle, 2, 0);

    auto *wizardRow = new QWidget(this);
    auto *row = new QHBoxLayout(wizardRow);
    row->addWidget(MakeButton(IDC_WIZARD, QStringLiteral("启动向导"), [this] { OnPositionWizard(); }, wizardRow));
    row->addStretch();
    Grid()->addWidget(wizardRow, 2, 1);
}

void C485PosPage::OnInitDialog()
{
    const CModelInfo &model = Model();
    // Holes are numbered through all rings, and each label shows the first hole of its ring. Sizes
    // 30, 20 and 0 give 1, 31 and 51, with the third row then hidden.
    int hole = 1;
    for (int i = 0; i < 3; ++i) {
        const int size = RingSize(model, i);
        SetDlgItemText(kRings[i].label, QStringLiteral("孔%1").arg(hole));
        hole += size;
        if (size == 0) {
            for (int id : {kRings[i].label, kRings[i].x, kRings[i].y, kRings[i].go})
                ShowDlgItem(id, false);
        }
    }
    // Hiding affects the display only: DoDataExchange still includes these edits, whatever the
    // model.
    if (!model.bCapillary) {
        for (int id : {IDC_CAPILLARY_LABEL, IDC_CAPILLARY_Y, IDC_CAPILLARY_Z, IDC_CAPILLARY_GO})
            ShowDlgItem(id, false);
    }
    // The wash position belongs to the cone plate, so its controls disappear along with the
    // plate's own.
    if (!model.bConePlate) {
        for (int id : {IDC_WASH_GROUP, IDC_WASH_Y_LABEL, IDC_WASH_Z_LABEL, IDC_WASH_Y, IDC_WASH_Z,
                       IDC_WASH_GO, IDC_CONE_LABEL, IDC_CONE_Y, IDC_CONE_Z, IDC_CONE_GO})
            ShowDlgItem(id, false);
    }
}

// Works on an encoded copy of the parameters, and the real ones change only at the final decode. A
// bad entry or a missing radio button therefore leaves them as they were.
void C485PosPage::DoDataExchange(CDataExchange &dx)
{
    CMotorParams &params = Bus().MotorUnit()->MotorParams();
    if (dx.m_bFailed)
        return;
    // Starting from the current bytes matters because the table does not cover the whole block:
    // bytes 55 to 62 and 79 to 82, for example, have no edit and keep their encoded content.
    QByteArray block = params.encode();
    ExchangeBlockBytes(dx, block,
                       {{12, BlockField::Speed, IDC_X_MIN, IDC_X_MAX, IDC_X_STEP},
                        {17, BlockField::Speed, IDC_Y_MIN, IDC_Y_MAX, IDC_Y_STEP},
                        {22, BlockField::Speed, IDC_Z_MIN, IDC_Z_MAX, IDC_Z_STEP},
                        {27, BlockField::I32, IDC_RING1_X},
                        {31, BlockField::I32, IDC_RING2_X},
                        {35, BlockField::I32, IDC_RING3_X},
                        {39, BlockField::I32, IDC_RING1_Y},
                        {43, BlockField::I32, IDC_RING2_Y},
                        {47, BlockField::I32, IDC_RING3_Y},
                        {51, BlockField::I32, IDC_REVOLUTION},
                        {63, BlockField::I32, IDC_CONE_Y},
                        {67, BlockField::I32, IDC_CAPILLARY_Y},
                        {71, BlockField::I32, IDC_CONE_Z},
                        {75, BlockField::I32, IDC_CAPILLARY_Z},
                        {83, BlockField::I32, IDC_WASH_Y},
                        {87, BlockField::I32, IDC_WASH_Z},
                        {92, BlockField::I32, IDC_FURTHER},
                        {96, BlockField::I32, IDC_STRAIGHT_STEPS},
                        {100, BlockField::U16, IDC_SENSITIVITY},
                        {102, BlockField::I32, IDC_MIX_Z}});
    // Plasma descent mode (byte 91): the first button for any value but 0.
    auto *useSensor = qobject_cast<QRadioButton *>(dx.Control(IDC_USE_SENSOR));
    auto *straight = qobject_cast<QRadioButton *>(dx.Control(IDC_STRAIGHT));
    // byte 91 is handled outside the table because it is a choice between two buttons, not a
    // number in an edit.
    if (dx.m_bFailed || !useSensor || !straight)
        return;
    if (dx.m_bSaveAndValidate) {
        // Saving reduces the mode to 0 or 1: a block that held 2 shows the first button and is
        // stored as 1.
        block[91] = char(useSensor->isChecked() ? 1 : 0);
        params.decode(block);
    } else {
        (block.at(91) != 0 ? useSensor : straight)->setChecked(true);
    }
}

// Sends one move and returns while the unit may still be under way. Mask 7 moves all three axes; 6
// leaves the turntable out, so x is then unused and callers pass 0.
void C485PosPage::MoveAndShow(int mask, int x, int y, int z)
{
    CDeviceMotor *motor = Bus().MotorUnit();
    // Only the move: these buttons do not wait for the unit.
    RunHandler([&] { Send([&] { return motor->MoveTo(mask, x, y, z); }); });
}

// UpdateData stores the whole page, so an invalid entry in any exchanged edit prevents the move.
// Each ring has its own turntable and arm coordinates, while the needle depth mixZ is common to
// all.
void C485PosPage::OnMoveToRing(int ring)
{
    if (!UpdateData(true))
        return;
    const CMotorParams &p = Bus().MotorUnit()->MotorParams();
    MoveAndShow(7, p.ringX[size_t(ring)], p.ringY[size_t(ring)], p.mixZ);
}

// The turntable stays where it is, as the wash position is defined by arm and needle alone.
void C485PosPage::OnMoveToWash()
{
    if (!UpdateData(true))
        return;
    const CMotorParams &p = Bus().MotorUnit()->MotorParams();
    MoveAndShow(6, 0, p.washY, p.washZ);
}

// which must be 0 or 1, as it indexes the two stored sample positions directly.
void C485PosPage::OnMoveToAdd(int which)
{
    if (!UpdateData(true))
        return;
    const CMotorParams &p = Bus().MotorUnit()->MotorParams();
    MoveAndShow(6, 0, p.addY[size_t(which)], p.addZ[size_t(which)]);
}

// Measures a position the user sets by hand and returns it in steps as turntable, arm, needle. It
// uses Send and WaitReady and so has to be called inside RunHandler. On cancel it returns false,
// leaves steps unchanged and makes no move, with the motors still released.
bool C485PosPage::Teach(const QString &prompt, int mask, int (&steps)[3])
{
    CDeviceMotor *motor = Bus().MotorUnit();
    Send([&] { return motor->ReleaseMotors(true); });
    if (AfxMessageBox(prompt, MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
        return false;
    // The drive back to 0 is the measurement itself. The wait is needed because the last steps are
    // only complete once the move has ended.
    Send([&] { return motor->MoveTo(mask, 0, 0, 0); });
    WaitReady(motor);
    int x = 0, y = 0, z = 0;
    Send([&] { return motor->ReadLastSteps(&x, &y, &z); });
    // The way back is the position with the opposite sign: a return of -1500 steps means the axis
    // stood at 1500. Axes outside the mask were not driven, so callers using mask 6 ignore
    // steps[0].
    steps[0] = -x;
    steps[1] = -y;
    steps[2] = -z;
    return true;
}

// Guides the user through the positions the model has: rings, then wash, then sample positions.
// Each result is written into the parameters as soon as it is taught, so cancelling at a later
// prompt keeps the earlier ones.
void C485PosPage::OnPositionWizard()
{
    // Typed entries must be stored first, because UpdateData(false) after each step rewrites the
    // edits from the parameters and would discard them.
    if (!UpdateData(true))
        return;
    CMotorParams &p = Bus().MotorUnit()->MotorParams();
    const CModelInfo &model = Model();
    RunHandler(
        [&] {
            int s[3] = {0, 0, 0};
            int hole = 1;
            // Stops at the first ring of size 0, so rings after an empty one are not asked for.
            for (int i = 0; i < 3 && RingSize(model, i) > 0; ++i) {
                if (!Teach(QStringLiteral("请将针放到孔位%1底部.").arg(hole), 7, s))
                    return;
                p.ringX[size_t(i)] = s[0];
                p.ringY[size_t(i)] = s[1];
                p.mixZ = s[2];   // the last ring taught sets the mixing height
                UpdateData(false);
                // Moves on to the next ring's first hole: with ring sizes 30 and 20, the prompts
                // name hole 1 and hole 31.
                hole += RingSize(model, i);
            }
            if (model.bConePlate) {
                // Mask 6 leaves the turntable alone, since only the arm and needle values are kept
                // from here on.
                if (!Teach(QStringLiteral("请将针放到清洗针位."), 6, s))
                    return;
                p.washY = s[1];
                p.washZ = s[2];
                UpdateData(false);
            }
            // The order is the index into addY and addZ: cone plate 0, capillary 1. A position the
            // model lacks is skipped without shifting the index, so a model with only a capillary
            // still stores into entry 1.
            const struct
            {
                bool present;
                const char *name;
            } adds[2] = {{model.bConePlate, "锥板"}, {model.bCapillary, "毛细管"}};
            for (size_t k = 0; k < 2; ++k) {
                if (!adds[k].present)
                    continue;
                if (!Teach(QStringLiteral("请将针放到%1加样位.").arg(QString::fromUtf8(adds[k].name)), 6, s))
                    return;
                p.addY[k] = s[1];
                p.addZ[k] = s[2];
                UpdateData(false);
            }
        },
        true);
}
