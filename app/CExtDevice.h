#pragma once

#include "platform/CModule.h"
#include "platform/DriverModule.h"

#include <QString>

// One loaded driver module, owned by the main frame. The exports are called on the UI
// thread only; a wrapper whose export is not bound returns 0 or null.
class CExtDevice
{
public:
    CExtDevice() = default;
    // Closes the device, then frees the library.
    ~CExtDevice();
    CExtDevice(const CExtDevice &) = delete;
    CExtDevice &operator=(const CExtDevice &) = delete;

    // Loads the library and binds the six required exports and the optional GetType;
    // false (the library freed) when it cannot be loaded or lacks one. errorString()
    // says why.
    bool Load(const QString &path);
    // Closes the device when it is open, frees the library and forgets every export.
    void Unload();
    bool IsLoaded() const { return hModule.isOpen(); }
    const QString &errorString() const { return m_error; }

    int OpenDevice();
    int CloseDevice();
    const char *GetDevDesc();
    // GetDevDesc as text (empty when none).
    QString Description();
    bool IsOpen();
    int GetType();
    void SetCallbackMsg(HWND window, UINT message);
    void DoConfig(HWND window);

    QString strPath;

private:
    CModule hModule;
    PFN_OpenDevice pfnOpenDevice = nullptr;
    PFN_CloseDevice pfnCloseDevice = nullptr;
    PFN_SetCallbackMsg pfnSetCallbackMsg = nullptr;
    PFN_DoConfig pfnDoConfig = nullptr;
    PFN_GetDevDesc pfnGetDevDesc = nullptr;
    PFN_IsOpen pfnIsOpen = nullptr;
    PFN_GetType pfnGetType = nullptr;
    QString m_error;
};
