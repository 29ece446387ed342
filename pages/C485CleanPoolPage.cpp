/*
 * Edits cleaning values in the pump unit's block and temperature control values in the test unit's
 * block. DoDataExchange moves both sets between edits and blocks, checking the clock frequency
 * before it touches either. The two temperature buttons bypass the blocks: one fills the edits
 * from the test unit, the other sends the edits to it. The test unit may be absent, so each path
 * that uses it tests the pointer first.
 */
#include "pages/C485CleanPoolPage.h"

#include "analyser/CCmd485.h"
#include "analyser/CDevicePump.h"
#include "analyser/CDeviceTest.h"
#include "pages/BlockExchange.h"

#include <QGridLayout>
#include <QGroupBox>

#include <cmath>

C485CleanPoolPage::C485CleanPoolPage(CCmd485 &bus) : C485PropertyPage(IDD, QStringLiteral("清洗池/温度"), bus)
{
}

void C485CleanPoolPage::BuildControls()
{
    QGroupBox *pool = MakeSpeedGroup(QStringLiteral("清洗池"),
                                     {{QStringLiteral("进水速度"), 0, IDC_FILL_MIN, IDC_FILL_MAX, IDC_FILL_STEP},
                                      {QStringLiteral("排水速度"), 0, IDC_DRAIN_MIN, IDC_DRAIN_MAX, IDC_DRAIN_STEP}});
    auto *grid = static_cast<QGridLayout *>(pool->layout());
    // Each entry becomes one label and edit row. The labels are narrow strings, which is why they
    // pass through fromUtf8 below.
    const struct
    {
        const char *label;
        int id;
    } rows[] = {
        {"进水步数:", IDC_FILL_STEPS},
        {"排水步数:", IDC_DRAIN_STEPS},
        {"最后一次排水步数:", IDC_LAST_DRAIN},
        {"全血清洗次数:", IDC_WHOLE_BLOOD_ROUNDS},
        {"血浆清洗次数:", IDC_PLASMA_ROUNDS},
        {"切血盘驱动力:", IDC_DISC_FORCE},
        {"切血盘旋转时间(秒):", IDC_DISC_SECONDS},
    };
    // Rows up to 2 belong to the speed group's own content, so the seven extra rows take 3 to 9.
    int r = 3;
    for (const auto &row : rows) {
        grid->addWidget(MakeLabel(QString::fromUtf8(row.label), 0, pool), r, 0);
        grid->addWidget(MakeEdit(row.id, pool), r, 1);
        ++r;
    }
    Grid()->addWidget(pool, 0, 0);

    auto *temperature = new QGroupBox(QStringLiteral("温度控制"), this);
    auto *tgrid = new QGridLayout(temperature);
    auto *pid = new QGroupBox(QStringLiteral("PID参数"), temperature);
    auto *pgrid = new QGridLayout(pid);
    const struct
    {
        const char *label;
        int id;
    } gains[] = {{"Kp", IDC_KP}, {"Ki", IDC_KI}, {"Kd", IDC_KD}};
    r = 0;
    for (const auto &g : gains) {
        pgrid->addWidget(MakeLabel(QString::fromUtf8(g.label), 0, pid), r, 0);
        pgrid->addWidget(MakeEdit(g.id, pid), r, 1);
        ++r;
    }
    tgrid->addWidget(pid, 0, 0, 1, 2);
    tgrid->addWidget(MakeLabel(QStringLiteral("传感器零偏(1/10℃):"), 0, temperature), 1, 0);
    tgrid->addWidget(MakeEdit(IDC_ZERO_OFFSET, temperature), 1, 1);
    tgrid->addWidget(MakeLabel(QStringLiteral("设定温度(1/10℃):"), 0, temperature), 2, 0);
    tgrid->addWidget(MakeEdit(IDC_SET_TEMPERATURE, temperature), 2, 1);
    tgrid->addWidget(MakeLabel(QStringLiteral("时钟频率(Hz)"), 0, temperature), 3, 0);
    tgrid->addWidget(MakeEdit(IDC_CLOCK, temperature), 3, 1);
    tgrid->addWidget(MakeButton(IDC_READ_TEMPERATURE, QStringLiteral("读取"), [this] { OnReadTemperatureControl(); }, temperature), 4, 0);
    tgrid->addWidget(MakeButton(IDC_WRITE_TEMPERATURE, QStringLiteral("设置"), [this] { OnWriteTemperatureControl(); }, temperature), 4, 1);
    Grid()->addWidget(temperature, 0, 1);
}

