/*
 * Edits the needle rinse values in the pump unit's parameter block: two speed rows and one step
 * count. BuildControls creates the edits and DoDataExchange pairs their ids with byte offsets, so
 * an id must appear in both.
 */
#include "pages/C485CleanNeedlePage.h"

#include "analyser/CCmd485.h"
#include "analyser/CDevicePump.h"
#include "pages/BlockExchange.h"

#include <QGridLayout>
#include <QGroupBox>

C485CleanNeedlePage::C485CleanNeedlePage(CCmd485 &bus) : C485PropertyPage(IDD, QStringLiteral("清洗针"), bus)
{
}

void C485CleanNeedlePage::BuildControls()
{
    QGroupBox *group = MakeSpeedGroup(QStringLiteral("清洗针"),
                                      {{QStringLiteral("进水速度"), 0, IDC_FILL_MIN, IDC_FILL_MAX, IDC_FILL_STEP},
                                       {QStringLiteral("排水速度"), 0, IDC_DRAIN_MIN, IDC_DRAIN_MAX, IDC_DRAIN_STEP}});
    // The cast is unchecked: it relies on MakeSpeedGroup laying its group out as a grid, with row
    // 3 free below the two speeds.
    auto *grid = static_cast<QGridLayout *>(group->layout());
    grid->addWidget(MakeLabel(QStringLiteral("进水步数:"), 0, group), 3, 0);
    grid->addWidget(MakeEdit(IDC_FILL_STEPS, group), 3, 1);
    Grid()->addWidget(group, 0, 0);
}

void C485CleanNeedlePage::DoDataExchange(CDataExchange &dx)
{
    ExchangeBlock(dx, Bus().PumpUnit()->PumpParams(),
                  {{12, BlockField::Speed, IDC_FILL_MIN, IDC_FILL_MAX, IDC_FILL_STEP},
                   {17, BlockField::Speed, IDC_DRAIN_MIN, IDC_DRAIN_MAX, IDC_DRAIN_STEP},
                   {22, BlockField::I32, IDC_FILL_STEPS}});
}
