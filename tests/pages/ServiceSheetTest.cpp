// The service sheet as real widgets on simulated units: which pages a model gets, the
// exchange on leaving a page and on OK, and what Cancel and OK do to the blocks.
#include "ServiceFixture.h"

#include "analyser/ServiceDialogs.h"
#include "pages/C485AddMixPage.h"
#include "pages/C485CleanPoolPage.h"
#include "pages/C485PosPage.h"
#include "pages/ServiceDialogsInstall.h"
#include "support/ScreenSize.h"

#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>

namespace {

QStringList captions(const C485PropertySheet &sheet)
{
    QStringList list;
    for (C485PropertyPage *p : sheet.Pages())
        list << p->Caption();
    return list;
}

// Every block of the connection's units, byte for byte.
QByteArray blocks(CCmd485 &cmd)
{
    QByteArray all;
    if (cmd.TestUnit())
        all += cmd.TestUnit()->TestParams().encode();
    if (cmd.MotorUnit())
        all += cmd.MotorUnit()->MotorParams().encode();
    all += cmd.PumpUnit()->PumpParams().encode();
    return all;
}

} // namespace

class ServiceSheet : public ServiceFixture
{
protected:
    ServiceSheet() { InstallServiceDialogs(); }
    ~ServiceSheet() override
    {
        ServiceDialogs::SetSheetRunner({});
        ServiceDialogs::SetWizardRunner({});
    }
};

