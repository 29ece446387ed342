#pragma once

#include "platform/HemraWindow.h"

#include <QEvent>

// A window message as a Qt event: type QEvent::User + the message number, with the two
// 64-bit parameters. A receiver handles it in event() or customEvent() and may set a
// result, which SendMessage returns to its caller.
class CMessageEvent : public QEvent
{
public:
    // The highest message number that fits into Qt's user event range.
    static constexpr UINT kMaxMessage = QEvent::MaxUser - QEvent::User;

    CMessageEvent(UINT message, WPARAM wParam, LPARAM lParam);
    ~CMessageEvent() override;

    static QEvent::Type typeOf(UINT message) { return QEvent::Type(QEvent::User + int(message)); }
    // The event as a message, or nullptr when it is none.
    static CMessageEvent *from(QEvent *event);

    UINT message() const { return m_message; }
    WPARAM wParam() const { return m_wParam; }
    LPARAM lParam() const { return m_lParam; }
    LRESULT result() const { return m_result; }
    void setResult(LRESULT result) { m_result = result; }

private:
    UINT m_message;
    WPARAM m_wParam;
    LPARAM m_lParam;
    LRESULT m_result = 0;
};
