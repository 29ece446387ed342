#pragma once

// The page flow of the sampling-volume wizard as a plain function: which page follows
// the one shown for the code it ended with, and what the wizard does in between.
namespace AdjustFlow {

enum class Page { Step1, Step2Plasma, Step3Plasma, Step2WholeBlood, Step3WholeBlood, Step4, End };
enum class Action { None, Step1Adjust, PlasmaRun, PlasmaAdjust, WholeBloodRun, WholeBloodAdjust, Save };

// End codes: the button ids; Enter ends a step with 1, Escape and the close box with 2.
enum Code : int { Cancel = 2, Enter = 1, Next = 1129, Back = 1130, Finish = 1131, Skip = 1133 };

struct Step
{
    Action action = Action::None;
    Page next = Page::End;
    // Where a rejected plasma measurement leads instead of next.
    Page onRejected = Page::End;
};

Step NextStep(Page shown, int code, bool conePlate);

} // namespace AdjustFlow
