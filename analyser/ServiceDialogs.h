#pragma once

#include <functional>

class CCmd485;
class CCmdPimbra;

// The service sheet and the sampling-volume wizard are windows, which this layer cannot
// include: the pages install them at start-up, and the bus connection and the autosampler
// command set call them through here. UI thread only.
namespace ServiceDialogs {

// Runs the service sheet on the connection's units modally; true on OK.
using SheetRunner = std::function<bool(CCmd485 &)>;
// Runs the sampling-volume wizard of an autosampler command set.
using WizardRunner = std::function<void(CCmdPimbra &)>;

void SetSheetRunner(SheetRunner runner);
void SetWizardRunner(WizardRunner runner);
// False, with a log line, while no sheet is installed (nothing is edited).
bool RunSheet(CCmd485 &bus);
void RunWizard(CCmdPimbra &set);

} // namespace ServiceDialogs
