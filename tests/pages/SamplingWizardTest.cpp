// The sampling-volume wizard: its page flow walked as data, the arithmetic on the copies
// with its guards, and whole runs through the four real step dialogs answered by the test.
#include "ServiceFixture.h"

#include "analyser/CQueue.h"
#include "analyser/ICmdDocument.h"
#include "pages/AdjustFlow.h"
#include "pages/CAdjustStep1.h"
#include "pages/CAdjustStep2.h"
#include "pages/CAdjustStep3.h"
#include "pages/CAdjustStep4.h"
#include "pages/SamplingWizard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <array>

namespace {

using AdjustFlow::Action;
using AdjustFlow::Page;

// The document as far as the wizard uses it: position 1 and the position hint.
struct HoleDocument : ICmdDocument
{
    // Index 0 is position 1, the one the runs use. GetHole takes zero-based indexes and gives null
    // outside 0 and 1.
    std::array<CHole, 2> holes;
    CQueue queue;
    // Each OnPositionState call is kept in order, so a test can check both which position was
    // announced and how often.
    QList<int> hints;
    CHole *GetHole(int p) override { return p >= 0 && p < 2 ? &holes[size_t(p)] : nullptr; }
    void OnPositionState(int p) override { hints << p; }
    bool CheckResult(int) override { return true; }
    void OnTestFinished(int) override {}
    void OnCleanFinished() override {}
    void OnLivePoint(float, float, bool) override {}
    int FindNextWaiting(int) const override { return -1; }
    const CQueue &RunQueue() const override { return queue; }
    bool SetPaused(bool) override { return false; }
    bool IsPaused() const override { return false; }
    void SetAlarmSound(bool) override {}
    void OnDrainFault() override {}
    quint32 LiquidWord() const override { return 0; }
    int AutoCleanAfter() const override { return 0; }
    int AutoCleanTimes() const override { return 0; }
    void ShowLiquidAlarm() override {}
    void ShowCleanProgress(bool, int) override {}
};

// A press of a button, and what the step ended with.
std::function<int(QDialog &)> press(int id, std::function<void(QDialog &)> before = {})
{
    // id and before are captured by value because the returned function runs long after press()
    // has returned, once its dialog is up.
    return [id, before](QDialog &d) {
        if (before)
            before(d);
        // The cast is unchecked, so this answer may only be given to a wizard step. The button
        // code Press() leaves in result() is what the flow table takes as its code column; 0 means
        // the step is still open.
        static_cast<AdjustStepDialog &>(d).Press(id);
        return d.result();
    };
}

std::function<int(QDialog &)> enter()
{
    return [](QDialog &d) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent delivers the key before it returns, so result() already holds the outcome on
        // the next line. The key goes to the dialog itself, not to a focused edit.
        QApplication::sendEvent(&d, &key);
        return d.result();
    };
}

void typeIn(QDialog &d, int id, const char *t)
{
    // The id must belong to a line edit of this dialog, since findChild gives null for anything
    // else. The text only reaches the field here; it is judged when a button is pressed.
    d.findChild<QLineEdit *>(ControlName(id))->setText(QString::fromLatin1(t));
}

} // namespace

