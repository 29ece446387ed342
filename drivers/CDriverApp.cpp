/*
 * Implements what the driver modules share: closing the port, keeping the port number in the
 * module's own settings, and passing results to the host window. The configuration path runs from
 * the stored number to a list position, through the dialog, and back through ApplyPortChoice,
 * which also moves an open connection. Opening the device is left to the derived class.
 */
#include "drivers/CDriverApp.h"

#include "drivers/CConfigDlg.h"
#include "platform/CMailbox.h"
#include "platform/CSettingsStore.h"
#include "platform/ModuleSelf.h"

#include <QWidget>

#include <QFileInfo>

namespace {

const QString kSection = QStringLiteral("Settings");
const QString kComEntry = QStringLiteral("COM");
constexpr int kLastPort = 255;

} // namespace

CDriverApp::CDriverApp() = default;

CDriverApp::~CDriverApp()
{
    // Closes the port directly: a virtual call made here would no longer reach a derived class's
    // CloseDevice.
    m_comm.Close();
}

int CDriverApp::CloseDevice()
{
    m_comm.Close();
    return 1;
}

int CDriverApp::IsOpen()
{
    return m_comm.IsOpen() ? 1 : 0;
}

void CDriverApp::SetCallbackMsg(HWND window, UINT message)
{
    m_hWnd = window;
    m_nMsg = message;
}

void CDriverApp::DoConfig(HWND parent)
{
    // If the handle does not lead to a widget, the cast gives null and the dialog has no parent.
    CConfigDlg dialog(qobject_cast<QWidget *>(CMailbox::objectOf(parent)));
    dialog.m_nIndex = PortIndexOf(GetComPort());
    dialog.OnInitDialog();
    if (dialog.exec() == QDialog::Accepted)
        ApplyPortChoice(dialog.m_nIndex);
}

QString CDriverApp::ApplicationName() const
{
    // This code is linked into every module, so the object holding this function is the
    // module itself.
    const QString file = ModuleFileOf(reinterpret_cast<const void *>(&CDriverApp::GetComPortOf));
    // Only the last extension is cut, so "a.b.so" gives "a.b".
    return file.isEmpty() ? QString() : QFileInfo(file).completeBaseName();
}

int CDriverApp::GetComPortOf(const QString &application)
{
    return CSettingsStore(application).GetProfileInt(kSection, kComEntry, 1);
}

int CDriverApp::GetComPort() const
{
    return GetComPortOf(ApplicationName());
}

void CDriverApp::SetComPort(int port)
{
    CSettingsStore(ApplicationName()).WriteProfileInt(kSection, kComEntry, port);
}

void CDriverApp::SendResult(int sampleIndex, const DeviceResult &result)
{
    if (!m_hWnd || !m_nMsg)
        return;
    // The message carries the address of the caller's object, so the receiver must not keep the
    // pointer after handling it.
    SendMessage(m_hWnd, m_nMsg, WPARAM(sampleIndex), LPARAM(reinterpret_cast<intptr_t>(&result)));
}

QStringList CDriverApp::PortNames()
{
    QStringList names;
    for (int port = 1; port <= kLastPort; ++port)
        names << QStringLiteral("COM%1").arg(port);
    return names;
}

int CDriverApp::PortIndexOf(int port)
{
    // Port 3 gives entry 2; 0 and 256 both give -1.
    return port >= 1 && port <= kLastPort ? port - 1 : -1;
}

void CDriverApp::ApplyPortChoice(int index)
{
    if (index < 0 || index >= kLastPort)
        return;
    const int port = index + 1;
    // Stored before the reopening, so that GetComPort already answers with the new port when
    // OpenDevice runs. An open port that is already the chosen one is left undisturbed.
    SetComPort(port);
    if (IsOpen() && m_comm.GetPort() != port) {
        CloseDevice();
        OpenDevice();
    }
}