void C485CleanPoolPage::DoDataExchange(CDataExchange &dx)
{
    // Point times are divided by the clock: a block without one could not measure. Checked
    // first, so that a refused entry leaves every block as it was.
    if (dx.m_bSaveAndValidate && Bus().TestUnit()) {
        // A trial read into a local: nothing is stored yet, and text that does not parse has
        // already marked the exchange as failed.
        float clock = 0;
        DDX_Text(dx, IDC_CLOCK, clock);
        // Zero, negative numbers and NaN fail the first comparison; infinity passes it and is
        // caught by isfinite. The m_bFailed test keeps a second message from following a parse
        // failure.
        if (!dx.m_bFailed && !(clock > 0 && std::isfinite(clock)))
            dx.Fail(IDC_CLOCK, QStringLiteral("时钟频率必须大于0!"));
    }
    ExchangeBlock(dx, Bus().PumpUnit()->PumpParams(),
                  {{26, BlockField::Speed, IDC_FILL_MIN, IDC_FILL_MAX, IDC_FILL_STEP},
                   {31, BlockField::Speed, IDC_DRAIN_MIN, IDC_DRAIN_MAX, IDC_DRAIN_STEP},
                   {36, BlockField::I32, IDC_FILL_STEPS},
                   {40, BlockField::I32, IDC_DRAIN_STEPS},
                   {44, BlockField::I32, IDC_LAST_DRAIN},
                   {48, BlockField::U8, IDC_WHOLE_BLOOD_ROUNDS},
                   {49, BlockField::U8, IDC_PLASMA_ROUNDS},
                   {50, BlockField::I16, IDC_DISC_FORCE},
                   {52, BlockField::I16, IDC_DISC_SECONDS}});
    // Without a test unit the temperature edits are neither filled nor stored, and the clock check
    // above is skipped as well. The pump values are exchanged either way.
    if (CDeviceTest *test = Bus().TestUnit())
        ExchangeBlock(dx, test->TestParams(),
                      {{12, BlockField::F32, IDC_KP},
                       {16, BlockField::F32, IDC_KI},
                       {20, BlockField::F32, IDC_KD},
                       {24, BlockField::I16, IDC_ZERO_OFFSET},
                       {26, BlockField::I16, IDC_SET_TEMPERATURE},
                       {28, BlockField::F32, IDC_CLOCK}});
}

void C485CleanPoolPage::OnReadTemperatureControl()
{
    CDeviceTest *test = Bus().TestUnit();
    if (!test)
        return;
    float kp = 0, ki = 0, kd = 0;
    int zeroOffset = 0, setTemperature = 0;
    // Into the edits only: the block takes them at the page's next exchange.
    RunHandler([&] {
        // Both queries are made before the first edit is written. The clock edit is left alone,
        // since neither query returns it.
        Send([&] { return test->ReadTemperatureControl(&kp, &ki, &kd, &zeroOffset); });
        Send([&] { return test->ReadTemperatureParam(&setTemperature); });
        SetDlgItemText(IDC_KP, DataExchangeText::FloatText(kp));
        SetDlgItemText(IDC_KI, DataExchangeText::FloatText(ki));
        SetDlgItemText(IDC_KD, DataExchangeText::FloatText(kd));
        SetDlgItemInt(IDC_ZERO_OFFSET, zeroOffset);
        SetDlgItemInt(IDC_SET_TEMPERATURE, setTemperature);
    });
}

// Sends what is typed in the temperature edits straight to the test unit. The clock is not part of
// either command, so it is neither read nor checked here.
void C485CleanPoolPage::OnWriteTemperatureControl()
{
    CDeviceTest *test = Bus().TestUnit();
    if (!test)
        return;
    float kp = 0, ki = 0, kd = 0;
    int zeroOffset = 0, setTemperature = 0;
    // A private exchange over five edits, used instead of UpdateData so that no block changes and
    // a bad entry elsewhere on the page does not matter. All five are parsed before anything is
    // sent.
    CDataExchange dx(this, true);
    DDX_Text(dx, IDC_KP, kp);
    DDX_Text(dx, IDC_KI, ki);
    DDX_Text(dx, IDC_KD, kd);
    DDX_Text(dx, IDC_ZERO_OFFSET, zeroOffset);
    DDX_Text(dx, IDC_SET_TEMPERATURE, setTemperature);
    if (dx.m_bFailed)
        return;
    // Both frames carry four hex digits: only the low 16 bits of the integers go out.
    RunHandler([&] {
        // An entry of -5 fits and is sent unchanged, while 70000 is reduced to 70000 - 65536 =
        // 4464.
        Send([&] { return test->SetTemperatureControl(kp, ki, kd, short(zeroOffset), false); });
        Send([&] { return test->SetTemperatureParam(short(setTemperature)); });
    });
}