// The flow table, row by row, with Enter standing for the forward button of each step.
TEST(AdjustFlowTable, EveryRow)
{
    const Page S1 = Page::Step1, P2 = Page::Step2Plasma, P3 = Page::Step3Plasma,
               W2 = Page::Step2WholeBlood, W3 = Page::Step3WholeBlood, S4 = Page::Step4, E = Page::End;
    const struct
    {
        Page shown;
        int code;
        // Decides whether the whole-blood pages are visited. Skipping the plasma step (P2, 1133)
        // leads to W2 when it is true and straight to S4 when it is false.
        bool conePlate;
        Action action;
        // next is the page after an accepted action. onRejected is where a refused plasma
        // adjustment leads; the other rows carry E there only as a filler.
        Page next, onRejected;
    } rows[] = {
        {S1, 2, true, Action::None, E, E},
        {S1, 1129, true, Action::Step1Adjust, P2, E},
        {S1, 1131, true, Action::Step1Adjust, S4, E},
        {S1, 1133, true, Action::None, P2, E},
        {S1, 1, true, Action::None, P2, E},
        {P2, 2, true, Action::None, E, E},
        {P2, 1130, true, Action::None, S1, E},
        {P2, 1131, true, Action::None, S4, E},
        {P2, 1133, true, Action::None, W2, E},
        {P2, 1133, false, Action::None, S4, E},
        {P2, 1129, true, Action::PlasmaRun, P3, E},
        {P2, 1, true, Action::PlasmaRun, P3, E},
        {P3, 2, true, Action::None, E, E},
        {P3, 1130, true, Action::None, P2, E},
        {P3, 1133, true, Action::None, W2, E},
        {P3, 1129, true, Action::PlasmaAdjust, W2, P2},
        {P3, 1129, false, Action::PlasmaAdjust, S4, P2},
        {P3, 1131, true, Action::PlasmaAdjust, S4, P2},
        {P3, 1, true, Action::PlasmaAdjust, W2, P2},
        {W2, 2, true, Action::None, E, E},
        {W2, 1130, true, Action::None, P2, E},
        {W2, 1131, true, Action::None, S4, E},
        {W2, 1133, true, Action::None, S4, E},
        {W2, 1129, true, Action::WholeBloodRun, W3, E},
        {W3, 2, true, Action::None, E, E},
        {W3, 1130, true, Action::None, W2, E},
        {W3, 1133, true, Action::None, S4, E},
        {W3, 1129, true, Action::WholeBloodAdjust, S4, E},
        {W3, 1131, true, Action::WholeBloodAdjust, S4, E},
        {S4, 2, true, Action::None, E, E},
        {S4, 1131, true, Action::Save, E, E},
        {S4, 1, true, Action::Save, E, E},
        {S4, 1129, true, Action::None, E, E},   // a button step 4 does not have
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << int(r.shown) << " " << r.code << " " << r.conePlate);
        const AdjustFlow::Step s = AdjustFlow::NextStep(r.shown, r.code, r.conePlate);
        EXPECT_EQ(s.action, r.action);
        EXPECT_EQ(s.next, r.next);
        // Only the plasma adjustment can be refused, so onRejected is compared for those rows
        // alone. For P3 with 1129, acceptance leads to W2 and refusal back to P2.
        if (r.action == Action::PlasmaAdjust) {
            EXPECT_EQ(s.onRejected, r.onRejected);
        }
    }
}

// The adjustments: tube volume and diameter, the plasma factors with their guards, the
// whole-blood compensation.
TEST(SamplingAdjustments, Arithmetic)
{
    const struct
    {
        // Index of the chosen tube, or -1 for none, in which case 3000 is expected for the mixing
        // volume.
        int tube;
        const char *diameter;
        qint16 mixVolume;
        // Only a diameter of 12, with or without its unit, gives 294. An empty text, 8, 15 and a
        // text without a number leave the starting 400 alone.
        qint32 further;
    } step1[] = {
        {2, "", 2000, 400}, {0, "", 3500, 400}, {3, "", 1000, 400}, {-1, "12", 3000, 294},
        {-1, "12mm", 3000, 294}, {-1, "8", 3000, 400}, {-1, "15", 3000, 400}, {-1, "abc", 3000, 400},
    };
    for (const auto &c : step1) {
        SCOPED_TRACE(c.diameter);
        // Fresh blocks for each case, so a value set by one row cannot pass for the result of the
        // next.
        CPumpParams pump;
        CMotorParams motor;
        motor.furtherSteps = 400;
        SamplingWizard::AdjustStep1(c.tube, QString::fromLatin1(c.diameter), pump, motor);
        EXPECT_EQ(pump.mixVolume, c.mixVolume);
        EXPECT_EQ(motor.furtherSteps, c.further);
    }

    CPumpParams pump;   // V 800, C 100, 0.5 µL per step
    // The expected factors fit 3000 - 2100 = 900 taken against 800 + 2 × 100 = 1000 planned, so
    // 0.5 × 0.9 = 0.45. The sampling factor follows the measured addition: 0.5 × 750 / 800 =
    // 0.46875.
    EXPECT_TRUE(SamplingWizard::AdjustPlasma(2100, 750, pump));
    EXPECT_EQ(pump.aspirateUlPerStep, 0.45f);
    EXPECT_EQ(pump.dispenseUlPerStep, 0.45f);
    EXPECT_EQ(pump.samplingUlPerStep, 0.46875f);

    const struct
    {
        const char *name;
        float remaining, added;
        qint16 volume;
        // Starting value of all three µL-per-step factors. In the first row 3000 - 2300 = 700 is
        // below the sample volume of 800, so the measurement is refused although every other input
        // is good.
        float factor;
    } rejected[] = {
        {"taken below the sample volume", 2300, 750, 800, 0.5f},
        {"sample volume 0", 2100, 750, 0, 0.5f},
        {"added 0", 2100, 0, 800, 0.5f},
        {"factor 0 in the copy", 2100, 750, 800, 0.0f},
    };
    for (const auto &c : rejected) {
        SCOPED_TRACE(c.name);
        CPumpParams p;
        p.sampleVolume = c.volume;
        p.aspirateUlPerStep = p.dispenseUlPerStep = p.samplingUlPerStep = c.factor;
        // The whole encoded block is compared, so a refusal that had already changed one factor
        // would show up as well.
        const QByteArray before = p.encode();
        EXPECT_FALSE(SamplingWizard::AdjustPlasma(c.remaining, c.added, p));
        EXPECT_EQ(p.encode(), before);
    }

    CPumpParams blood;
    // 850 is 50 above the sample volume of 800, and 50 is the compensation expected.
    SamplingWizard::AdjustWholeBlood(850, blood);
    EXPECT_EQ(blood.wholeBloodCompensation, 50);
}

