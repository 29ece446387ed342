#include "templates/CLineWidthMenu.h"

#include "widgets/CInputDlg.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidgetAction>

namespace {

// A menu entry whose face is a painted line; clicking it triggers the entry.
QAction *AddLineItem(QMenu *menu, int id, qreal widthPixels, Qt::PenStyle style)
{
    auto *action = new QWidgetAction(menu);
    auto *item = new LineMenuItem(widthPixels, style, menu);
    item->setFixedSize(80, 20);
    action->setDefaultWidget(item);
    action->setData(id);
    menu->addAction(action);
    return action;
}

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
                    menu->hide();
                    return true;
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

void ForwardClicks(QMenu *menu)
{
    auto *forwarder = new ClickForwarder(menu);
    for (QAction *action : menu->actions()) {
        if (auto *w = qobject_cast<QWidgetAction *>(action))
            w->defaultWidget()->installEventFilter(forwarder);
    }
}

QAction *Run(QMenu &menu, QPoint at, const std::function<QAction *(QMenu &, QPoint)> &exec)
{
    return exec ? exec(menu, at) : menu.exec(at);
}

} // namespace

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

CLineWidthMenu::CLineWidthMenu(QWidget *parent) : QMenu(parent)
{
    const qreal pixelsPerMm = logicalDpiY() / 25.4;
    for (int id : kIds)
        AddLineItem(this, id, (id - 100) / 100.0 * pixelsPerMm, Qt::SolidLine);
    addSeparator();
    addAction(QStringLiteral("自定义..."))->setData(kCustomId);
    ForwardClicks(this);
}

int CLineWidthMenu::Result(QAction *chosen, const std::function<int(QDialog &)> &prompt)
{
    if (!chosen)
        return -1;
    const int id = chosen->data().toInt();
    if (id != kCustomId)
        return id - 100;
    QVariant value = 0.8f;
    CInputDlg dialog(&value, QStringLiteral("请输入线宽(mm):"), parentWidget());
    const int result = prompt ? prompt(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return -1;
    return int(value.toFloat() * 100);
}

int CLineWidthMenu::Track(QPoint at, const std::function<QAction *(QMenu &, QPoint)> &exec,
                          const std::function<int(QDialog &)> &prompt)
{
    return Result(Run(*this, at, exec), prompt);
}

CLineDashMenu::CLineDashMenu(QWidget *parent) : QMenu(parent)
{
    static constexpr Qt::PenStyle kStyles[5] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                                Qt::DashDotDotLine};
    for (int i = 0; i < 5; ++i)
        AddLineItem(this, 100 + i, 2, kStyles[i]);
    ForwardClicks(this);
}

int CLineDashMenu::Track(QPoint at, const std::function<QAction *(QMenu &, QPoint)> &exec)
{
    QAction *chosen = Run(*this, at, exec);
    return chosen ? chosen->data().toInt() - 100 : -1;
}
