/*
 * Edits the mixing and sampling values in the pump unit's parameter block. BuildControls makes the
 * edits for every model, OnInitDialog then hides those that the current model does not use, and
 * DoDataExchange ties each edit to its byte offset, hidden or not.
 */
#include "pages/C485AddMixPage.h"

#include "analyser/CCmd485.h"
#include "analyser/CDevicePump.h"
#include "model/CModelInfo.h"
#include "pages/BlockExchange.h"

#include <QGridLayout>
#include <QGroupBox>

C485AddMixPage::C485AddMixPage(CCmd485 &bus) : C485PropertyPage(IDD, QStringLiteral("加样和混匀"), bus)
{
}

void C485AddMixPage::BuildControls()
{
    // The 0 stands where AxisUnitPage passes the id of a check box. Only the mixing row has a
    // label id, because OnInitDialog renames it.
    Grid()->addWidget(MakeSpeedGroup(QStringLiteral("速度"),
                                     {{QStringLiteral("混匀速度"), 0, IDC_MIX_MIN, IDC_MIX_MAX, IDC_MIX_STEP, IDC_MIX_LABEL},
                                      {QStringLiteral("加样速度"), 0, IDC_ADD_MIN, IDC_ADD_MAX, IDC_ADD_STEP}}),
                      0, 0);
    auto *volumes = new QGroupBox(QStringLiteral("加样量"), this);
    auto *grid = new QGridLayout(volumes);
    // A label has an id only where OnInitDialog may hide its row; a row that is to be hidden later
    // needs one too, or its text would stay behind without the edit.
    const struct
    {
        const char *label;
        int labelId, id;
    } rows[] = {
        {"吸入时每步uL数", 0, IDC_ASPIRATE},
        {"吐出时每步uL数", IDC_DISPENSE_LABEL, IDC_DISPENSE},
        {"吸吐量(uL)", IDC_MIX_VOLUME_LABEL, IDC_MIX_VOLUME},
        {"混匀次数", IDC_MIX_COUNT_LABEL, IDC_MIX_COUNT},
        {"加样时每步uL数", 0, IDC_SAMPLING},
        {"加样量(uL)", IDC_SAMPLE_VOLUME_LABEL, IDC_SAMPLE_VOLUME},
        {"全血补偿量(uL)", IDC_COMPENSATION_LABEL, IDC_COMPENSATION},
        {"毛细管加样量(uL)", IDC_CAPILLARY_LABEL, IDC_CAPILLARY_VOLUME},
    };
    int r = 0;
    for (const auto &row : rows) {
        grid->addWidget(MakeLabel(QString::fromUtf8(row.label), row.labelId, volumes), r, 0);
        grid->addWidget(MakeEdit(row.id, volumes), r, 1);
        ++r;
    }
    Grid()->addWidget(volumes, 1, 0);
}

void C485AddMixPage::OnInitDialog()
{
    // The two model checks are independent: a model with neither feature loses the capillary row
    // as well as the rows below.
    if (!Model().bCapillary) {
        ShowDlgItem(IDC_CAPILLARY_LABEL, false);
        ShowDlgItem(IDC_CAPILLARY_VOLUME, false);
    }
    if (!Model().bConePlate) {
        // Plasma only, in the capillary: no mixing and no cell sample. The hidden fields
        // are still exchanged, so their values pass through unchanged.
        SetDlgItemText(IDC_MIX_LABEL, QStringLiteral("吸样速度"));
        for (int id : {IDC_DISPENSE_LABEL, IDC_DISPENSE, IDC_MIX_VOLUME_LABEL, IDC_MIX_VOLUME,
                       IDC_MIX_COUNT_LABEL, IDC_MIX_COUNT, IDC_SAMPLE_VOLUME_LABEL, IDC_SAMPLE_VOLUME,
                       IDC_COMPENSATION_LABEL, IDC_COMPENSATION})
            ShowDlgItem(id, false);
    }
}

void C485AddMixPage::DoDataExchange(CDataExchange &dx)
{
    // The offsets and widths must match the block's encoding. Sorted by offset they join without a
    // gap: the mixing profile takes 54-58, the floats 59-62 and 63-66, the volume 67-68, the count
    // 69, the sampling profile 70-74, and so on up to byte 84. A wrong width would therefore
    // overwrite the neighbouring value.
    ExchangeBlock(dx, Bus().PumpUnit()->PumpParams(),
                  {{54, BlockField::Speed, IDC_MIX_MIN, IDC_MIX_MAX, IDC_MIX_STEP},
                   {70, BlockField::Speed, IDC_ADD_MIN, IDC_ADD_MAX, IDC_ADD_STEP},
                   {59, BlockField::F32, IDC_ASPIRATE},
                   {63, BlockField::F32, IDC_DISPENSE},
                   {67, BlockField::I16, IDC_MIX_VOLUME},
                   {69, BlockField::U8, IDC_MIX_COUNT},
                   {75, BlockField::F32, IDC_SAMPLING},
                   {79, BlockField::I16, IDC_SAMPLE_VOLUME},
                   {81, BlockField::I16, IDC_COMPENSATION},
                   {83, BlockField::I16, IDC_CAPILLARY_VOLUME}});
}
