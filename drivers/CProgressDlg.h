#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;

// The modeless wait dialog "请稍候". It disables its owner while it is up; Cancel (or Esc)
// only raises a flag that CheckCancelButton reports once.
class CProgressDlg : public QDialog
{
public:
    explicit CProgressDlg(const QString &status = QString());
    ~CProgressDlg() override;

    // Shows the dialog over owner (none: a window of its own).
    bool Create(QWidget *owner);
    // The window a dialog without a given owner belongs to: the modal dialog that is up,
    // else the active window. A transfer's dialog must sit over a running modal dialog, or
    // that dialog would block its Cancel button.
    static QWidget *SafeOwner();
    void SetStatus(const QString &text);
    // Handles the calling thread's pending events, then returns and clears the flag.
    bool CheckCancelButton();
    void DestroyWindow();

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_status;
    QProgressBar *m_progress;
    QPointer<QWidget> m_owner;
    bool m_bCancel = false;
    bool m_bParentDisabled = false;
};
