/*
 * Begin puts an interceptor on the command window, Wait sits in nested event loops that Wake ends,
 * and End either pops the interceptor or flips a shared flag that turns it into a filter for the
 * run's messages.
 */
#include "pages/CmdWindowWait.h"

#include <QEventLoop>
#include <memory>

CmdWindowWait::~CmdWindowWait()
{
    for (; m_abandoned > 0 && m_window; --m_abandoned)
        m_window->PopInterceptor();
}

bool CmdWindowWait::Begin(CCmdWnd *window, CCmdWnd::Interceptor intercept, std::function<bool(UINT)> isRunMessage)
{
    if (!window)
        return false;
    m_window = window;
    // Shared with the lambda, so End can still switch an interceptor that has already been pushed.
    auto abandoned = std::make_shared<bool>(false);
    m_window->PushInterceptor([intercept = std::move(intercept), isRunMessage = std::move(isRunMessage),
                               abandoned](UINT message, WPARAM wParam, LPARAM lParam) {
        if (*abandoned)
            return isRunMessage(message);
        return intercept(message, wParam, lParam);
    });
    m_current = abandoned;
    return true;
}

void CmdWindowWait::End(bool abandoned)
{
    if (abandoned) {
        if (m_current)
            *m_current = true;
        // Counts what stays pushed, for the destructor to pop.
        ++m_abandoned;
    } else if (m_window) {
        m_window->PopInterceptor();
    }
    m_current.reset();
}

void CmdWindowWait::Wake()
{
    m_woken = true;
    if (m_loop)
        m_loop->quit();
}

CmdWindowWait::Result CmdWindowWait::Wait(const std::function<bool()> &done, const std::function<bool()> &failed)
{
    while (!done()) {
        if (failed && failed())
            return Result::Failed;
        if (!m_window)
            return Result::Closing;
        QEventLoop loop;
        m_loop = &loop;
        // Cleared before each loop, so an exec() that returns with it still false was ended by
        // something other than Wake.
        m_woken = false;
        loop.exec();
        m_loop = nullptr;
        // Ended by anything but a message of the run: the application is closing.
        if (!m_woken)
            return Result::Closing;
    }
    return Result::Done;
}
