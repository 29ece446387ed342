#include "pages/C485TestPage.h"

#include "analyser/CCmd485.h"
#include "analyser/CDeviceTest.h"
#include "pages/DataExchange.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>

C485TestPage::C485TestPage(CCmd485 &bus) : C485PropertyPage(IDD, QStringLiteral("测试组件"), bus)
{
}

void C485TestPage::BuildControls()
{
    Grid()->addWidget(MakeIdentity(), 0, 0);
    auto *disc = new QGroupBox(QStringLiteral("切血盘"), this);
    auto *row = new QHBoxLayout(disc);
    row->addWidget(MakeLabel(QStringLiteral("驱动力输出:"), 0, disc));
    row->addWidget(MakeEdit(IDC_FORCE, disc));
    row->addWidget(MakeButton(IDC_RUN, QStringLiteral("转"), [this] { OnRunDisc(); }, disc));
    row->addWidget(MakeButton(IDC_STOP, QStringLiteral("停"), [this] { OnStopDisc(); }, disc));
    Grid()->addWidget(disc, 1, 0);
}

void C485TestPage::OnInitDialog()
{
    // What the unit answered to its last version query; nothing is sent.
    ShowIdentity(Bus().TestUnit());
}

void C485TestPage::DoDataExchange(CDataExchange &dx)
{
    DDX_Text(dx, IDC_FORCE, m_nForce);
}

void C485TestPage::SendDisc(bool on)
{
    CDeviceTest *unit = Bus().TestUnit();
    if (!unit)
        return;
    // The frame carries four hex digits: only the low 16 bits of the force reach the unit.
    const short force = short(m_nForce & 0xFFFF);
    RunHandler([&] { Send([&] { return unit->SetCuttingDisc(on, force); }); });
}

void C485TestPage::OnRunDisc()
{
    if (!UpdateData(true))
        return;
    SendDisc(true);
}

void C485TestPage::OnStopDisc()
{
    // The force as it was last exchanged: an edit not yet taken plays no part.
    SendDisc(false);
}
