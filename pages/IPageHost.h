#pragma once

class QDialog;
class QWidget;

// What the calibration, quality-control and service pages need of the application, which
// fills it once at start-up (PageHost::Set). UI thread only.
class IPageHost
{
public:
    virtual ~IPageHost() = default;
    // The application's main window (parent of popups); null before it exists.
    virtual QWidget *MainWindow() const = 0;
    // Posts the command id to the main window as a menu command would (WM_COMMAND).
    virtual void PostFrameCommand(int id) = 0;
    // Runs the dialog modally: QDialog::Accepted or Rejected. Tests answer without a
    // window.
    virtual int RunModal(QDialog &dialog) = 0;
    // The access level of the operator logged in (0, the guest's, without one).
    virtual int CurrentLevel() const { return 0; }
};

namespace PageHost {

// The host of the run, or null; not owned.
IPageHost *Get();
void Set(IPageHost *host);
// Runs the dialog through the host, or with exec() when there is none.
int RunModal(QDialog &dialog);
// The host's main window, or null without a host.
QWidget *MainWindow();
// The current operator's access level; the guest's (0) without a host.
int CurrentLevel();

} // namespace PageHost