class SamplingWizardRun : public ServiceFixture
{
protected:
    HoleDocument doc;
    QList<QPair<int, qint16>> transfers;   // kind, sample volume of the copy

    // Connects a simulated model and fixes the pump values the expectations are worked out from.
    // Call it before building the wizard, whose copies start from the unit's blocks. State 3 on
    // position 1 gives the tests something to see change, as they expect 0 afterwards.
    std::unique_ptr<CCmdPimbra> set(const char *model)
    {
        auto cmd = connected<CCmdPimbra>(model);
        cmd->SetDocument(&doc);
        doc.holes[0].nState = 3;
        cmd->PumpUnit()->PumpParams().samplingUlPerStep = 0.5f;
        cmd->PumpUnit()->PumpParams().sampleVolume = 800;
        cmd->PumpUnit()->PumpParams().wholeBloodCompensation = 100;
        return cmd;
    }
    // Stands in for the real transfer: nothing moves, and only the kind and the copy's sample
    // volume are noted. It captures the fixture, so the wizard must not outlive the test.
    SamplingWizard::Transfer recorder()
    {
        return [this](int kind, const CPumpParams &pump, const CMotorParams &) {
            transfers.append({kind, pump.sampleVolume});
        };
    }
};

// Through every step: "3ml", a plasma run and its measurement, a whole-blood run and its
// measurement, then Enter in step 4 saves into the units and writes them.
TEST_F(SamplingWizardRun, AdjustAndSaveWithEnter)
{
    auto cmd = set("Bexani");
    // One answer per dialog, in the order the pages appear. Steps 2 and 3 each serve plasma and
    // whole blood with the same dialog, so the label 1028 is checked to tell the two passes apart.
    host.answers = {
        press(1129, [](QDialog &d) { d.findChild<QRadioButton *>(ControlName(1015))->setChecked(true); }),
        press(1129, [](QDialog &d) { EXPECT_EQ(d.findChild<QLabel *>(ControlName(1028))->text(), "血浆加样量"); }),
        press(1129, [](QDialog &d) { typeIn(d, 1134, "2100"); typeIn(d, 1019, "750"); }),
        press(1129, [](QDialog &d) { EXPECT_EQ(d.findChild<QLabel *>(ControlName(1028))->text(), "全血加样量"); }),
        press(1131, [](QDialog &d) { typeIn(d, 1019, "850"); }),
        enter(),
    };
    // Forgets the traffic of connecting, so a memory write found below can only come from the
    // wizard.
    sim.clearJournal();
    SamplingWizard wizard(*cmd, recorder());
    EXPECT_TRUE(wizard.Run());
    EXPECT_EQ(host.shown, (QStringList{"IDD_221", "IDD_222", "IDD_223", "IDD_222", "IDD_223", "IDD_224"}));
    // Kind 1 is the plasma run and kind 0 the whole-blood run. Both still use 800, as the
    // adjustments change factors and not the sample volume.
    EXPECT_EQ(transfers, (QList<QPair<int, qint16>>{{1, 800}, {0, 800}}));
    const CPumpParams &p = cmd->PumpUnit()->PumpParams();
    EXPECT_EQ(p.mixVolume, 2000);
    EXPECT_EQ(p.aspirateUlPerStep, 0.45f);
    EXPECT_EQ(p.samplingUlPerStep, 0.46875f);
    EXPECT_EQ(p.wholeBloodCompensation, 50);
    bool written = false;
    for (const SimUnits::MemoryOp &op : sim.memoryJournal())
        written |= op.command == 'C' && op.unit == 'C';
    EXPECT_TRUE(written);
    EXPECT_EQ(doc.holes[0].nState, 0);
    // Position 1 is announced once for the whole wizard, although two runs were made.
    EXPECT_EQ(doc.hints, QList<int>{0});
}

