#pragma once

#include "platform/HemraWindow.h"

#include <QObject>
#include <memory>
#include <mutex>

// The shared mailbox of one QObject that lives on the UI thread (or any thread with an
// event loop). Workers keep the shared pointer; the mailbox outlives its target, so a
// message after the target is gone is dropped instead of reaching freed memory.
//
// Messages arrive at the target as CMessageEvent. A send from another thread waits until
// the target's thread has handled it; a thread that must wait for such a sender (a close
// that joins a monitor thread) calls dispatchPendingSends() in its wait loop, or closes
// the mailbox, which releases every waiting sender with result 0.
class CMailbox : public std::enable_shared_from_this<CMailbox>
{
public:
    // The target's mailbox, made and registered on first use (on the target's thread).
    // The same mailbox and handle come back until the target is destroyed.
    static std::shared_ptr<CMailbox> of(QObject *target);
    // The mailbox of a handle, or nullptr when the handle is unknown or its target gone.
    static std::shared_ptr<CMailbox> fromHandle(HWND handle);
    // The handle of a target (registers it); the object of a handle (nullptr when gone;
    // use it on the object's thread only).
    static HWND handleOf(QObject *target);
    static QObject *objectOf(HWND handle);

    // Runs the sends from other threads that are waiting for objects of the calling
    // thread; returns how many ran.
    static int dispatchPendingSends();

    ~CMailbox();
    CMailbox(const CMailbox &) = delete;
    CMailbox &operator=(const CMailbox &) = delete;

    HWND handle() const { return m_handle; }
    bool isOpen() const;

    // Queues the message; false when the target is gone or the mailbox closed.
    bool post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Delivers the message and waits for the handler's result (0 when dropped).
    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Drops every later message and releases waiting senders. Happens by itself when the
    // target is destroyed; an owner may call it earlier, at the top of its destructor.
    void close();

    struct Pending;   // a send waiting for the target's thread (internal)

private:
    class SendRunner;   // the event filter that runs sends on the target's thread

    CMailbox(QObject *target, HWND handle);
    void run(const std::shared_ptr<Pending> &pending);
    // Runs a send this thread has claimed, or completes it with 0 when its mailbox is gone.
    static void runClaimed(const std::shared_ptr<Pending> &pending);

    const HWND m_handle;
    mutable std::mutex m_mutex;   // guards m_target: cleared when the target goes
    QObject *m_target;
};
