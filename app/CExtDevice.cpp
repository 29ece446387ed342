/*
 * Forwards each call to a driver library through function pointers that Load fills and Unload
 * clears. While a pointer is null its wrapper does nothing or returns 0, null or false, so callers
 * need not test IsLoaded first. IsOpen asks the module itself, as no open flag is kept here.
 */
#include "app/CExtDevice.h"

CExtDevice::~CExtDevice()
{
    CloseDevice();
    Unload();
}

bool CExtDevice::Load(const QString &path)
{
    // Loading twice is allowed: the earlier module is closed first.
    if (hModule.isOpen())
        Unload();
    strPath = path;
    m_error.clear();
    // The code stays mapped after Unload: a module may leave Qt objects behind.
    const bool bound = hModule.openTrusted(path, &m_error, true)
                       && hModule.require("OpenDevice", pfnOpenDevice, &m_error)
                       && hModule.require("CloseDevice", pfnCloseDevice, &m_error)
                       && hModule.require("SetCallbackMsg", pfnSetCallbackMsg, &m_error)
                       && hModule.require("DoConfig", pfnDoConfig, &m_error)
                       && hModule.require("GetDevDesc", pfnGetDevDesc, &m_error)
                       && hModule.require("IsOpen", pfnIsOpen, &m_error);
    // The chain stops at the first failure, so m_error holds that reason; Unload leaves it for
    // errorString().
    if (!bound) {
        Unload();
        return false;
    }
    hModule.optional("GetType", pfnGetType);
    return true;
}

void CExtDevice::Unload()
{
    // Closing must precede clearing the pointers, because CloseDevice goes through one of them.
    if (IsOpen())
        CloseDevice();
    hModule.close();
    pfnOpenDevice = nullptr;
    pfnCloseDevice = nullptr;
    pfnSetCallbackMsg = nullptr;
    pfnDoConfig = nullptr;
    pfnGetDevDesc = nullptr;
    pfnIsOpen = nullptr;
    pfnGetType = nullptr;
}

int CExtDevice::OpenDevice() { return pfnOpenDevice ? pfnOpenDevice() : 0; }
int CExtDevice::CloseDevice() { return pfnCloseDevice ? pfnCloseDevice() : 0; }
const char *CExtDevice::GetDevDesc() { return pfnGetDevDesc ? pfnGetDevDesc() : nullptr; }
// A null description becomes an empty string.
QString CExtDevice::Description() { return QString::fromUtf8(GetDevDesc()); }
bool CExtDevice::IsOpen() { return pfnIsOpen && pfnIsOpen() != 0; }
int CExtDevice::GetType() { return pfnGetType ? pfnGetType() : 0; }

void CExtDevice::SetCallbackMsg(HWND window, UINT message)
{
    if (pfnSetCallbackMsg)
        pfnSetCallbackMsg(window, message);
}

void CExtDevice::DoConfig(HWND window)
{
    if (pfnDoConfig)
        pfnDoConfig(window);
}
