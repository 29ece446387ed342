/*
 * Binds a plug-in library's exports to function pointers and wraps each in a method that can be
 * called whether or not the export was found. Load either succeeds with the required exports bound
 * or undoes itself through Unload, which closes the library and clears the pointers together. The
 * wrappers test their own pointer, so after Unload they fall back to their defaults.
 */
#include "app/CNetDevice.h"

CNetDevice::~CNetDevice()
{
    Unload();
}

bool CNetDevice::Load(const QString &path)
{
    // Drops the previous library first, so that no pointer from it remains where the new one lacks
    // an export.
    if (hModule.isOpen())
        Unload();
    strPath = path;
    m_error.clear();
    // The code stays mapped after Unload: a plug-in may leave Qt objects behind.
    bool bound = hModule.openTrusted(path, &m_error, true)
                 && hModule.require("DoConfig", pfnDoConfig, &m_error)
                 && hModule.require("GetDesc", pfnGetDesc, &m_error)
                 && hModule.require("SetDBName", pfnSetDBName, &m_error);
    if (bound) {
        hModule.optional("GetDirect", pfnGetDirect);
        hModule.optional("BeginUpload", pfnBeginUpload);
        hModule.optional("EndUpload", pfnEndUpload);
        // A plug-in without Upload is rejected even if it offers downloading.
        bound = hModule.require("Upload", pfnUpload, &m_error);
    }
    if (!bound) {
        // Unload leaves m_error alone, so the reason is still there for the caller after the
        // failure.
        Unload();
        return false;
    }
    hModule.optional("AutoUpdate", pfnAutoUpdate);
    hModule.optional("BeginDownload", pfnBeginDownload);
    hModule.optional("EndDownload", pfnEndDownload);
    hModule.optional("Download", pfnDownload);
    return true;
}

void CNetDevice::Unload()
{
    hModule.close();
    pfnDoConfig = nullptr;
    pfnGetDesc = nullptr;
    pfnSetDBName = nullptr;
    pfnBeginUpload = nullptr;
    pfnUpload = nullptr;
    pfnEndUpload = nullptr;
    pfnBeginDownload = nullptr;
    pfnDownload = nullptr;
    pfnEndDownload = nullptr;
    pfnAutoUpdate = nullptr;
    pfnGetDirect = nullptr;
}

const char *CNetDevice::GetDesc() { return pfnGetDesc ? pfnGetDesc() : nullptr; }
QString CNetDevice::Description() { return QString::fromUtf8(GetDesc()); }

void CNetDevice::DoConfig(HWND window)
{
    if (pfnDoConfig)
        pfnDoConfig(window);
}

int CNetDevice::SetDBName(const QString &path)
{
    // The UTF-8 buffer is a temporary that ends with this call, so the pointer is valid for the
    // plug-in only until it returns.
    return pfnSetDBName ? pfnSetDBName(path.toUtf8().constData()) : 0;
}

int CNetDevice::GetDirect() { return pfnGetDirect ? pfnGetDirect() : NETDEVICE_UPLOAD; }
// A missing BeginUpload or EndUpload counts as success, since a plug-in may need no preparation; a
// missing Upload or download export counts as failure.
bool CNetDevice::BeginUpload(int flag) { return pfnBeginUpload ? pfnBeginUpload(flag) != 0 : true; }
bool CNetDevice::Upload(int testDataId, int flag) { return pfnUpload && pfnUpload(testDataId, flag) != 0; }
bool CNetDevice::EndUpload() { return pfnEndUpload ? pfnEndUpload() != 0 : true; }
bool CNetDevice::AutoUpdate() { return pfnAutoUpdate && pfnAutoUpdate() != 0; }
bool CNetDevice::BeginDownload(int flag) { return pfnBeginDownload && pfnBeginDownload(flag) != 0; }
bool CNetDevice::Download(int testDataId, int flag) { return pfnDownload && pfnDownload(testDataId, flag) != 0; }
bool CNetDevice::EndDownload() { return pfnEndDownload && pfnEndDownload() != 0; }
