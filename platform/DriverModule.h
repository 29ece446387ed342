/* The contract of a driver module: the exports the workstation binds by name, the
   messages a module sends its results with, and the result record. A C header: the
   host and the modules both include it. Strings across the boundary are UTF-8.

   Every export is called on the workstation's UI thread. A module may send its results
   from a thread of its own: SendMessage then waits until the record is stored, so a
   DeviceResult may live on that thread's stack.

   CloseDevice must never wait for a thread that may be blocked in SendMessage to the
   workstation, since the workstation's UI thread is the one calling CloseDevice. Either
   deliver through the UI thread itself, or wait with DispatchPendingSends() in the wait
   loop, which runs the waiting send so that the thread can finish. */
#pragma once

#include "platform/HemraWindow.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The messages SetCallbackMsg names. WM_DEVICE_RESULT: wParam the sample number,
   lParam a pointer to a DeviceResult valid during the call. WM_DEVICE_VALUE (modules
   whose GetType returns 1): wParam the sample number, lParam the value x 100. */
enum { WM_DEVICE_RESULT = 0x509, WM_DEVICE_VALUE = 0x50D };

/* size holds this when maxRate and maxRateTime are filled; the host reads them when
   size is above 20. */
enum { DEVICE_RESULT_FILLED = 32 };

typedef struct DeviceResult {
    int32_t sampleIndex;     /* negative: the host ignores the result */
    const char *dateText;    /* the sample's date, or NULL for today */
    float esr;               /* 0 or less: not reported */
    float hct;               /* 0 or less: not reported */
    int32_t size;            /* DEVICE_RESULT_FILLED or 0 */
    float maxRate;
    float maxRateTime;
    int32_t reserved;        /* 0 */
} DeviceResult;

#ifdef __cplusplus
#define HEMRA_STATIC_ASSERT static_assert
#else
#define HEMRA_STATIC_ASSERT _Static_assert
#endif
/* Host and module must agree byte for byte: pin the layout of a 64-bit build. */
HEMRA_STATIC_ASSERT(sizeof(void *) == 8, "modules are 64-bit");
HEMRA_STATIC_ASSERT(offsetof(DeviceResult, sampleIndex) == 0, "DeviceResult layout");
HEMRA_STATIC_ASSERT(offsetof(DeviceResult, dateText) == 8, "DeviceResult layout");
HEMRA_STATIC_ASSERT(offsetof(DeviceResult, esr) == 16, "DeviceResult layout");
HEMRA_STATIC_ASSERT(offsetof(DeviceResult, hct) == 20, "DeviceResult layout");
HEMRA_STATIC_ASSERT(offsetof(DeviceResult, size) == 24, "DeviceResult layout");
HEMRA_STATIC_ASSERT(offsetof(DeviceResult, maxRate) == 28, "DeviceResult layout");
HEMRA_STATIC_ASSERT(offsetof(DeviceResult, maxRateTime) == 32, "DeviceResult layout");
HEMRA_STATIC_ASSERT(offsetof(DeviceResult, reserved) == 36, "DeviceResult layout");
HEMRA_STATIC_ASSERT(sizeof(DeviceResult) == 40, "DeviceResult layout");
#undef HEMRA_STATIC_ASSERT

/* Required: opens the instrument and starts receiving; non-zero when it stays open. */
int OpenDevice(void);
/* Required: closes the instrument (stops a monitor thread; see above); returns 1. */
int CloseDevice(void);
/* Required: the window and message results go to. */
void SetCallbackMsg(HWND window, UINT message);
/* Required: the module's own settings dialog, modal, over parent. */
void DoConfig(HWND parent);
/* Required: constant description; names the module and its start flag. */
const char *GetDevDesc(void);
/* Required: non-zero while the instrument is open. */
int IsOpen(void);
/* Optional: 1 when the module sends WM_DEVICE_VALUE. */
int GetType(void);

typedef int (*PFN_OpenDevice)(void);
typedef int (*PFN_CloseDevice)(void);
typedef void (*PFN_SetCallbackMsg)(HWND, UINT);
typedef void (*PFN_DoConfig)(HWND);
typedef const char *(*PFN_GetDevDesc)(void);
typedef int (*PFN_IsOpen)(void);
typedef int (*PFN_GetType)(void);

#ifdef __cplusplus
}
#endif
