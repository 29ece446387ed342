/* Window handles and messages across module boundaries. A C header: the host, the
   driver modules and the plug-ins all include it and link the platform library.

   An HWND is an opaque handle that stands for a QObject (usually a window) registered
   with the platform. A handle is never reused: after its object is gone, messages to it
   are dropped (PostMessage returns 0, SendMessage returns 0). */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HemraWindow_ *HWND;
typedef unsigned int UINT;
typedef uint64_t WPARAM;
typedef int64_t LPARAM;
typedef int64_t LRESULT;

/* Queues the message for the handle's object and returns at once: 1 when queued, 0 when
   the handle is unknown or its object is gone. Any thread. */
int PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

/* Delivers the message and waits until the object's thread has handled it; returns the
   handler's result (0 when the handle is unknown, the object is gone or its mailbox was
   closed meanwhile). From the object's own thread the handler runs directly. */
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

/* Non-zero while the handle's object exists. */
int IsWindow(HWND window);

/* Runs the sends from other threads that wait for objects of the calling thread and
   returns how many ran. A thread that waits for another thread which may be blocked in
   SendMessage to it (a close that joins a monitor thread) calls this in its wait loop. */
int DispatchPendingSends(void);

#ifdef __cplusplus
}
#endif
