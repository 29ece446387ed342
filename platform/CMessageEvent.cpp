#include "platform/CMessageEvent.h"

// Debian's Qt is not built with ThreadSanitizer, so the hand-over of a posted event from
// the posting thread to the receiver's is invisible to it. The event itself marks it: the
// constructor releases, the receiver acquires before it reads the event.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *address);
extern "C" void __tsan_release(void *address);
#define HEMRA_TSAN_ACQUIRE(p) __tsan_acquire(p)
#define HEMRA_TSAN_RELEASE(p) __tsan_release(p)
#else
#define HEMRA_TSAN_ACQUIRE(p) ((void)(p))
#define HEMRA_TSAN_RELEASE(p) ((void)(p))
#endif

CMessageEvent::CMessageEvent(UINT message, WPARAM wParam, LPARAM lParam)
    : QEvent(typeOf(message)), m_message(message), m_wParam(wParam), m_lParam(lParam)
{
    Q_ASSERT(message <= kMaxMessage);
    HEMRA_TSAN_RELEASE(this);
}

// Out of line, so the class has one type identity across the program and its modules.
CMessageEvent::~CMessageEvent() = default;

CMessageEvent *CMessageEvent::from(QEvent *event)
{
    if (!event)
        return nullptr;
    HEMRA_TSAN_ACQUIRE(event);
    if (event->type() < QEvent::User || event->type() > QEvent::MaxUser)
        return nullptr;
    return dynamic_cast<CMessageEvent *>(event);
}
