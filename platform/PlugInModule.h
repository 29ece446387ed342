/* The contract of a data-exchange plug-in: the exports the workstation binds by name.
   A C header: the host and the plug-ins both include it. Strings are UTF-8.

   Every call arrives on the workstation's UI thread. A plug-in gets only a TestDataID
   and opens Data.mdb (the path SetDBName gave) itself inside each call. flag is 1 when
   an operator's command started the call (the plug-in may show messages), 0 for the
   automatic upload. A working export never lets an exception out and returns 0 after
   a failure. The host's default for a missing optional export is given beside it. */
#pragma once

#include "platform/HemraWindow.h"

#ifdef __cplusplus
extern "C" {
#endif

/* GetDirect's bits. */
enum { NETDEVICE_UPLOAD = 1, NETDEVICE_DOWNLOAD = 2 };

/* Required. */
void DoConfig(HWND parent);
const char *GetDesc(void);
int SetDBName(const char *path);
/* 1 done or nothing to do, 0 failure or cancel (ends a manual batch). */
int Upload(int testDataId, int flag);

/* Optional. */
int GetDirect(void);              /* missing: NETDEVICE_UPLOAD */
int BeginUpload(int flag);        /* missing: 1; 0 skips the plug-in for the batch */
int EndUpload(void);              /* missing: 1 */
int AutoUpdate(void);             /* missing: 0; non-zero: every stored record is uploaded */
int BeginDownload(int flag);      /* missing: 0 */
int Download(int testDataId, int flag); /* missing: 0; non-zero when it changed the record */
int EndDownload(void);            /* missing: 0 */

typedef void (*PFN_NetDoConfig)(HWND);
typedef const char *(*PFN_GetDesc)(void);
typedef int (*PFN_SetDBName)(const char *);
typedef int (*PFN_Upload)(int, int);
typedef int (*PFN_GetDirect)(void);
typedef int (*PFN_BeginUpload)(int);
typedef int (*PFN_EndUpload)(void);
typedef int (*PFN_AutoUpdate)(void);
typedef int (*PFN_BeginDownload)(int);
typedef int (*PFN_Download)(int, int);
typedef int (*PFN_EndDownload)(void);

#ifdef __cplusplus
}
#endif
