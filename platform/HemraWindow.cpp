/*
 * Puts a plain C face on CMailbox: a handle is looked up afresh in each call that takes one, and
 * one without a mailbox yields 0.
 */
#include "platform/HemraWindow.h"

#include "platform/CMailbox.h"

extern "C" int PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto box = CMailbox::fromHandle(window);
    return box && box->post(message, wParam, lParam) ? 1 : 0;
}

extern "C" LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto box = CMailbox::fromHandle(window);
    // A 0 can also be the handler's own answer, so it does not prove that nothing was delivered.
    return box ? box->send(message, wParam, lParam) : 0;
}

extern "C" int IsWindow(HWND window)
{
    const auto box = CMailbox::fromHandle(window);
    return box && box->isOpen() ? 1 : 0;
}

extern "C" int DispatchPendingSends(void)
{
    return CMailbox::dispatchPendingSends();
}
