/*
 * Answers the document's requests for dialogs by running the real widgets over the application's
 * main window. Values go into a dialog before it runs and come back after acceptance, so a
 * cancelled dialog leaves the caller's values as they were. Printing and the operator level are
 * passed straight to the application.
 */
#include "app/CDocumentDialogs.h"

#include "app/CHemraApp.h"
#include "widgets/CAutoCleanDlg.h"
#include "widgets/CInputDlg.h"
#include "widgets/CWaitDlg.h"

#include <QApplication>
#include <QMainWindow>
#include <QVariant>

namespace {

// Adapts CWaitDlg to the document's interface and owns it, so destroying the returned pointer also
// destroys the dialog.
class WaitDialog final : public IWaitDialog
{
public:
    explicit WaitDialog(const QString &caption) : m_dlg(caption) {}
    bool Create(QWidget *parent)
    {
        if (!m_dlg.Create(parent))
            return false;
        // Switches the progress display off; the interface offers a status text and a cancel
        // check, with no way to report progress.
        m_dlg.ShowProgress(false);
        return true;
    }
    void SetStatus(const QString &text) override { m_dlg.SetStatus(text); }
    bool CheckCancelButton() override { return m_dlg.CheckCancelButton(); }

private:
    CWaitDlg m_dlg;
};

} // namespace

std::unique_ptr<IWaitDialog> CDocumentDialogs::NewWaitDialog(const QString &caption)
{
    auto wait = std::make_unique<WaitDialog>(caption);
    // A dialog that could not be created is dropped here, so callers must be ready for null.
    if (!wait->Create(m_app.MainWindow()))
        return nullptr;
    return wait;
}

std::optional<int> CDocumentDialogs::AskNumber(const QString &prompt, int value)
{
    // The dialog works on this variant through the pointer, so it must outlive dlg.
    QVariant holder(value);
    CInputDlg dlg(&holder, prompt, m_app.MainWindow());
    if (CHemraApp::RunModalDialog(dlg) != QDialog::Accepted)
        return std::nullopt;
    return holder.toInt();
}

bool CDocumentDialogs::RunAutoClean(int &samples, int &times)
{
    CAutoCleanDlg dlg(m_app.MainWindow());
    dlg.nSamples = samples;
    dlg.nTimes = times;
    if (CHemraApp::RunModalDialog(dlg) != QDialog::Accepted)
        return false;
    samples = dlg.nSamples;
    times = dlg.nTimes;
    return true;
}

void CDocumentDialogs::PrintRecord(CHemraRecordset &record)
{
    // true prints the current record alone, not the rest of its recordset.
    m_app.PrintRecords(&record, true);
}

void CDocumentDialogs::SetWaitCursor(bool on)
{
    // Qt stacks override cursors, so each call with true needs one with false: on, on, off still
    // shows the wait cursor.
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

int CDocumentDialogs::CurrentLevel() const
{
    return m_app.CurrentLevel();
}
