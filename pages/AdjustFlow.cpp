/*
 * Maps the page shown and its end code to the next page and the work due before it, without
 * touching any dialog or keeping any state. Enter is first translated into a button code, then
 * Cancel is handled for all pages alike, and the switch lists what each page accepts. A code that
 * a case does not accept breaks out to the final return.
 */
#include "pages/AdjustFlow.h"

namespace AdjustFlow {

namespace {

// The whole-blood pages exist only where whole blood is measured (the cone-plate cell).
Page WholeBloodGate(bool conePlate)
{
    return conePlate ? Page::Step2WholeBlood : Page::Step4;
}

// Enter stands for the step's forward button.
int Resolve(Page shown, int code)
{
    if (code != Enter)
        return code;
    // On Step1 Enter therefore moves on without Step1Adjust, while on Step4 it saves.
    switch (shown) {
    case Page::Step1: return Skip;
    case Page::Step4: return Finish;
    default: return Next;
    }
}

} // namespace

Step NextStep(Page shown, int code, bool conePlate)
{
    code = Resolve(shown, code);
    if (code == Cancel)
        return {Action::None, Page::End};
    switch (shown) {
    case Page::Step1:
        if (code == Next)
            return {Action::Step1Adjust, Page::Step2Plasma};
        if (code == Finish)
            return {Action::Step1Adjust, Page::Step4};
        if (code == Skip)
            return {Action::None, Page::Step2Plasma};
        // Back is not accepted on the first page, so it ends up at the last return like an unknown
        // code.
        break;
    case Page::Step2Plasma:
        if (code == Back)
            return {Action::None, Page::Step1};
        if (code == Finish)
            return {Action::None, Page::Step4};
        if (code == Skip)
            return {Action::None, WholeBloodGate(conePlate)};
        if (code == Next)
            return {Action::PlasmaRun, Page::Step3Plasma};
        break;
    case Page::Step3Plasma:
        if (code == Back)
            return {Action::None, Page::Step2Plasma};
        if (code == Skip)
            return {Action::None, WholeBloodGate(conePlate)};
        // The third value is onRejected: a refused plasma measurement goes back to Step2Plasma to
        // be run again. Without the cone-plate cell the gate gives Step4, which makes Next the
        // same as Finish here.
        if (code == Next)
            return {Action::PlasmaAdjust, WholeBloodGate(conePlate), Page::Step2Plasma};
        if (code == Finish)
            return {Action::PlasmaAdjust, Page::Step4, Page::Step2Plasma};
        break;
    case Page::Step2WholeBlood:
        if (code == Back)
            return {Action::None, Page::Step2Plasma};
        if (code == Finish || code == Skip)
            return {Action::None, Page::Step4};
        if (code == Next)
            return {Action::WholeBloodRun, Page::Step3WholeBlood};
        break;
    case Page::Step3WholeBlood:
        if (code == Back)
            return {Action::None, Page::Step2WholeBlood};
        if (code == Skip)
            return {Action::None, Page::Step4};
        // No onRejected is given, so it keeps its default, Page::End.
        if (code == Next || code == Finish)
            return {Action::WholeBloodAdjust, Page::Step4};
        break;
    case Page::Step4:
        if (code == Finish)
            return {Action::Save, Page::End};
        break;
    case Page::End:
        break;
    }
    // A code the page does not offer ends the wizard without saving.
    return {Action::None, Page::End};
}

} // namespace AdjustFlow
