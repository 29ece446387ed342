#include "app/CAppScreenHost.h"

#include "app/CHemraApp.h"
#include "app/CMainFrame.h"

#include <QCoreApplication>
#include <QPointer>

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

int CAppScreenHost::RunModal(QDialog &dialog)
{
    return m_app.RunModal(dialog);
}
