#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>

class QAction;
class QMenu;

// One owner-drawn line item: 80 x 20 pixels, highlighted white on RGB(0, 0, 0x50).
class LineMenuItem : public QWidget
{
public:
    LineMenuItem(qreal widthPixels, Qt::PenStyle style, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {80, 20}; }
    bool m_highlighted = false;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    qreal m_width;
    Qt::PenStyle m_style;
};

// A line item appended to a popup, with its id as the action's data.
QAction *AddLineMenuItem(QMenu *menu, int id, qreal widthPixels, Qt::PenStyle style);
// Makes clicks on the popup's line items trigger them.
void ForwardLineMenuClicks(QMenu *menu);
// Runs a popup at a screen point through exec (null: QMenu::exec).
QAction *RunLineMenu(QMenu &menu, QPoint at, const std::function<QAction *(QMenu &, QPoint)> &exec);
