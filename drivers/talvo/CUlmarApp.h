#pragma once

#include "drivers/CDriverApp.h"
#include "drivers/CProgressDlg.h"
#include "drivers/talvo/CTalvoFrame.h"

#include <QObject>
#include <QPointer>
#include <deque>
#include <mutex>

// Talvo stays connected: bytes are handled on the port's monitor thread, each echoed.
// Results and the initialisation report are queued for a receiver on the UI thread, so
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
    void RunPending();     // UI thread: what the monitor thread queued, in order
    void ShowProgress();   // UI thread
    void HideProgress();   // UI thread

    CTalvoFrame m_frame;            // monitor thread only while the monitor runs
    std::mutex m_pendingMutex;      // guards m_pending
    std::deque<CTalvoFrame::Step> m_pending;   // steps with something for the UI thread
    QPointer<QObject> m_receiver;   // lives on the UI thread
    HWND m_hReceiver = nullptr;     // its handle; set before the monitor starts
    QPointer<CProgressDlg> m_pProgress;   // UI thread
};
