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
    // The same, but made only when the pane is first shown: a hidden pane costs the start
    // nothing.
    void CreateViewWhenShown(const QString &className, int id);

    void setVisible(bool visible) override;

    QPointer<QWidget> pView;
    QPointer<QToolBar> pViewBar;
    int nViewBarHeight = 0;

private:
    QString m_pendingClass;
    int m_pendingId = 0;
};
