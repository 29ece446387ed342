#pragma once

#include "platform/HemraWindow.h"

#include <QObject>
#include <QList>
#include <functional>
#include <memory>

class CCmd;
class CMailbox;
class CMessageEvent;

// The command layer's hidden window: the workers of the command object post their
// completion messages here, so that every state change happens on the UI thread. Lives on
// the UI thread; reached from other threads only through its mailbox.
//
// A caller that drives the sequences itself (a wizard, a control run) pushes an
// interceptor and waits in a nested event loop: while it is on top it sees every message
// first; what it does not take is held and re-posted when it is popped.
class CCmdWnd : public QObject
{
    Q_OBJECT

public:
    // True: the interceptor took the message.
    using Interceptor = std::function<bool(UINT message, WPARAM wParam, LPARAM lParam)>;

    explicit CCmdWnd(CCmd *owner);
    ~CCmdWnd() override;

    std::shared_ptr<CMailbox> Mailbox() const { return m_mailbox; }
    HWND GetSafeHwnd() const;

    void PushInterceptor(Interceptor interceptor);
    // Removes the top interceptor and re-posts what it left.
    void PopInterceptor();

    // From now on nothing reaches the owner: later posts are dropped and queued ones are
    // ignored. UI thread.
    void Close();

    CCmd *const pCmd;   // the owner, not owned

protected:
    bool event(QEvent *event) override;

private:
    struct Held
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    void Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    std::shared_ptr<CMailbox> m_mailbox;
    QList<Interceptor> m_interceptors;
    QList<QList<Held>> m_held;   // one list per interceptor
    bool m_closed = false;
};
