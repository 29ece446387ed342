#pragma once

#include <QDockWidget>
#include <QPointer>

class QToolBar;

// A docking pane that hosts one view; a view's own tool bar (its child with the tool-bar
// id) is laid across the pane's top and the view fills the rest.
class CDockingViewBar : public QDockWidget
{
    Q_OBJECT

public:
    CDockingViewBar(const QString &caption, int id, QWidget *parent = nullptr);

    // A view of that class inside the pane; null when the class is not registered.
    QWidget *CreateView(const QString &className, int id);

    QPointer<QWidget> pView;
    QPointer<QToolBar> pViewBar;
    int nViewBarHeight = 0;
};
