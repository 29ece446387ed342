#pragma once

#include "platform/CModule.h"
#include "platform/PlugInModule.h"

#include <QString>

// One loaded data-exchange plug-in, owned by the main frame. The exports are called on
// the UI thread only; a wrapper whose export is missing gives the contract's default.
class CNetDevice
{
public:
    CNetDevice() = default;
    ~CNetDevice();
    CNetDevice(const CNetDevice &) = delete;
    CNetDevice &operator=(const CNetDevice &) = delete;

    // Loads the library and binds the exports; false (the library freed) when it cannot
    // be loaded or lacks a required one. errorString() says why.
    bool Load(const QString &path);
    // Frees the library and forgets every export; bEnabled stays.
    void Unload();
    bool IsLoaded() const { return hModule.isOpen(); }
    const QString &errorString() const { return m_error; }

    const char *GetDesc();
    // GetDesc as text (empty when none).
    QString Description();
    void DoConfig(HWND window);
    int SetDBName(const QString &path);
    int GetDirect();
    bool CanUpload() { return (GetDirect() & NETDEVICE_UPLOAD) != 0; }
    bool CanDownload() { return (GetDirect() & NETDEVICE_DOWNLOAD) != 0; }
    bool BeginUpload(int flag);
    bool Upload(int testDataId, int flag);
    bool EndUpload();
    bool AutoUpdate();
    bool BeginDownload(int flag);
    bool Download(int testDataId, int flag);
    bool EndDownload();

    QString strPath;
    bool bEnabled = false;

private:
    CModule hModule;
    PFN_NetDoConfig pfnDoConfig = nullptr;
    PFN_GetDesc pfnGetDesc = nullptr;
    PFN_SetDBName pfnSetDBName = nullptr;
    PFN_BeginUpload pfnBeginUpload = nullptr;
    PFN_Upload pfnUpload = nullptr;
    PFN_EndUpload pfnEndUpload = nullptr;
    PFN_BeginDownload pfnBeginDownload = nullptr;
    PFN_Download pfnDownload = nullptr;
    PFN_EndDownload pfnEndDownload = nullptr;
    PFN_AutoUpdate pfnAutoUpdate = nullptr;
    PFN_GetDirect pfnGetDirect = nullptr;
    QString m_error;
};
