/*
 * Shows and edits the two capillary rinse numbers held in the pump unit's parameter block.
 * BuildControls creates one edit for each number. DoDataExchange ties the edits by control id to
 * byte 85 (a single byte) and bytes 86 to 89, in whichever direction the exchange runs.
 */
#include "pages/C485CleanCapillaryPage.h"

#include "analyser/CCmd485.h"
#include "analyser/CDevicePump.h"
#include "pages/BlockExchange.h"

#include <QGridLayout>
#include <QGroupBox>

C485CleanCapillaryPage::C485CleanCapillaryPage(CCmd485 &bus)
    : C485PropertyPage(IDD, QStringLiteral("清洗毛细管"), bus)
{
}

void C485CleanCapillaryPage::BuildControls()
{
    auto *group = new QGroupBox(QStringLiteral("清洗毛细管"), this);
    auto *grid = new QGridLayout(group);
    grid->addWidget(MakeLabel(QStringLiteral("进水次数:"), 0, group), 0, 0);
    grid->addWidget(MakeEdit(IDC_FILLINGS, group), 0, 1);
    grid->addWidget(MakeLabel(QStringLiteral("进水步数:"), 0, group), 1, 0);
    grid->addWidget(MakeEdit(IDC_FILL_STEPS, group), 1, 1);
    Grid()->addWidget(group, 0, 0);
}

void C485CleanCapillaryPage::DoDataExchange(CDataExchange &dx)
{
    ExchangeBlock(dx, Bus().PumpUnit()->PumpParams(),
                  {{85, BlockField::U8, IDC_FILLINGS}, {86, BlockField::I32, IDC_FILL_STEPS}});
}
