#include "platform/CMessageEvent.h"

#include "platform/TsanHandOver.h"

CMessageEvent::CMessageEvent(UINT message, WPARAM wParam, LPARAM lParam)
    : QEvent(typeOf(message)), m_message(message), m_wParam(wParam), m_lParam(lParam)
{
    Q_ASSERT(message <= kMaxMessage);
    TsanRelease(this);   // posted from whichever thread made it
}

// Out of line, so the class has one type identity across the program and its modules.
// A posted message may go unread (the target ignores it) and be freed here.
CMessageEvent::~CMessageEvent() { TsanAcquire(this); }

CMessageEvent *CMessageEvent::from(QEvent *event)
{
    TsanAcquire(event);   // a message posted from another thread (CMailbox::post)
    if (!event || event->type() < QEvent::User || event->type() > QEvent::MaxUser)
        return nullptr;
    return dynamic_cast<CMessageEvent *>(event);
}
