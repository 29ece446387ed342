/*
 * Puts painted line samples into a popup menu and makes them work as entries. AddLineMenuItem
 * wraps a LineMenuItem in a widget action; ForwardLineMenuClicks, called once the items are in,
 * watches their widgets and turns a mouse release into a trigger of the matching action.
 * RunLineMenu then shows the popup.
 */
#include "templates/LineMenuItem.h"

#include <QMenu>
#include <QPainter>
#include <QWidgetAction>

namespace {

// The parent must be the QMenu whose widgets are watched: eventFilter searches its actions for the
// widget's owner.
class ClickForwarder : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *menu = qobject_cast<QMenu *>(parent());
            for (QAction *action : menu->actions()) {
                auto *widgetAction = qobject_cast<QWidgetAction *>(action);
                if (widgetAction && widgetAction->defaultWidget() == watched) {
                    action->trigger();
                    // Hidden after the trigger; returning true then keeps the release from the
                    // widget itself.
                    menu->hide();
                    return true;
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// A menu entry whose face is a painted line; clicking it triggers the entry.
QAction *AddLineMenuItem(QMenu *menu, int id, qreal widthPixels, Qt::PenStyle style)
{
    auto *action = new QWidgetAction(menu);
    auto *item = new LineMenuItem(widthPixels, style, menu);
    item->setFixedSize(80, 20);
    action->setDefaultWidget(item);
    action->setData(id);
    menu->addAction(action);
    return action;
}

void ForwardLineMenuClicks(QMenu *menu)
{
    auto *forwarder = new ClickForwarder(menu);
    // Reaches just the entries present now; a line item added later gets no filter.
    for (QAction *action : menu->actions()) {
        if (auto *w = qobject_cast<QWidgetAction *>(action))
            w->defaultWidget()->installEventFilter(forwarder);
    }
}

QAction *RunLineMenu(QMenu &menu, QPoint at, const std::function<QAction *(QMenu &, QPoint)> &exec)
{
    return exec ? exec(menu, at) : menu.exec(at);
}

LineMenuItem::LineMenuItem(qreal widthPixels, Qt::PenStyle style, QWidget *parent)
    : QWidget(parent), m_width(widthPixels), m_style(style)
{
    setMouseTracking(true);
}

void LineMenuItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_highlighted ? QColor(0, 0, 0x50) : palette().color(QPalette::Button));
    QPen pen(m_highlighted ? Qt::white : Qt::black, m_width, m_style, Qt::FlatCap);
    painter.setPen(pen);
    const int y = height() / 2;
    // Margins of 16 pixels: an 80 x 20 item gets a line from (16, 10) to (64, 10).
    painter.drawLine(16, y, width() - 16, y);
}

void LineMenuItem::enterEvent(QEnterEvent *)
{
    m_highlighted = true;
    update();
}

void LineMenuItem::leaveEvent(QEvent *)
{
    m_highlighted = false;
    update();
}
