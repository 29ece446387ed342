/*
 * Turns messages arriving through the mailbox into calls on the owning command object or its
 * document. Each one passes the closed flag, then the topmost interceptor unless it is an internal
 * message, and then Dispatch. What an interceptor refuses is stored in the list at the same depth
 * and posted again on its removal, so it comes back through event().
 */
#include "analyser/CCmdWnd.h"

#include "analyser/CCmd.h"
#include "analyser/CmdMessages.h"
#include "analyser/ICmdDocument.h"
#include "platform/CMailbox.h"
#include "platform/CMessageEvent.h"

CCmdWnd::CCmdWnd(CCmd *owner) : pCmd(owner)
{
    m_mailbox = CMailbox::of(this);
}

CCmdWnd::~CCmdWnd()
{
    m_mailbox->close();
}

HWND CCmdWnd::GetSafeHwnd() const
{
    return m_mailbox->handle();
}

void CCmdWnd::Close()
{
    m_closed = true;
    m_mailbox->close();
}

void CCmdWnd::PushInterceptor(Interceptor interceptor)
{
    // Both lists grow and shrink together, so the last held list belongs to the top interceptor.
    m_interceptors.append(std::move(interceptor));
    m_held.append(QList<Held>());
}

void CCmdWnd::PopInterceptor()
{
    if (m_interceptors.isEmpty())
        return;
    m_interceptors.removeLast();
    // Taken off before posting: the messages then meet the next interceptor down, or Dispatch if
    // none is left.
    const QList<Held> held = m_held.takeLast();
    for (const Held &h : held)
        m_mailbox->post(h.message, h.wParam, h.lParam);
}

bool CCmdWnd::event(QEvent *event)
{
    CMessageEvent *message = CMessageEvent::from(event);
    if (!message)
        return QObject::event(event);
    message->setResult(0);
    // Messages queued before Close still arrive here and are swallowed, with result 0.
    if (m_closed)
        return true;
    // A handler may open a box, whose event loop may run the shut-down: the owner, and
    // with it this window, stays until the handler has returned.
    const CCmd::Ref hold(pCmd);
    const UINT msg = message->message();
    // The worker's question, its error reports and progress are no completion messages:
    // they are handled whoever drives the sequences.
    const bool internal = msg >= WM_CMD_TEST_QUESTION && msg <= WM_CMD_LINE_STATE;
    if (!m_interceptors.isEmpty() && !internal) {
        // The interceptor may push or pop while it runs: call a copy.
        const Interceptor top = m_interceptors.last();
        if (top(msg, message->wParam(), message->lParam()))
            return true;
        // The interceptor may have popped itself during the call, so the list is checked again.
        if (!m_held.isEmpty())
            m_held.last().append({msg, message->wParam(), message->lParam()});
        return true;
    }
    Dispatch(msg, message->wParam(), message->lParam());
    return true;
}

void CCmdWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    ICmdDocument *doc = pCmd->Document();
    // Going through qint64 restores negative positions: -1 posted as a WPARAM comes back as -1.
    const int position = int(qint64(wParam));
    switch (message) {
    case WM_CMD_SAMPLE_ADDED:
        pCmd->OnSampleAdded(position);
        break;
    case WM_CMD_TEST_DONE:
        pCmd->OnTestDone(position);
        break;
    case WM_CMD_CLEANED:
        pCmd->OnCleaned(position, lParam);
        break;
    case WM_CMD_MIXED:
        // The state is set before OnMixed, which therefore finds the hole updated. Neither happens
        // when an interceptor takes the message, as in MixAndWait.
        if (CHole *hole = doc ? doc->GetHole(position) : nullptr)
            hole->nState = 3;
        pCmd->OnMixed(position);
        break;
    case WM_CMD_LIVE_POINT:
        pCmd->OnLivePoint(wParam, lParam);
        break;
    case WM_CMD_CLEAR_CURVE:
        pCmd->OnClearCurve(wParam, lParam);
        break;
    case WM_CMD_DRAIN_FAULT:
        if (doc)
            doc->OnDrainFault();
        break;
    case WM_CMD_STOPPED:
        // A hole can only come from a document, so doc needs no test of its own inside.
        if (CHole *hole = doc ? doc->GetHole(position) : nullptr) {
            hole->bStopped = true;
            doc->OnPositionState(position);
        }
        break;
    case WM_CMD_TEST_QUESTION:
        pCmd->AnswerTestQuestion();
        break;
    case WM_CMD_REPORT_ERROR:
        pCmd->ShowErrorReports();
        break;
    case WM_CMD_PROGRESS_RANGE:
        // The first argument separates the range, carried in lParam, from the progress position,
        // carried in wParam.
        if (doc)
            doc->ShowCleanProgress(true, int(lParam));
        break;
    case WM_CMD_PROGRESS_POS:
        if (doc)
            doc->ShowCleanProgress(false, position);
        break;
    case WM_CMD_LINE_STATE:
        pCmd->OnLineState(wParam != 0);
        break;
    }
}
