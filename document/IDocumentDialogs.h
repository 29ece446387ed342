#pragma once

#include <QString>
#include <memory>
#include <optional>

class CHemraRecordset;

// The wait dialog as the intensive maintenance drives it: caption, status line and a
// Cancel button that only sets a flag. Closed when the object goes. UI thread only.
class IWaitDialog
{
public:
    virtual ~IWaitDialog() = default;
    virtual void SetStatus(const QString &text) = 0;
    // Handles the pending events first; true once after Cancel was pressed.
    virtual bool CheckCancelButton() = 0;
};

// The application's dialogs that the document's commands open, and the operator's level
// that enables some of them; the application fills it.
// UI thread only; each call returns once its dialog has closed.
class IDocumentDialogs
{
public:
    virtual ~IDocumentDialogs() = default;
    // CWaitDlg with the caption, its progress hidden and Cancel shown, over the main
    // window; null when it could not be made.
    virtual std::unique_ptr<IWaitDialog> NewWaitDialog(const QString &caption) = 0;
    // CInputDlg asking a whole number; nullopt on Cancel.
    virtual std::optional<int> AskNumber(const QString &prompt, int value) = 0;
    // CAutoCleanDlg with the two values; true on OK, the values then updated.
    virtual bool RunAutoClean(int &samples, int &times) = 0;
    // Prints the record through the default template, the current record only.
    virtual void PrintRecord(CHemraRecordset &record) = 0;
    // The wait cursor over the application while long work runs on the UI thread.
    virtual void SetWaitCursor(bool on) = 0;
    // The current operator's access level.
    virtual int CurrentLevel() const = 0;
};

// Shows the wait cursor for a scope.
class WaitCursor
{
public:
    explicit WaitCursor(IDocumentDialogs *dialogs) : m_dialogs(dialogs)
    {
        if (m_dialogs)
            m_dialogs->SetWaitCursor(true);
    }
    ~WaitCursor()
    {
        if (m_dialogs)
            m_dialogs->SetWaitCursor(false);
    }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    IDocumentDialogs *m_dialogs;
};
