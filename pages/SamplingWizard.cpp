/*
 * Drives the sampling-volume adjustment: Run shows a page, asks AdjustFlow::NextStep what its end
 * code means, performs the action named there and moves to the page it gives. Typed values stay in
 * members between pages, and the adjustments change only the copies pump and motor, so a test
 * transfer runs with what the earlier steps corrected. The units' own blocks are changed only in
 * Save; leaving before that drops the copies with the wizard object.
 */
#include "pages/SamplingWizard.h"

#include "analyser/CCmdPimbra.h"
#include "analyser/CDeviceMotor.h"
#include "analyser/CDevicePump.h"
#include "analyser/ICmdDocument.h"
#include "model/CModelInfo.h"
#include "pages/CAdjustStep1.h"
#include "pages/CAdjustStep2.h"
#include "pages/CAdjustStep3.h"
#include "pages/CAdjustStep4.h"
#include "pages/IPageHost.h"
#include "pages/WaitCursor.h"
#include "platform/CPrompter.h"
#include "platform/NumberText.h"

#include <cmath>

namespace {

using AdjustFlow::Action;
using AdjustFlow::Page;

constexpr int PlasmaKind = 1;
constexpr int WholeBloodKind = 0;
constexpr float WaterUl = 3000.0f;   // the tube at position 1 holds 3 ml
constexpr int ExtraUl = 200;         // taken on top of the sample volume

const QString kPlasmaTitle = QStringLiteral("血浆加样量");
const QString kWholeBloodTitle = QStringLiteral("全血加样量");


} // namespace

// The copies are declared before m_set and so are initialised first; they must be read from the
// parameter, not from m_set.
SamplingWizard::SamplingWizard(CCmdPimbra &set, Transfer transfer)
    : pump(set.PumpUnit()->PumpParams()), motor(set.MotorUnit()->MotorParams()), m_set(set),
      m_transfer(std::move(transfer))
{
}

void SamplingWizard::AdjustStep1(int tube, const QString &diameter, CPumpParams &pump, CMotorParams &motor)
{
    // Choices 1, 2 and 3 give 3000, 2000 and 1000; -1 (none chosen) keeps the present mixing
    // volume.
    if (tube == 0)
        pump.mixVolume = 3500;
    else if (tube >= 1 && tube <= 3)
        pump.mixVolume = qint16((4 - tube) * 1000);
    // "%f": the leading number of the text; nothing readable leaves the descent as it is.
    int used = 0;
    const double d = NumberText::parsePrefix(diameter, &used);
    // Both bounds are exclusive. 1 µL is 1 mm³, so a diameter of 10 has 78.54 mm² of area: with a
    // sample volume of 300, 500 / 78.54 = 6.37 mm, and divided by 0.03 that is 212 steps.
    if (used > 0 && d > 8 && d < 15) {
        // The height in 0.03 mm needle steps that V + 200 µL fill in a tube of that width.
        motor.furtherSteps =
            qint32((pump.sampleVolume + ExtraUl) / (d * 3.14159 * d * 0.25) / 0.03);
    }
}

bool SamplingWizard::AdjustPlasma(float remaining, float added, CPumpParams &pump)
{
    const float taken = WaterUl - remaining;
    const int volume = pump.sampleVolume;
    // A sample volume of 0 would turn the sampling factor into a division by zero.
    if (volume <= 0 || float(volume) > taken)
        return false;
    // Measured over nominal: with a sample volume of 300 and 2480 left, 520 were taken where 500
    // were due, so the µL per step grow by 1.04. The sampling factor compares the added volume
    // with the sample volume alone, without the extra 200.
    const float aspirate = taken / float(volume + ExtraUl) * pump.aspirateUlPerStep;
    const float sampling = added / float(volume) * pump.samplingUlPerStep;
    // Every later sample is divided by these: a factor that is not above 0 is never kept.
    if (!(aspirate > 0) || !(sampling > 0) || !std::isfinite(aspirate) || !std::isfinite(sampling))
        return false;
    // Assigned only after both factors passed, so a rejected measurement leaves the block whole.
    // Dispensing takes over the aspiration factor, as it is not measured separately.
    pump.aspirateUlPerStep = aspirate;
    pump.dispenseUlPerStep = aspirate;
    pump.samplingUlPerStep = sampling;
    return true;
}

