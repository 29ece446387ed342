#pragma once

#include "brontil/base/CComm.h"
#include "platform/DriverModule.h"

#include <QString>
#include <QStringList>

// The state one driver module holds for its whole load: its serial port, the window and
// message results go to, and its port setting. Each module derives its protocol from it
// and exports it through DriverExports.h. All members run on the host's UI thread unless
// a module says otherwise.
class CDriverApp
{
public:
    CDriverApp();
    virtual ~CDriverApp();
    CDriverApp(const CDriverApp &) = delete;
    CDriverApp &operator=(const CDriverApp &) = delete;

    virtual int OpenDevice() = 0;
    virtual int CloseDevice();
    virtual int IsOpen();
    virtual int GetType() { return 0; }
    virtual const char *GetDevDesc() const = 0;
    void SetCallbackMsg(HWND window, UINT message);
    void DoConfig(HWND parent);

    // The settings application: the module's file name without its extension.
    QString ApplicationName() const;
    // "Settings"/"COM", default 1.
    int GetComPort() const;
    void SetComPort(int port);
    static int GetComPortOf(const QString &application);

    // The port dialog's entries, "COM1" to "COM255", and the entry of a port number
    // (-1 when it has none, so a stored 256 selects nothing).
    static QStringList PortNames();
    static int PortIndexOf(int port);
    // OK in the port dialog: stores the chosen entry and moves an open port there.
    // Without a choice (-1) nothing changes.
    void ApplyPortChoice(int index);

protected:
    // Sends one result to the host window; dropped while the window or message is unset.
    void SendResult(int sampleIndex, const DeviceResult &result);
    // Sends one plain value (x 100) to the host window, dropped likewise.
    void SendValue(int sampleIndex, int value);

    CComm m_comm;
    HWND m_hWnd = nullptr;
    UINT m_nMsg = 0;
};
