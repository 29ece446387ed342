#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

// Mouse events straight to a view's viewport, the way the window system would deliver
// them to the widget under the pointer.
namespace WidgetInput {

inline void Send(QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                 Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons,
                      modifiers);
    QApplication::sendEvent(target, &event);
}

inline void Press(QWidget *target, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    Send(target, QEvent::MouseButtonPress, pos, button, button);
}

inline void Move(QWidget *target, QPoint pos, Qt::MouseButtons buttons = Qt::LeftButton)
{
    Send(target, QEvent::MouseMove, pos, Qt::NoButton, buttons);
}

inline void Release(QWidget *target, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    Send(target, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}

inline void Click(QWidget *target, QPoint pos)
{
    Press(target, pos);
    Release(target, pos);
}

inline void DoubleClick(QWidget *target, QPoint pos)
{
    Click(target, pos);
    Send(target, QEvent::MouseButtonDblClick, pos, Qt::LeftButton, Qt::LeftButton);
    Release(target, pos);
}

// Shows a top-level widget and makes its window the active one, so keyboard focus works.
inline bool ShowActive(QWidget *widget)
{
    widget->show();
    QApplication::setActiveWindow(widget);
    return QTest::qWaitForWindowActive(widget);
}

} // namespace WidgetInput