// One page per unit function the model has, in the sheet's order; building the sheet
// sends nothing, the first page talks to its unit once it is shown.
TEST_F(ServiceSheet, PagesFollowTheModel)
{
    const struct
    {
        const char *model;
        QStringList pages;
    } cases[] = {
        {"Avrel", {"测试组件", "泵组件", "清洗池/温度"}},
        {"AvrelPlus", {"测试组件", "泵组件", "清洗池/温度", "清洗毛细管"}},
        {"BexanM", {"控制组件", "泵组件", "通用参数", "加样和混匀", "清洗毛细管"}},
        {"DelmoPlus", {"测试组件", "控制组件", "泵组件", "通用参数", "加样和混匀", "清洗针", "清洗池/温度", "清洗毛细管"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        auto cmd = connected<CCmdPimbra>(c.model);
        C485PropertySheet sheet(*cmd);
        EXPECT_EQ(sheet.windowTitle(), "选项");
        EXPECT_EQ(captions(sheet), c.pages);
        EXPECT_TRUE(journal().isEmpty());
        EXPECT_EQ(sheet.GetActivePage(), sheet.Pages().first());
    }
}

// Cancel restores every block as it was, byte for byte, while a command sent from a page
// stays sent; nothing is written to the parameter file or the units.
TEST_F(ServiceSheet, CancelRestoresEveryBlock)
{
    auto cmd = connected<CCmdPimbra>("DelmoPlus");
    const QByteArray before = blocks(*cmd);
    host.answers.append([&](QDialog &dialog) {
        auto &sheet = dynamic_cast<C485PropertySheet &>(dialog);
        auto *pool = show(sheet, sheet.m_pCleanPoolPage);
        type(pool, C485CleanPoolPage::IDC_SET_TEMPERATURE, "380");
        type(pool, C485CleanPoolPage::IDC_DISC_FORCE, "1234");
        click(pool, C485CleanPoolPage::IDC_WRITE_TEMPERATURE);
        auto *pos = show(sheet, sheet.m_pPosPage);   // leaving the pool page stores its edits
        EXPECT_EQ(cmd->PumpUnit()->PumpParams().cuttingDiscForce, 1234);
        type(pos, C485PosPage::IDC_RING1_X, "-777");
        show(sheet, sheet.m_pAddMixPage);
        EXPECT_EQ(cmd->MotorUnit()->MotorParams().ringX[0], -777);
        return int(QDialog::Rejected);
    });
    cmd->ServiceSettings();
    EXPECT_EQ(host.shown, QStringList{"C485PropertySheet"});
    EXPECT_EQ(blocks(*cmd), before);
    EXPECT_EQ(frames('A', 'M'), QStringList{"AM 017C"});
    EXPECT_TRUE(TestEnv::prompter().messages().isEmpty());
    EXPECT_FALSE(QFile::exists(options.strSaveFolder + "Cmd485.setting"));
    for (const SimUnits::MemoryOp &op : sim.memoryJournal())
        EXPECT_NE(op.command, 'C');
}

// OK takes the page shown, writes "Cmd485.setting" and asks whether to write the units;
// a refused entry keeps the sheet open on its page.
TEST_F(ServiceSheet, OkStoresTheEditsAndAsks)
{
    auto cmd = connected<CCmdPimbra>("Bexani");
    host.answers.append([&](QDialog &dialog) {
        auto &sheet = dynamic_cast<C485PropertySheet &>(dialog);
        auto *mix = show(sheet, sheet.m_pAddMixPage);
        type(mix, C485AddMixPage::IDC_MIX_COUNT, "300");
        sheet.accept();
        EXPECT_EQ(sheet.result(), QDialog::Rejected);   // still open
        EXPECT_EQ(TestEnv::prompter().messages(), QStringList{"请输入一个介于 0 和 255 之间的整数。"});
        type(mix, C485AddMixPage::IDC_MIX_COUNT, "5");
        sheet.accept();
        return sheet.result();
    });
    TestEnv::prompter().answer(IDNO);
    cmd->ServiceSettings();
    EXPECT_EQ(cmd->PumpUnit()->PumpParams().mixCount, 5);
    EXPECT_EQ(TestEnv::prompter().messages(),
              (QStringList{"请输入一个介于 0 和 255 之间的整数。", "将更改保存到仪器?"}));
    EXPECT_TRUE(QFile::exists(options.strSaveFolder + "Cmd485.setting"));
    auto fresh = make<CCmdPimbra>("Bexani");
    ASSERT_TRUE(fresh->LoadSettings(QString()));
    EXPECT_EQ(fresh->PumpUnit()->PumpParams().mixCount, 5);
}

// A real number with a comma keeps the user on the sampling page; on a model without the
// cone-plate cell the hidden volumes pass through the exchange unchanged.
TEST_F(ServiceSheet, SamplingPageExchange)
{
    auto cmd = connected<CCmdPimbra>("BexanM");
    cmd->PumpUnit()->PumpParams().sampleVolume = 777;
    cmd->PumpUnit()->PumpParams().wholeBloodCompensation = -3;
    C485PropertySheet sheet(*cmd);
    auto *mix = show(sheet, sheet.m_pAddMixPage);
    EXPECT_EQ(item<QLabel>(mix, C485AddMixPage::IDC_MIX_LABEL)->text(), "吸样速度");
    EXPECT_TRUE(item<QWidget>(mix, C485AddMixPage::IDC_SAMPLE_VOLUME)->isHidden());
    EXPECT_FALSE(item<QWidget>(mix, C485AddMixPage::IDC_CAPILLARY_VOLUME)->isHidden());

    type(mix, C485AddMixPage::IDC_ASPIRATE, "0,5");
    const int active = int(sheet.Pages().indexOf(mix));
    EXPECT_FALSE(sheet.SetActivePage(0));
    EXPECT_EQ(sheet.GetActivePage(), mix);
    sheet.Tabs()->setCurrentIndex(0);   // a click on another tab
    EXPECT_EQ(sheet.Tabs()->currentIndex(), active);
    EXPECT_EQ(TestEnv::prompter().messages(), (QStringList{"请输入一个数字。", "请输入一个数字。"}));

    type(mix, C485AddMixPage::IDC_ASPIRATE, "0.4");
    sheet.accept();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(cmd->PumpUnit()->PumpParams().aspirateUlPerStep, 0.4f);
    EXPECT_EQ(cmd->PumpUnit()->PumpParams().sampleVolume, 777);
    EXPECT_EQ(cmd->PumpUnit()->PumpParams().wholeBloodCompensation, -3);
}

// The positions page: ring rows labelled by their first hole, rows and columns of absent
// parts hidden, and the descent mode's radio pair stored in byte 91.
TEST_F(ServiceSheet, PositionsPageLayoutAndDescentMode)
{
    const struct
    {
        const char *model;
        QStringList labels;
        bool thirdRing, cone, capillary;
    } cases[] = {
        {"Bexan", {"孔1", "孔31", "孔46"}, false, true, false},
        {"Delmo", {"孔1", "孔31", "孔61"}, true, true, false},
        {"BexanM", {"孔1", "孔31", "孔46"}, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        auto cmd = connected<CCmdPimbra>(c.model);
        C485PropertySheet sheet(*cmd);
        auto *pos = show(sheet, sheet.m_pPosPage);
        QStringList labels;
        for (int id : {C485PosPage::IDC_RING1_LABEL, C485PosPage::IDC_RING2_LABEL, C485PosPage::IDC_RING3_LABEL})
            labels << item<QLabel>(pos, id)->text();
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(!item<QWidget>(pos, C485PosPage::IDC_RING3_X)->isHidden(), c.thirdRing);
        EXPECT_EQ(!item<QWidget>(pos, C485PosPage::IDC_RING3_GO)->isHidden(), c.thirdRing);
        EXPECT_EQ(!item<QWidget>(pos, C485PosPage::IDC_WASH_Y)->isHidden(), c.cone);
        EXPECT_EQ(!item<QWidget>(pos, C485PosPage::IDC_CONE_GO)->isHidden(), c.cone);
        EXPECT_EQ(!item<QWidget>(pos, C485PosPage::IDC_CAPILLARY_Z)->isHidden(), c.capillary);

        CMotorParams &p = cmd->MotorUnit()->MotorParams();
        EXPECT_EQ(item<QRadioButton>(pos, C485PosPage::IDC_USE_SENSOR)->isChecked(), p.plasmaUseSensor != 0);
        item<QRadioButton>(pos, C485PosPage::IDC_STRAIGHT)->setChecked(true);
        EXPECT_TRUE(sheet.SetActivePage(0));
        EXPECT_EQ(p.plasmaUseSensor, 0);
    }
}

// Every page of an autosampler model with the capillary and of a single-position
// cone-plate model, as the sheet shows it after opening the page.
TEST_F(ServiceSheet, Renderings)
{
    for (const char *model : {"DelmoPlus", "Avrel"}) {
        auto cmd = connected<CCmdPimbra>(model);
        C485PropertySheet sheet(*cmd);
        for (int i = 0; i < sheet.Pages().size(); ++i) {
            ASSERT_TRUE(sheet.SetActivePage(i));
            render(sheet, QStringLiteral("service-sheet-%1-%2").arg(QString::fromLatin1(model)).arg(sheet.Pages()[i]->Idd()));
        }
    }
    EXPECT_TRUE(TestEnv::prompter().messages().isEmpty());
}

// On a 1400x900 screen the pool and temperature page shows the test unit's clock of 8 MHz
// in full, whole within its edit, and reads it back unchanged.
TEST_F(ServiceSheet, TheClockShowsInFull)
{
    if (!RunOnScreen(QSize(1400, 900)))
        return;
    auto cmd = connected<CCmdPimbra>("DelmoPlus");
    cmd->TestUnit()->TestParams().clockFrequency = 8000000.0f;
    C485PropertySheet sheet(*cmd);
    sheet.show();
    auto *pool = show(sheet, sheet.m_pCleanPoolPage);
    QLineEdit *clock = item<QLineEdit>(pool, C485CleanPoolPage::IDC_CLOCK);
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->text(), "8000000");
    EXPECT_LE(clock->fontMetrics().horizontalAdvance(clock->text()), clock->contentsRect().width() - 4);
    render(sheet, "service-test-unit");
    EXPECT_TRUE(sheet.SetActivePage(int(sheet.Pages().indexOf(sheet.m_pPosPage))));
    EXPECT_EQ(cmd->TestUnit()->TestParams().clockFrequency, 8000000.0f);
    EXPECT_TRUE(TestEnv::prompter().messages().isEmpty());
}

// A test-unit clock of 0 is refused on leaving the page and on OK: nothing of the page
// reaches any block; a real clock then passes.
TEST_F(ServiceSheet, ClockOfZeroIsRefused)
{
    auto cmd = connected<CCmdPimbra>("Bexani");
    const QByteArray before = blocks(*cmd);
    host.answers.append([&](QDialog &dialog) {
        auto &sheet = dynamic_cast<C485PropertySheet &>(dialog);
        auto *pool = show(sheet, sheet.m_pCleanPoolPage);
        type(pool, C485CleanPoolPage::IDC_DISC_FORCE, "1234");
        type(pool, C485CleanPoolPage::IDC_CLOCK, "0");
        EXPECT_FALSE(sheet.SetActivePage(int(sheet.Pages().indexOf(sheet.m_pPosPage))));
        sheet.accept();
        EXPECT_EQ(sheet.result(), QDialog::Rejected);   // still open
        EXPECT_EQ(blocks(*cmd), before);
        EXPECT_EQ(TestEnv::prompter().messages(), (QStringList{"时钟频率必须大于0!", "时钟频率必须大于0!"}));
        type(pool, C485CleanPoolPage::IDC_CLOCK, "4194304");
        EXPECT_TRUE(sheet.SetActivePage(int(sheet.Pages().indexOf(sheet.m_pPosPage))));
        EXPECT_EQ(cmd->TestUnit()->TestParams().clockFrequency, 4194304.0f);
        EXPECT_EQ(cmd->PumpUnit()->PumpParams().cuttingDiscForce, 1234);
        return int(QDialog::Rejected);
    });
    cmd->ServiceSettings();
}
