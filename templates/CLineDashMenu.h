#pragma once

#include <QMenu>
#include <functional>

// The dash popup: five dash styles (0 solid to 4 dash-dot-dot), or -1.
class CLineDashMenu : public QMenu
{
    Q_OBJECT

public:
    explicit CLineDashMenu(QWidget *parent = nullptr);
    int Track(QPoint at, const std::function<QAction *(QMenu &, QPoint)> &exec = {});
};
