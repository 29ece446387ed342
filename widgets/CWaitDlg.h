#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

// The modeless wait dialog of long procedures: a status line, a progress bar with its
// percentage and a Cancel button that only sets a flag. The procedure runs on the UI
// thread and keeps the windows alive through SetPos, StepIt and CheckCancelButton, which
// handle the pending events first. While it exists its owner window is disabled.
class CWaitDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 102;
    static constexpr int IDC_PROGRESS = 1003;
    static constexpr int IDC_PERCENT = 1004;
    static constexpr int IDC_STATUS = 1005;

    // An empty title means "请稍候".
    explicit CWaitDlg(const QString &title = QString());
    ~CWaitDlg() override;

    // Shows the dialog centred above the parent's top-level window, which is disabled
    // unless it already was; the caller's loop goes on. The dialog is that window's
    // transient and modal to it, so the desktop keeps it on top whatever is clicked, but
    // no Qt child of it, so Cancel stays usable. False when it could not be shown (the
    // owner is enabled again).
    bool Create(QWidget *parent);
    void SetStatus(const QString &text);
    void SetRange(int lower, int upper);
    void SetStep(int step);
    // Both return the previous position.
    int SetPos(int pos);
    int StepIt();
    // True once after Cancel was pressed; handles the pending events first.
    bool CheckCancelButton();
    // Gives the owner back its enabled state and closes the dialog.
    void DestroyWindow();
    // Maintenance shows only the status and Cancel.
    void ShowProgress(bool shown);
    // A run that is ending can no longer be cancelled.
    void EnableCancel(bool enabled);

    // The percentage text of a value in the range: 100 as "100%", any other p as
    // (p mod 100) with "%"; an empty range as "0%".
    static QString PercentText(int value, int lower, int upper);

    QString PercentShown() const;
    QString StatusShown() const;

    int nLower = 0;
    int nUpper = 100;
    int nStep = 10;
    bool bCancel = false;
    bool bOwnerDisabled = false;

protected:
    void reject() override;   // Cancel and Escape only set the flag
    void closeEvent(QCloseEvent *event) override;

private:
    void Pump();
    void ShowPercent(int value);

    QString m_title;
    QPointer<QWidget> m_owner;
    QProgressBar *m_progress = nullptr;
    QLabel *m_percent = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_cancel = nullptr;
    int m_pos = 0;
};
