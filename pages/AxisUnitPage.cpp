/*
 * Connects the edits and buttons of a three-axis unit page to the commands of its CDeviceMotor.
 * The handlers that use entries first exchange the controls into the members, then send through
 * RunHandler, and the speed and position reads show the members again on success. The axis arrays
 * and the masks share one order, X, Y, Z. Moves, resets and valve changes also wait for the unit
 * to become ready.
 */
#include "pages/AxisUnitPage.h"

#include "analyser/CDeviceMotor.h"
#include "pages/DataExchange.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

int MaskOf(const int (&ticked)[3])
{
    // X is bit 0, Y bit 1 and Z bit 2, so X and Z ticked give 1 + 4 = 5.
    return (ticked[0] ? 1 : 0) | (ticked[1] ? 2 : 0) | (ticked[2] ? 4 : 0);
}

} // namespace

AxisUnitPage::AxisUnitPage(int idd, const QString &caption, CCmd485 &bus)
    : C485PropertyPage(idd, caption, bus)
{
}

void AxisUnitPage::DoDataExchange(CDataExchange &dx)
{
    // Index 0, 1, 2 means X, Y, Z in each of these tables, as in the members and in MaskOf.
    // Reordering one of them alone would tie an edit to another axis.
    static constexpr int speedChecks[3] = {IDC_SPEED_X, IDC_SPEED_Y, IDC_SPEED_Z};
    static constexpr int positionChecks[3] = {IDC_POS_X, IDC_POS_Y, IDC_POS_Z};
    static constexpr int positions[3] = {IDC_X, IDC_Y, IDC_Z};
    static constexpr int speeds[3][3] = {{IDC_X_MIN, IDC_X_MAX, IDC_X_STEP},
                                         {IDC_Y_MIN, IDC_Y_MAX, IDC_Y_STEP},
                                         {IDC_Z_MIN, IDC_Z_MAX, IDC_Z_STEP}};
    for (int i = 0; i < 3; ++i)
        DDX_Check(dx, speedChecks[i], m_bSpeed[i]);
    for (int i = 0; i < 3; ++i)
        DDX_Check(dx, positionChecks[i], m_bPosition[i]);
    for (int i = 0; i < 3; ++i)
        DDX_Text(dx, positions[i], m_nPosition[i]);
    for (int i = 0; i < 3; ++i) {
        DDX_TextUShort(dx, speeds[i][0], m_speed[i].minimum);
        DDX_TextUShort(dx, speeds[i][1], m_speed[i].maximum);
        DDX_Text(dx, speeds[i][2], m_speed[i].step);
    }
}

QWidget *AxisUnitPage::MakeSpeeds(const QString (&axes)[3])
{
    QGroupBox *group = MakeSpeedGroup(QStringLiteral("速度"),
                                      {{axes[0], IDC_SPEED_X, IDC_X_MIN, IDC_X_MAX, IDC_X_STEP},
                                       {axes[1], IDC_SPEED_Y, IDC_Y_MIN, IDC_Y_MAX, IDC_Y_STEP},
                                       {axes[2], IDC_SPEED_Z, IDC_Z_MIN, IDC_Z_MAX, IDC_Z_STEP}});
    // The cast is unchecked: MakeSpeedGroup has to lay its group out with a QGridLayout, or the
    // two calls below are undefined.
    auto *grid = static_cast<QGridLayout *>(group->layout());
    grid->addWidget(MakeButton(IDC_READ_SPEEDS, QStringLiteral("读取"), [this] { OnReadSpeeds(); }, group), 1, 4);
    grid->addWidget(MakeButton(IDC_SET_SPEEDS, QStringLiteral("设置"), [this] { OnSetSpeeds(); }, group), 2, 4);
    return group;
}

QWidget *AxisUnitPage::MakePositions()
{
    auto *group = new QGroupBox(QStringLiteral("位置"), this);
    auto *grid = new QGridLayout(group);
    const int checks[3] = {IDC_POS_X, IDC_POS_Y, IDC_POS_Z};
    const int edits[3] = {IDC_X, IDC_Y, IDC_Z};
    const char *names[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(MakeCheck(checks[i], QString::fromLatin1(names[i]), group), i, 0);
        grid->addWidget(MakeEdit(edits[i], group), i, 1);
    }
    grid->addWidget(MakeButton(IDC_READ_POSITION, QStringLiteral("读取"), [this] { OnReadPosition(); }, group), 0, 2);
    grid->addWidget(MakeButton(IDC_SET_POSITION, QStringLiteral("设置"), [this] { OnSetPosition(); }, group), 1, 2);
    return group;
}

