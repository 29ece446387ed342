#pragma once

#include "drivers/CDriverApp.h"
#include "drivers/CProgressDlg.h"
#include "drivers/talvo/CTalvoFrame.h"

#include <QObject>
#include <QPointer>

// Talvo stays connected: bytes are handled on the port's monitor thread, each echoed.
// Results and the initialisation report are queued to a receiver on the UI thread, so
// the monitor thread never waits for the host and CloseDevice cannot deadlock on it.
class CUlmarApp : public CDriverApp
{
public:
    CUlmarApp();
    ~CUlmarApp() override;

    int OpenDevice() override;
    int CloseDevice() override;
    const char *GetDevDesc() const override { return "Talvo血沉仪"; }

private:
    void OnCommEvent(CComm *port, quint32 events, quint32 inQueue);   // monitor thread
    void Deliver(const DeviceResult &result);                           // UI thread
    void DeliverQueued();
    void ShowProgress();   // UI thread
    void HideProgress();   // UI thread

    CTalvoFrame m_frame;            // monitor thread only while the monitor runs
    QPointer<QObject> m_receiver;   // lives on the UI thread
    QPointer<CProgressDlg> m_pProgress;   // UI thread
};
