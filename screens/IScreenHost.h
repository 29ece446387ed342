#pragma once

#include <QColor>
#include <QDate>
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
// The host's GetTestRecord; without a host, the main Data.mdb with no tester.
std::unique_ptr<CHemraRecordset> GetTestRecord(int serial, QDate date, bool create);
// The host's Library.mdb, or null.
Database *LibraryDatabase();

} // namespace ScreenHost
