// The main frame's statistics and list-report commands: the dialogs of the screens, then
// the application's printing of the list.
#include "app/CMainFrame.h"

#include "app/CHemraApp.h"
#include "screens/CDesignReportDlg.h"
#include "screens/CReportDlg.h"
#include "screens/CStaDlg.h"

// Returns whether the id belongs to this group, not whether the dialog was accepted: a cancelled
// dialog still gives true, and an unknown id gives false.
bool CMainFrame::OnReportCommand(int id)
{
    switch (id) {
    case ID_STATISTICS: {
        CStaDlg dialog(nullptr, m_app.pDataDb.get());
        m_app.RunModal(dialog);
        return true;
    }
    case ID_REPORT_DAY:
    case ID_REPORT_MONTH: {
        CReportDlg dialog(id, this);
        // Printing reads the query, parameters and period from the dialog object, so it must
        // happen while the dialog is still in scope, and only after it was accepted.
        if (m_app.RunModal(dialog) == QDialog::Accepted)
            m_app.PrintListReport(id, dialog.Query(), dialog.Params(), dialog.From(), dialog.To());
        return true;
    }
    case ID_REPORT_DESIGN: {
        CDesignReportDlg dialog(m_app.strProgramFolder, m_app.pDataDb.get(), this);
        m_app.RunModal(dialog);
        return true;
    }
    default:
        return false;
    }
}

bool CMainFrame::OnUpdateReportCommand(int id, CommandState &state)
{
    switch (id) {
    case ID_STATISTICS:
    case ID_REPORT_DAY:
    case ID_REPORT_MONTH:
    case ID_REPORT_DESIGN:
        // Without an open data database these commands are greyed, yet still reported as known.
        state.enabled = m_app.pDataDb != nullptr;
        return true;
    default:
        return false;
    }
}
