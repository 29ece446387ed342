#include "pages/ServiceDialogsInstall.h"

#include "analyser/CCmdPimbra.h"
#include "analyser/ServiceDialogs.h"
#include "pages/C485PropertySheet.h"
#include "pages/IPageHost.h"
#include "pages/SamplingWizard.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcService, "hemra.pages.service")

// The two test transfers of the autosampler command set on the wizard's copies.
SamplingWizard::Transfer TransfersOf(CCmdPimbra &)
{
    return [](int kind, const CPumpParams &, const CMotorParams &) {
        qCInfo(lcService) << "no sampling-adjustment transfer in this build, kind" << kind;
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
