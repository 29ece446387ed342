// What the search screens use of the application: the central view, the operator, the
// printing and export of records, the plug-ins' manual upload and the records' system check.
#include "app/CAppScreenHost.h"

#include "app/CHemraApp.h"
#include "app/CMainFrame.h"
#include "document/CHemraDoc.h"
#include "pages/CRepeatPage.h"
#include "templates/CPTDocTemplate.h"

#include <QLabel>

// Null while there is no main frame; otherwise the frame's own answer is passed on.
QWidget *CAppScreenHost::CreateCentralView(const QString &className, int id)
{
    CMainFrame *frame = m_app.MainFrame();
    return frame ? frame->CreateView(className, id) : nullptr;
}

QString CAppScreenHost::OperatorName() const
{
    return m_app.CurrentUser().strName;
}

// Reads the same source as CurrentLevel(), so the two cannot disagree.
int CAppScreenHost::OperatorLevel() const
{
    return m_app.CurrentLevel();
}

bool CAppScreenHost::IsGuest() const
{
    return m_app.IsGuest();
}

bool CAppScreenHost::AllowDelete() const
{
    return m_app.bAllowDelete;
}

int CAppScreenHost::PrintRecordList(CHemraRecordset *recordset, const PrintAdvance &advance)
{
    // false asks for more than the current record, and advance is handed through with the
    // recordset.
    return m_app.PrintRecords(recordset, false, advance);
}

bool CAppScreenHost::ExportRecord(CHemraRecordset *record, const QString &path)
{
    CPTDocTemplate *library = m_app.TemplateLibrary();
    // The leading :: picks the free function; without it the name would find this member, which
    // takes other arguments. No template library means false.
    return library && ::ExportRecord(*library, record, path);
}

bool CAppScreenHost::CanUpload() const
{
    const CMainFrame *frame = m_app.MainFrame();
    if (!frame)
        return false;
    // One enabled plug-in is enough. The flag alone is tested, so true does not promise that an
    // upload will succeed.
    for (const auto &plugIn : frame->netDevices) {
        if (plugIn->bEnabled)
            return true;
    }
    return false;
}

// Without a main frame the answer is 0.
int CAppScreenHost::UploadRecords(const QList<int> &testDataIds)
{
    CMainFrame *frame = m_app.MainFrame();
    return frame ? frame->UploadRecords(testDataIds) : 0;
}

void CAppScreenHost::ShowRepeatability(const QList<std::array<float, 2>> &models, const QString &text)
{
    CHemraDoc *doc = m_app.Document();
    // With no document the page is built with null for both the command set and the calibration;
    // the fits to show come from the caller, not from the document.
    auto *page = new CRepeatPage(doc ? doc->pCmd.get() : nullptr, doc ? doc->pCalibration.get() : nullptr, nullptr,
                                 m_app.CurrentLevel());
    // The fits and the text go in before RunSheet, so the sheet opens with its results in place.
    page->SetFits(models);
    page->ResultLabel()->setText(text);
    CRepeatPage::RunSheet(page, MainWindow());
}
