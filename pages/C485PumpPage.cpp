/*
 * Lays out the pump unit's page and turns its four step buttons into relative moves of one axis. A
 * table pairs each button with its step edit, axis and direction, and all four end in OnStepMove,
 * which reads the position, offsets one axis and waits for the motion to finish.
 */
#include "pages/C485PumpPage.h"

#include "analyser/CCmd485.h"
#include "analyser/CDevicePump.h"

#include <QGridLayout>
#include <QGroupBox>

C485PumpPage::C485PumpPage(CCmd485 &bus) : AxisUnitPage(IDD, QStringLiteral("泵组件"), bus)
{
}

CDeviceMotor *C485PumpPage::Unit() const
{
    return Bus().PumpUnit();
}

void C485PumpPage::BuildControls()
{
    Grid()->addWidget(MakeIdentity(), 0, 0, 1, 2);
    Grid()->addWidget(MakeSpeeds({QStringLiteral("X(排水)"), QStringLiteral("Y(进水)"),
                                  QStringLiteral("Z(针进水)")}),
                      1, 0, 1, 2);
    Grid()->addWidget(MakePositions(), 2, 0);

    auto *moves = new QGroupBox(QStringLiteral("步数"), this);
    auto *grid = new QGridLayout(moves);
    const struct
    {
        int button, steps;
        const char *text;
        int axis, sign;
    } rows[] = {
        {IDC_CELL_DRAIN, IDC_CELL_DRAIN_STEPS, "机芯排水", 0, +1},
        {IDC_CELL_FILL, IDC_CELL_FILL_STEPS, "机芯进水", 1, -1},
        {IDC_NEEDLE_DRAIN, IDC_NEEDLE_DRAIN_STEPS, "针排水", 2, +1},
        {IDC_NEEDLE_FILL, IDC_NEEDLE_FILL_STEPS, "针进水", 2, -1},
    };
    int r = 0;
    for (const auto &row : rows) {
        grid->addWidget(MakeEdit(row.steps, moves), r, 0);
        // Copied out of the row because the lambda outlives this local table.
        const int steps = row.steps, axis = row.axis, sign = row.sign;
        grid->addWidget(MakeButton(row.button, QString::fromUtf8(row.text),
                                   [this, steps, axis, sign] { OnStepMove(steps, axis, sign); }, moves),
                        r, 1);
        ++r;
    }
    Grid()->addWidget(moves, 2, 1);
    Grid()->addWidget(MakeValves(), 3, 0);
    Grid()->addWidget(MakeUnitButtons(QStringLiteral("读取运行步数")), 3, 1);
}

void C485PumpPage::OnInitDialog()
{
    InitAxes();
}

void C485PumpPage::OnStepMove(int stepsId, int axis, int sign)
{
    // Used without a null check: the sheet adds this page only when the bus has a pump unit.
    CDeviceMotor *unit = Unit();
    RunHandler(
        [&] {
            int n = 0;
            // A refused entry ends the handler before anything is sent.
            if (!ReadInt(stepsId, n))
                return;
            int p[3] = {0, 0, 0};
            Send([&] { return unit->ReadPosition(&p[0], &p[1], &p[2]); });
            p[axis] += sign * n;
            // The target is computed once from the position read, so a repeated send does not add
            // the steps again. Filling the cell by 200 from Y = 5000 gives p[1] = 4800 and mask 1
            // << 1 = 2.
            Send([&] { return unit->MoveTo(1 << axis, p[0], p[1], p[2]); });
            WaitReady(unit);
        },
        true);
}
