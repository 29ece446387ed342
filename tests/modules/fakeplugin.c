/* A data-exchange plug-in for the host's tests, built in variants (see CMakeLists.txt).
   Upload fails for the TestDataID in HEMRA_FAKE_UPLOAD_FAILS. With FAKE_DOWNLOAD_NAME,
   Download writes that patient name into the record through a connection of its own, as
   the site links do. */
#include "FakeCrash.h"
#include "FakeLog.h"
#include "platform/PlugInModule.h"

#include <string.h>

#ifdef FAKE_DOWNLOAD_NAME
#include <sqlite3.h>
static char g_dbName[4096];
#endif

void DoConfig(HWND parent)
{
    FakeLog(FAKE_DESC, "DoConfig %s", IsWindow(parent) ? "window" : "null");
}

const char *GetDesc(void)
{
    CrashIn("GetDesc");
    return FAKE_DESC;
}

int SetDBName(const char *path)
{
    CrashIn("SetDBName");
    FakeLog(FAKE_DESC, "SetDBName %s", path);
#ifdef FAKE_DOWNLOAD_NAME
    /* Copies at most 4095 bytes; the last byte of the static buffer stays 0, so a longer path is
       cut but still terminated. */
    strncpy(g_dbName, path, sizeof g_dbName - 1);
#endif
    return 1;
}

int Upload(int testDataId, int flag)
{
    FakeLog(FAKE_DESC, "Upload %d %d", testDataId, flag);
    const char *fails = getenv("HEMRA_FAKE_UPLOAD_FAILS");
    /* With the variable set to "12", Upload(12, ...) returns 0 and other IDs return 1; when it is
       unset, every upload succeeds. */
    return fails && atoi(fails) == testDataId ? 0 : 1;
}

#ifdef FAKE_DIRECT
/* The export exists only in builds that define the macro, which also sets its answer. */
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
#ifdef FAKE_DOWNLOAD_NAME
    sqlite3 *db = NULL;
    sqlite3_stmt *stmt = NULL;
    int changed = 0;
    /* Without the create flag a missing file makes the open fail instead of leaving a new empty
       database. */
    if (sqlite3_open_v2(g_dbName, &db, SQLITE_OPEN_READWRITE, NULL) == SQLITE_OK) {
        /* Waits up to 5 seconds for a lock held by another connection. */
        sqlite3_busy_timeout(db, 5000);
        if (sqlite3_prepare_v2(db, "UPDATE TestData SET 姓名 = ? WHERE TestDataID = ?", -1, &stmt, NULL) == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, FAKE_DOWNLOAD_NAME, -1, SQLITE_STATIC);
            sqlite3_bind_int(stmt, 2, testDataId);
            /* An UPDATE that matches no row also ends in SQLITE_DONE, so the change count decides
               whether the record was found. */
            changed = sqlite3_step(stmt) == SQLITE_DONE && sqlite3_changes(db) > 0;
        }
        /* Must come before the close, which refuses while a statement is open; a NULL statement is
           a no-op. */
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return changed;
#else
    return 1;
#endif
}

int EndDownload(void)
{
    FakeLog(FAKE_DESC, "EndDownload");
    return 1;
}
#endif
