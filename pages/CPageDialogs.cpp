#include "pages/CPageDialogs.h"

#include "document/CHemraDoc.h"
#include "pages/CVerifyDlg.h"
#include "pages/IPageHost.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcPages, "hemra.pages")

void NotBuilt(const char *what)
{
    qCInfo(lcPages) << what << "is not part of this build";
}
} // namespace

bool CPageDialogs::RunCalibrationSheet()
{
    NotBuilt("the calibration sheet");
    return false;
}

void CPageDialogs::RunManualTest()
{
    NotBuilt("the manual test");
}

void CPageDialogs::RunSystemCheck()
{
    NotBuilt("the system check");
}

void CPageDialogs::RunWholeBloodControl()
{
    CHemraDoc *doc = CHemraDoc::instance();
    if (!doc || !doc->pCmd || !doc->pCalibration)
        return;
    CVerifyDlg dialog(doc, doc->pCmd.get(), doc->pCalibration.get(), PageHost::CurrentLevel(), PageHost::MainWindow());
    PageHost::RunModal(dialog);
}

void CPageDialogs::RunPlasmaControl()
{
    NotBuilt("the plasma control run");
}

bool CPageDialogs::RunCapillaryCalibration()
{
    NotBuilt("the capillary calibration");
    return false;
}

void CPageDialogs::RunSteadyState()
{
    NotBuilt("the steady-state measurement");
}
