/*
 * Fills a popup with five line samples and turns the chosen action back into a style index.
 */
#include "templates/CLineDashMenu.h"

#include "templates/LineMenuItem.h"

CLineDashMenu::CLineDashMenu(QWidget *parent) : QMenu(parent)
{
    static constexpr Qt::PenStyle kStyles[5] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                                Qt::DashDotDotLine};
    for (int i = 0; i < 5; ++i)
        AddLineMenuItem(this, 100 + i, 2, kStyles[i]);
    ForwardLineMenuClicks(this);
}

int CLineDashMenu::Track(QPoint at, const std::function<QAction *(QMenu &, QPoint)> &exec)
{
    QAction *chosen = RunLineMenu(*this, at, exec);
    // Ids start at 100, so id 102 gives 2, the dotted line.
    return chosen ? chosen->data().toInt() - 100 : -1;
}
