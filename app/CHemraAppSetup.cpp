// The set-up dialogs of CHemraApp: library dictionary, test items, shear rates, alarm
// limits and analysis phrases, and the index that keeps shear rates unique.
#include "app/CHemraApp.h"

#include "app/CAnalyseDlg.h"
#include "app/CLibDlg.h"
#include "app/CMainFrame.h"
#include "app/CPropAlarm.h"
#include "app/CSetItemDlg.h"
#include "app/CSetNormalDlg.h"
#include "app/CSetShearRateDlg.h"
#include "app/CSettingsSheet.h"
#include "document/CHemraDoc.h"
#include "model/AnalysisText.h"
#include "platform/DaoException.h"
#include "platform/Database.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)

int CHemraApp::RunModalDialog(QDialog &dialog)
{
    if (CHemraApp *app = instance())
        return app->RunModal(dialog);
    return dialog.exec();
}

void CHemraApp::OnLibrary()
{
    if (!pLibraryDb)
        return;
    CLibDlg dlg(pLibraryDb.get(), m_pMainWnd.get());
    RunModal(dlg);
}

void CHemraApp::OnAnalysePhrases()
{
    CAnalyseDlg dlg(m_pMainWnd.get());
    if (RunModal(dlg) == QDialog::Accepted)
        StoreAnalysePhrases();
}

void CHemraApp::OnTestItems()
{
    if (!pDataDb)
        return;
    CSetItemDlg dlg(pDataDb.get(), m_pMainWnd.get());
    if (dlg.IsUsable())
        RunModal(dlg);
}

void CHemraApp::OnNormalValues()
{
    if (!pDataDb)
        return;
    CSetNormalDlg dlg(*this, m_pMainWnd.get());
    RunModal(dlg);
}

void CHemraApp::OnShearRates()
{
    if (!pDataDb)
        return;
    CSetShearRateDlg dlg(pDataDb.get(), m_pMainWnd.get());
    RunModal(dlg);
}

void CHemraApp::OnAlarmLimits()
{
    if (!m_pDocument)
        return;
    CSettingsSheet sheet(m_pMainWnd.get(), QStringLiteral("报警"), true);
    sheet.addPage(new CPropAlarm(*m_pDocument), QStringLiteral("报警设置"));
    RunModal(sheet);
}

void EnsureShearRateIndex(Database &db)
{
    // Databases made before the index get it where their rows allow; the set-up dialog
    // compares rates itself, so one with equal rates still refuses a second.
    try {
        db.Execute(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ShearRateByRate ON ShearRate (ShearRate)"));
    } catch (const DaoException &e) {
        qCWarning(lcApp) << "no unique index on the shear rates:" << e.message();
    }
}
