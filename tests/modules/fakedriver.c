/* A driver module for the host's tests, built in variants (see CMakeLists.txt). Its
   monitor thread sends one result; CloseDevice waits for it with the dispatching wait,
   as the contract asks. */
#include "FakeCrash.h"
#include "FakeLog.h"
#include "platform/DriverModule.h"

#include <pthread.h>
#include <string.h>
#include <time.h>

static HWND g_window;
static UINT g_message;
static int g_open;

/* The thread's result, a copy of what the test gave. */
static pthread_t g_thread;
static int g_threadStarted;
static volatile int g_threadDone;
static DeviceResult g_threadResult;
static char g_threadDate[32];
static void (*g_after)(void *);
static void *g_afterContext;

static void *SendingThread(void *unused)
{
    (void)unused;
    DeviceResult result = g_threadResult;
    result.dateText = g_threadDate[0] ? g_threadDate : NULL;
    SendMessage(g_window, g_message, (WPARAM)result.sampleIndex, (LPARAM)&result);
    /* The result is the thread's own: it is gone once the send returned. */
    memset(&result, 0xA5, sizeof result);
    if (g_after)
        g_after(g_afterContext);
    __atomic_store_n(&g_threadDone, 1, __ATOMIC_RELEASE);
    return NULL;
}

static void JoinSendingThread(void)
{
    if (!g_threadStarted)
        return;
    const struct timespec pause = {0, 1000000};
    while (!__atomic_load_n(&g_threadDone, __ATOMIC_ACQUIRE)) {
        DispatchPendingSends();
        nanosleep(&pause, NULL);
    }
    pthread_join(g_thread, NULL);
    g_threadStarted = 0;
}

int OpenDevice(void)
{
    FakeLog(FAKE_DESC, "OpenDevice");
    g_open = FAKE_OPEN_RESULT;
    return g_open;
}

int CloseDevice(void)
{
    FakeLog(FAKE_DESC, "CloseDevice");
    JoinSendingThread();
    g_open = 0;
    return 1;
}

void SetCallbackMsg(HWND window, UINT message)
{
    CrashIn("SetCallbackMsg");
    FakeLog(FAKE_DESC, "SetCallbackMsg %s 0x%X", window ? "window" : "null", message);
    g_window = window;
    g_message = message;
}

void DoConfig(HWND parent)
{
    FakeLog(FAKE_DESC, "DoConfig %s", IsWindow(parent) ? "window" : "null");
}

const char *GetDevDesc(void) { return FAKE_DESC; }

#ifndef FAKE_NO_ISOPEN
int IsOpen(void) { return g_open; }
#endif

#ifdef FAKE_GET_TYPE
int GetType(void) { return FAKE_GET_TYPE; }
#endif

/* For the tests: sends a result or a value from the calling thread. */
LRESULT FakeSendResult(const DeviceResult *result)
{
    return SendMessage(g_window, g_message, (WPARAM)result->sampleIndex, (LPARAM)result);
}

LRESULT FakeSendValue(WPARAM sample, LPARAM value)
{
    return SendMessage(g_window, g_message, sample, value);
}

/* For the tests: a monitor thread sends the result once, then calls after(context). */
int FakeStartSending(const DeviceResult *result, void (*after)(void *), void *context)
{
    if (g_threadStarted)
        return 0;
    g_threadResult = *result;
    g_threadDate[0] = 0;
    if (result->dateText)
        snprintf(g_threadDate, sizeof g_threadDate, "%s", result->dateText);
    g_after = after;
    g_afterContext = context;
    g_threadDone = 0;
    if (pthread_create(&g_thread, NULL, SendingThread, NULL) != 0)
        return 0;
    g_threadStarted = 1;
    return 1;
}

/* For the tests: waits for the monitor thread as CloseDevice does. */
void FakeJoin(void) { JoinSendingThread(); }