void SamplingWizard::AdjustWholeBlood(float added, CPumpParams &pump)
{
    // What was missing is added to the old compensation: sample volume 300, compensation 10 and
    // 295 added give 15. When exactly the sample volume was added, the compensation stays as it
    // was.
    pump.wholeBloodCompensation =
        qint16(qint32(float(pump.sampleVolume + pump.wholeBloodCompensation) - added));
}

int SamplingWizard::Show(Page page)
{
    switch (page) {
    case Page::Step1: {
        CAdjustStep1 dlg;
        dlg.m_nTube = m_tube;
        dlg.m_strText = m_diameter;
        dlg.UpdateData(false);
        const int code = PageHost::RunModal(dlg);
        // Read back whatever the end code is, so a page shown again starts with the last entries.
        m_tube = dlg.m_nTube;
        m_diameter = dlg.m_strText;
        return code;
    }
    case Page::Step2Plasma:
    case Page::Step2WholeBlood: {
        CAdjustStep2 dlg;
        dlg.m_strText = page == Page::Step2Plasma ? kPlasmaTitle : kWholeBloodTitle;
        dlg.UpdateData(false);
        return PageHost::RunModal(dlg);
    }
    case Page::Step3Plasma:
    case Page::Step3WholeBlood: {
        // Plasma and whole blood keep separate entries; the index must match the one Run passes to
        // the adjustments.
        const int k = page == Page::Step3Plasma ? 0 : 1;
        CAdjustStep3 dlg;
        dlg.m_bPlasma = page == Page::Step3Plasma;
        dlg.m_strText = dlg.m_bPlasma ? kPlasmaTitle : kWholeBloodTitle;
        dlg.m_fAdded = m_added[k];
        dlg.m_fRemaining = m_remaining[k];
        dlg.UpdateData(false);
        const int code = PageHost::RunModal(dlg);
        m_added[k] = dlg.m_fAdded;
        m_remaining[k] = dlg.m_fRemaining;
        return code;
    }
    case Page::Step4: {
        CAdjustStep4 dlg;
        dlg.UpdateData(false);
        return PageHost::RunModal(dlg);
    }
    case Page::End:
        break;
    }
    // Page::End has no dialog; Run leaves its loop before asking for it.
    return AdjustFlow::Cancel;
}

void SamplingWizard::RunTransfer(int kind)
{
    const WaitCursor cursor;
    // The transfer gives position 1 the run's test kind itself.
    if (m_transfer)
        m_transfer(kind, pump, motor);
}

bool SamplingWizard::Save()
{
    const WaitCursor cursor;
    // Byte for byte into the units' blocks; the parameter file is not written here.
    m_set.PumpUnit()->PumpParams().decode(pump.encode());
    m_set.MotorUnit()->MotorParams().decode(motor.encode());
    // Repeats until the write succeeds or the operator declines another try. The result is true in
    // both cases, because the units' blocks already hold the adjustments.
    while (!m_set.WriteParamsToInstrument()) {
        if (AfxMessageBox(QStringLiteral("保存参数失败!"), MB_RETRYCANCEL | MB_ICONQUESTION) != IDRETRY)
            break;
    }
    return true;
}

bool SamplingWizard::Run()
{
    const bool conePlate = m_set.Model().bConePlate;
    bool saved = false;
    Page page = Page::Step1;
    while (page != Page::End) {
        const int code = Show(page);
        const AdjustFlow::Step step = AdjustFlow::NextStep(page, code, conePlate);
        // A rejected plasma measurement replaces this target with the step's onRejected page; the
        // other actions keep it.
        Page next = step.next;
        switch (step.action) {
        case Action::Step1Adjust:
            AdjustStep1(m_tube, m_diameter, pump, motor);
            break;
        case Action::PlasmaRun:
            RunTransfer(PlasmaKind);
            break;
        case Action::WholeBloodRun:
            RunTransfer(WholeBloodKind);
            break;
        case Action::PlasmaAdjust:
            if (!AdjustPlasma(m_remaining[0], m_added[0], pump))
                next = step.onRejected;
            break;
        case Action::WholeBloodAdjust:
            AdjustWholeBlood(m_added[1], pump);
            break;
        case Action::Save:
            saved = Save();
            break;
        case Action::None:
            break;
        }
        page = next;
    }
    // Position 1 goes back to idle however the wizard ended.
    if (ICmdDocument *doc = m_set.Document()) {
        // Hole 0 is position 1. The state is set before the document is notified, so that
        // listeners find the new value.
        if (CHole *hole = doc->GetHole(0)) {
            hole->nState = 0;
            doc->OnPositionState(0);
        }
    }
    return saved;
}
