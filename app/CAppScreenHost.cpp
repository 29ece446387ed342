#include "app/CAppScreenHost.h"

#include "app/CHemraApp.h"
#include "app/CMainFrame.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStatusBar>

namespace {

// A note stays long enough to be read, then gives the bar back to the program's lines.
constexpr int kStatusNoteMs = 10000;

} // namespace

QWidget *CAppScreenHost::MainWindow() const
{
    return m_app.MainFrame();
}

void CAppScreenHost::PostFrameCommand(int id)
{
    // Posted, as WM_COMMAND is: it runs once the caller has returned, and is dropped when
    // the frame has gone by then.
    QPointer<CMainFrame> frame = m_app.MainFrame();
    if (!frame)
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [frame, id] {
            if (frame)
                frame->RouteCommand(id);
        },
        Qt::QueuedConnection);
}

bool CAppScreenHost::ShowStatusText(const QString &text)
{
    CMainFrame *frame = m_app.MainFrame();
    if (!frame)
        return false;
    frame->statusBar()->showMessage(text, kStatusNoteMs);
    return true;
}

QColor CAppScreenHost::AppearanceColour() const
{
    const quint32 bgr = m_app.clrAppearance;   // 0x00BBGGRR
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

std::unique_ptr<CHemraRecordset> CAppScreenHost::GetTestRecord(int serial, QDate date, bool create)
{
    return m_app.GetTestRecord(serial, date, create);
}

Database *CAppScreenHost::LibraryDatabase() const
{
    return m_app.pLibraryDb.get();
}

int CAppScreenHost::PrintRecords(CHemraRecordset *recordset, bool currentOnly)
{
    return m_app.PrintRecords(recordset, currentOnly);
}

bool CAppScreenHost::DownloadRecord(int testDataId, int flag)
{
    CMainFrame *frame = m_app.MainFrame();
    return frame && frame->DownloadRecord(testDataId, flag);
}

int CAppScreenHost::RunModal(QDialog &dialog)
{
    return m_app.RunModal(dialog);
}

int CAppScreenHost::CurrentLevel() const
{
    return m_app.CurrentLevel();
}