QWidget *AxisUnitPage::MakeUnitButtons(const QString &lastStepsText)
{
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(MakeButton(IDC_RELEASE, QStringLiteral("释放"), [this] { OnRelease(); }, box));
    row->addWidget(MakeButton(IDC_RESET, QStringLiteral("复位"), [this] { OnReset(); }, box));
    row->addWidget(MakeButton(IDC_READ_LAST_STEPS, lastStepsText, [this] { OnReadLastSteps(); }, box));
    row->addStretch();
    return box;
}

QWidget *AxisUnitPage::MakeValves()
{
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    // MakeToggle is given no parent, unlike MakeButton, so the two buttons are moved into the box
    // by hand.
    QPushButton *one = MakeToggle(IDC_VALVE1, QStringLiteral("电磁阀1"), [this] { OnValves(); });
    QPushButton *two = MakeToggle(IDC_VALVE2, QStringLiteral("电磁阀2"), [this] { OnValves(); });
    one->setParent(box);
    two->setParent(box);
    row->addWidget(one);
    row->addWidget(two);
    row->addStretch();
    return box;
}

void AxisUnitPage::InitAxes()
{
    // The controls must exist by now, because both reads begin with an exchange. The position is
    // read even if reading the speeds failed.
    ShowIdentity(Unit());
    OnReadSpeeds();
    OnReadPosition();
}

void AxisUnitPage::OnReadSpeeds()
{
    // Brings the ticks and the typed positions into the members first. Otherwise the
    // UpdateData(false) at the end would put older values back over them. A refused entry stops
    // the read.
    if (!UpdateData(true))
        return;
    CDeviceMotor *unit = Unit();
    if (RunHandler([&] { Send([&] { return unit->ReadSpeeds(&m_speed[0], &m_speed[1], &m_speed[2]); }); }))
        UpdateData(false);
}

void AxisUnitPage::OnSetSpeeds()
{
    if (!UpdateData(true))
        return;
    CDeviceMotor *unit = Unit();
    // The three profiles always go out; the mask tells the unit which to apply.
    const int mask = MaskOf(m_bSpeed);
    // No WaitReady follows here, unlike after a move, a reset or a valve change.
    RunHandler([&] { Send([&] { return unit->SetSpeeds(mask, m_speed[0], m_speed[1], m_speed[2]); }); });
}

void AxisUnitPage::OnReadPosition()
{
    if (!UpdateData(true))
        return;
    CDeviceMotor *unit = Unit();
    // The edits are refreshed only when the handler succeeded; after a failure they keep what was
    // typed.
    if (RunHandler([&] {
            Send([&] { return unit->ReadPosition(&m_nPosition[0], &m_nPosition[1], &m_nPosition[2]); });
        }))
        UpdateData(false);
}

void AxisUnitPage::OnSetPosition()
{
    if (!UpdateData(true))
        return;
    CDeviceMotor *unit = Unit();
    // With only Y ticked the mask is 2, yet all three positions are passed along.
    const int mask = MaskOf(m_bPosition);
    RunHandler([&] {
        Send([&] { return unit->MoveTo(mask, m_nPosition[0], m_nPosition[1], m_nPosition[2]); });
        WaitReady(unit);
    });
}

void AxisUnitPage::OnRelease()
{
    // No exchange comes first, since no entry is used: an invalid text in an edit cannot keep the
    // motors from being released.
    CDeviceMotor *unit = Unit();
    RunHandler([&] { Send([&] { return unit->ReleaseMotors(true); }); });
}

void AxisUnitPage::OnReset()
{
    CDeviceMotor *unit = Unit();
    // The position edits keep their old numbers after a reset, until OnReadPosition is run.
    RunHandler([&] {
        Send([&] { return unit->Reset(); });
        WaitReady(unit);
    });
}

void AxisUnitPage::OnValves()
{
    // The buttons as the click left them.
    auto ticked = [this](int id) {
        auto *b = qobject_cast<QAbstractButton *>(GetDlgItem(id));
        return b && b->isChecked();
    };
    // Each click sends the state of both valves: valve 1 off and valve 2 on give 2. A button that
    // is not found counts as off.
    const int bits = (ticked(IDC_VALVE1) ? 1 : 0) | (ticked(IDC_VALVE2) ? 2 : 0);
    CDeviceMotor *unit = Unit();
    RunHandler([&] {
        Send([&] { return unit->SetValves(bits); });
        WaitReady(unit);
    });
}

void AxisUnitPage::OnReadLastSteps()
{
    CDeviceMotor *unit = Unit();
    int x = 0, y = 0, z = 0;
    // Into the edits only: the fields follow at the next exchange.
    if (RunHandler([&] { Send([&] { return unit->ReadLastSteps(&x, &y, &z); }); })) {
        // The counts share the edits with the positions. OnSetPosition exchanges first, so it
        // would then send these counts as positions unless they are typed over.
        SetDlgItemInt(IDC_X, x);
        SetDlgItemInt(IDC_Y, y);
        SetDlgItemInt(IDC_Z, z);
    }
}
