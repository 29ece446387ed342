/* A data-exchange plug-in for the host's tests, built in variants (see CMakeLists.txt).
   Upload fails for the TestDataID in HEMRA_FAKE_UPLOAD_FAILS. */
#include "FakeLog.h"
#include "platform/PlugInModule.h"

void DoConfig(HWND parent)
{
    FakeLog(FAKE_DESC, "DoConfig %s", IsWindow(parent) ? "window" : "null");
}

const char *GetDesc(void) { return FAKE_DESC; }

int SetDBName(const char *path)
{
    FakeLog(FAKE_DESC, "SetDBName %s", path);
    return 1;
}

int Upload(int testDataId, int flag)
{
    FakeLog(FAKE_DESC, "Upload %d %d", testDataId, flag);
    const char *fails = getenv("HEMRA_FAKE_UPLOAD_FAILS");
    return fails && atoi(fails) == testDataId ? 0 : 1;
}

#ifdef FAKE_DIRECT
int GetDirect(void) { return FAKE_DIRECT; }
#endif

#ifdef FAKE_BATCH
int BeginUpload(int flag)
{
    FakeLog(FAKE_DESC, "BeginUpload %d", flag);
    return FAKE_BATCH;
}

int EndUpload(void)
{
    FakeLog(FAKE_DESC, "EndUpload");
    return 1;
}
#endif

#ifdef FAKE_AUTO
int AutoUpdate(void) { return FAKE_AUTO; }
#endif

#ifdef FAKE_BEGIN_DOWNLOAD
int BeginDownload(int flag)
{
    FakeLog(FAKE_DESC, "BeginDownload %d", flag);
    return FAKE_BEGIN_DOWNLOAD;
}

int Download(int testDataId, int flag)
{
    FakeLog(FAKE_DESC, "Download %d %d", testDataId, flag);
    return 1;
}

int EndDownload(void)
{
    FakeLog(FAKE_DESC, "EndDownload");
    return 1;
}
#endif