// Cancel in step 4 throws every adjustment away; the run already made stays made.
TEST_F(SamplingWizardRun, CancelInStepFourDiscards)
{
    auto cmd = set("Bexani");
    // Taken after set() and before the wizard exists, so the comparison at the end covers every
    // field of both blocks.
    const QByteArray pumpBefore = cmd->PumpUnit()->PumpParams().encode();
    const QByteArray motorBefore = cmd->MotorUnit()->MotorParams().encode();
    host.answers = {
        press(1129, [](QDialog &d) {
            // Radio 1013 is the tube with index 0 in the arithmetic test, hence 3500; the diameter
            // 12 accounts for the 294 further steps.
            d.findChild<QRadioButton *>(ControlName(1013))->setChecked(true);
            typeIn(d, 1017, "12");
        }),
        press(1129),
        press(1131, [](QDialog &d) { typeIn(d, 1134, "2100"); typeIn(d, 1019, "750"); }),
        press(2),
    };
    sim.clearJournal();
    SamplingWizard wizard(*cmd, recorder());
    EXPECT_FALSE(wizard.Run());
    EXPECT_EQ(transfers.size(), 1);
    EXPECT_EQ(wizard.pump.mixVolume, 3500);        // adjusted on the copy ...
    EXPECT_EQ(wizard.motor.furtherSteps, 294);
    EXPECT_EQ(cmd->PumpUnit()->PumpParams().encode(), pumpBefore);   // ... never stored
    EXPECT_EQ(cmd->MotorUnit()->MotorParams().encode(), motorBefore);
    // No unit at all may receive a 'C' memory command, a wider check than the saving test's, which
    // looks for one on unit 'C'.
    for (const SimUnits::MemoryOp &op : sim.memoryJournal())
        EXPECT_NE(op.command, 'C');
    EXPECT_EQ(doc.holes[0].nState, 0);
}

// The guards of step 3: an added volume of 0 gets the real-number message and the step
// stays open; a measurement below the sample volume goes back to step 2; on a model
// without the cone-plate cell the accepted plasma step leads to step 4.
TEST_F(SamplingWizardRun, StepThreeGuardsAndFlow)
{
    auto cmd = set("BexanM");
    host.answers = {
        press(1133),
        press(1129),
        [](QDialog &d) {
            // Two presses are needed within one showing of the dialog, which press() cannot do, so
            // this answer is written out. The first is refused by the step itself, the second
            // closes it and is refused by the wizard.
            auto &step = static_cast<CAdjustStep3 &>(d);
            typeIn(d, 1134, "2100");
            typeIn(d, 1019, "0");
            step.Press(1129);
            EXPECT_EQ(d.result(), 0);   // still open
            EXPECT_EQ(TestEnv::prompter().messages(), QStringList{"请输入一个数字。"});
            typeIn(d, 1134, "2300");
            typeIn(d, 1019, "750");
            step.Press(1129);
            return d.result();
        },
        press(1129),   // step 2 plasma again: rejected
        press(1129, [](QDialog &d) { typeIn(d, 1134, "2100"); }),
        press(2),      // step 4 (no whole-blood pages), cancelled
    };
    SamplingWizard wizard(*cmd, recorder());
    EXPECT_FALSE(wizard.Run());
    EXPECT_EQ(host.shown, (QStringList{"IDD_221", "IDD_222", "IDD_223", "IDD_222", "IDD_223", "IDD_224"}));
    // The rejected measurement sends the user back through step 2, so the plasma run is made a
    // second time.
    EXPECT_EQ(transfers.size(), 2);
    // The second visit to step 3 types only the remaining volume. Getting 0.5 × 750 / 800
    // therefore needs the added volume of 750 to be still in its field.
    EXPECT_EQ(wizard.pump.samplingUlPerStep, 0.46875f);
}

// The four steps as a person meets them, step 3 with its message showing.
TEST_F(SamplingWizardRun, Renderings)
{
    CAdjustStep1 step1;
    // Here the controls are set directly. The later steps set members instead and need
    // UpdateData(false) to carry them into the controls before the picture is taken.
    step1.findChild<QRadioButton *>(ControlName(1015))->setChecked(true);
    typeIn(step1, 1017, "12");
    render(step1, "sampling-wizard-step1");
    CAdjustStep2 step2;
    step2.m_strText = "血浆加样量";
    step2.UpdateData(false);
    render(step2, "sampling-wizard-step2");
    CAdjustStep3 step3;
    step3.m_strText = "全血加样量";
    step3.m_fRemaining = 2100;
    step3.m_fAdded = 850;
    step3.UpdateData(false);
    render(step3, "sampling-wizard-step3");
    CAdjustStep4 step4;
    step4.UpdateData(false);
    render(step4, "sampling-wizard-step4");
}
