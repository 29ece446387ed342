#pragma once

#include "analyser/CMotorParams.h"
#include "analyser/CPumpParams.h"
#include "pages/AdjustFlow.h"

#include <QString>
#include <functional>

class CCmdPimbra;

// The sampling-volume wizard: works on copies of the pump and motor blocks, shows the four
// steps one after the other (through the page host), runs the two test transfers on the
// copies and writes the copies into the units only when the last step is finished.
class SamplingWizard
{
public:
    // One test transfer of the kind (1 plasma, 0 whole blood) reading the copies
    // (CCmdPimbra::SamplingTransfer); it handles its own failures and returns.
    using Transfer = std::function<void(int kind, const CPumpParams &pump, const CMotorParams &motor)>;

    SamplingWizard(CCmdPimbra &set, Transfer transfer);

    // Runs the wizard to its end; true when the adjustments were saved into the units.
    bool Run();

    // The adjustments on the copies.
    // Tube volume choice (0 "5ml" .. 3 "2ml", -1 none) and diameter as typed.
    static void AdjustStep1(int tube, const QString &diameter, CPumpParams &pump, CMotorParams &motor);
    // False when the measurement is rejected; nothing changes then.
    static bool AdjustPlasma(float remaining, float added, CPumpParams &pump);
    static void AdjustWholeBlood(float added, CPumpParams &pump);

    CPumpParams pump;     // working copies
    CMotorParams motor;

private:
    // Shows a page; its end code.
    int Show(AdjustFlow::Page page);
    void RunTransfer(int kind);
    bool Save();

    CCmdPimbra &m_set;
    Transfer m_transfer;
    int m_tube = -1;
    QString m_diameter;
    float m_added[2] = {0, 0};       // [plasma, whole blood]
    float m_remaining[2] = {0, 0};
};
