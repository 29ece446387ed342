#include "pages/ServiceDialogsInstall.h"

#include "analyser/CCmdPimbra.h"
#include "analyser/ServiceDialogs.h"
#include "pages/C485PropertySheet.h"
#include "pages/IPageHost.h"
#include "pages/SamplingWizard.h"

namespace {
// The test transfers of the autosampler command set on the wizard's copies; a failure
// was reported there, and the wizard goes on to the measurement page all the same.
SamplingWizard::Transfer TransfersOf(CCmdPimbra &set)
{
    return [&set](int kind, const CPumpParams &pump, const CMotorParams &motor) {
        set.SamplingTransfer(kind, pump, motor);
    };
}
} // namespace

void InstallServiceDialogs()
{
    ServiceDialogs::SetSheetRunner([](CCmd485 &bus) {
        // No parent: the sheet is the application's top window while it runs.
        C485PropertySheet sheet(bus, nullptr, 0);
        return PageHost::RunModal(sheet) == QDialog::Accepted;
    });
    ServiceDialogs::SetWizardRunner([](CCmdPimbra &set) {
        SamplingWizard wizard(set, TransfersOf(set));
        wizard.Run();
    });
}
