#pragma once

#include "analyser/CCmdWnd.h"

#include <QPointer>
#include <functional>
#include <memory>

class QEventLoop;

// For dialogs that drive the command layer's sequences themselves: while a run lasts their
// interceptor sees the command window's messages first, and they wait in nested event
// loops until what they wait for has arrived. A run that the application's closing ends
// may leave sequences under way: its interceptor then stays and swallows what they post,
// so the command layer never takes up a position the dialog has reset, until this object
// goes.
class CmdWindowWait
{
public:
    enum class Result { Done, Failed, Closing };

    CmdWindowWait() = default;
    ~CmdWindowWait();
    CmdWindowWait(const CmdWindowWait &) = delete;
    CmdWindowWait &operator=(const CmdWindowWait &) = delete;

    // Pushes the interceptor; isRunMessage names what the run's sequences post. False
    // without a window.
    bool Begin(CCmdWnd *window, CCmdWnd::Interceptor intercept, std::function<bool(UINT)> isRunMessage);
    // Pops the interceptor (its held messages go on to the command layer), or leaves it
    // swallowing the run's messages when the run was abandoned.
    void End(bool abandoned);
    // The interceptor took something: the waiting loop looks at its condition again.
    void Wake();
    // Waits until done holds: Failed once failed holds, Closing when the window went or a
    // loop was ended from outside (the application is closing).
    Result Wait(const std::function<bool()> &done, const std::function<bool()> &failed);

private:
    QPointer<CCmdWnd> m_window;
    QEventLoop *m_loop = nullptr;
    bool m_woken = false;
    int m_abandoned = 0;
    std::shared_ptr<bool> m_current;   // the running interceptor's abandoned flag
};
