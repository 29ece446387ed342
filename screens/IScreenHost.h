#pragma once

#include "templates/RecordPrinting.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <array>
#include <memory>

class CHemraDoc;
class CHemraRecordset;
class Database;
class QDialog;
class QWidget;

// What the operator screens need of the application, which fills it once at start-up
// (ScreenHost::Set). UI thread only.
class IScreenHost
{
public:
    virtual ~IScreenHost() = default;
    // The application's main window (parent of popups); null before it exists.
    virtual QWidget *MainWindow() const = 0;
    // Posts the command id to the main window as a menu command would (WM_COMMAND).
    virtual void PostFrameCommand(int id) = 0;
    // Runs the dialog modally: QDialog::Accepted or Rejected. Tests answer without a
    // window.
    virtual int RunModal(QDialog &dialog) = 0;
    // The workstation's appearance colour ("/color"), the face of fixed grid cells.
    virtual QColor AppearanceColour() const { return QColor(223, 236, 252); }
    // The search screens' needs; the defaults stand for a workstation without them.
    // The main frame's central view of that class and id (CMainFrame::CreateView), or null.
    virtual QWidget *CreateCentralView(const QString &className, int id);
    // The current operator: name, access level, and whether it is the guest.
    virtual QString OperatorName() const { return {}; }
    virtual int OperatorLevel() const { return 0; }
    virtual bool IsGuest() const { return true; }
    // The "AllowDelete" setting.
    virtual bool AllowDelete() const;
    // Records printed one page each through the default template, from the current one
    // as advance moves the recordset; the record's picture export.
    virtual int PrintRecordList(CHemraRecordset *recordset, const PrintAdvance &advance);
    virtual bool ExportRecord(CHemraRecordset *record, const QString &path);
    // Whether a plug-in is enabled that can upload, and the manual upload of the records.
    virtual bool CanUpload() const { return false; }
    virtual int UploadRecords(const QList<int> &testDataIds);
    // The system check's repeatability of the whole-blood models (c0, c1) with its text.
    virtual void ShowRepeatability(const QList<std::array<float, 2>> &models, const QString &text);
    // Shows a note that needs no answer in the main window's status bar; false when there
    // is no status bar to show it in.
    virtual bool ShowStatusText(const QString &) { return false; }

    // The TestData record of a sample number and day on Data.mdb, made (with the current
    // operator as tester) when asked and missing; null when there is none.
    virtual std::unique_ptr<CHemraRecordset> GetTestRecord(int serial, QDate date, bool create) = 0;
    // Library.mdb, or null when it could not be opened.
    virtual Database *LibraryDatabase() const { return nullptr; }
    // Prints the record (currentOnly: that row alone) through the default template; the
    // pages printed.
    virtual int PrintRecords(CHemraRecordset *, bool /*currentOnly*/) { return 0; }
    // Has the enabled plug-ins fill the record with patient data (the main frame's
    // DownloadRecord); true when one changed it.
    virtual bool DownloadRecord(int /*testDataId*/, int /*flag*/) { return false; }
};

namespace ScreenHost {

// The host of the run, or null; not owned.
IScreenHost *Get();
void Set(IScreenHost *host);
// The document of the run (CHemraDoc::instance()).
CHemraDoc *Document();
// Runs the dialog through the host, or with exec() when there is none.
int RunModal(QDialog &dialog);
// The host's appearance colour, or the default one without a host.
QColor AppearanceColour();
// The host's AllowDelete, or the setting without a host.
bool AllowDelete();
// The host's GetTestRecord; without a host, the main Data.mdb with no tester.
std::unique_ptr<CHemraRecordset> GetTestRecord(int serial, QDate date, bool create);
// The host's Library.mdb, or null.
Database *LibraryDatabase();
// A note that needs no answer: in the host's status bar, else as a tooltip at the widget.
void ShowNote(const QString &text, QWidget *widget);

} // namespace ScreenHost
