#include "pages/CPageDialogs.h"

#include "document/CHemraDoc.h"
#include "document/IDocumentHost.h"
#include "pages/CManuTestDlg.h"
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
    CHemraDoc *doc = CHemraDoc::instance();
    if (!doc)
        return;
    IDocumentHost &host = doc->Host();
    CManuTestDlg dialog(
        doc, doc->pCmd.get(), doc->pCalibration.get(),
        [&host](int serial) { return host.GetTestRecord(serial, QDate::currentDate(), true); },
        PageHost::MainWindow());
    PageHost::RunModal(dialog);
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
