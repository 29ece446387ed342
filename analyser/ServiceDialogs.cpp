/*
 * Holds one installed callback for each window and forwards calls to it. While a callback is empty
 * the call is logged and skipped: RunSheet then answers false, just as for a sheet not accepted,
 * and RunWizard returns with nothing to tell the caller.
 */
#include "analyser/ServiceDialogs.h"

#include "analyser/CCmdPimbra.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcService, "hemra.analyser.service")

ServiceDialogs::SheetRunner &Sheet()
{
    // Built on first use, so a setter that runs during another file's static initialisation still
    // finds a constructed runner.
    static ServiceDialogs::SheetRunner runner;
    return runner;
}

ServiceDialogs::WizardRunner &Wizard()
{
    static ServiceDialogs::WizardRunner runner;
    return runner;
}
} // namespace

namespace ServiceDialogs {

void SetSheetRunner(SheetRunner runner)
{
    // A later call replaces the runner, and an empty function uninstalls it.
    Sheet() = std::move(runner);
}

void SetWizardRunner(WizardRunner runner)
{
    Wizard() = std::move(runner);
}

bool RunSheet(CCmd485 &bus)
{
    if (!Sheet()) {
        qCInfo(lcService) << "the service sheet is not installed";
        return false;
    }
    return Sheet()(bus);
}

void RunWizard(CCmdPimbra &set)
{
    if (!Wizard()) {
        qCInfo(lcService) << "the sampling-volume wizard is not installed";
        return;
    }
    Wizard()(set);
}

} // namespace ServiceDialogs

void CCmdPimbra::AdjustSamplingWizard()
{
    // The shut-down may run inside the wizard's event loops: the object stays until it ends.
    const Ref self(this);
    ServiceDialogs::RunWizard(*this);
}
