/*
 * Builds a pane's content either at once or on first showing. CreateView makes the view inside a
 * host widget, lifts the view's tool bar above it, installs the host in the dock and then sends
 * the initial update. CreateViewWhenShown merely notes the class and id, and setVisible turns that
 * note into a CreateView call.
 */
#include "app/CDockingViewBar.h"

#include "widgets/ViewFactory.h"

#include <QFrame>
#include <QToolBar>
#include <QVBoxLayout>
#include <utility>

namespace {

// The pane's inside: made 250 by 250 pixels, as the panes are created.
class PaneHost : public QWidget
{
public:
    using QWidget::QWidget;
    // A dock takes its size from its content's hint, so the hint is needed besides the resize in
    // the constructor.
    QSize sizeHint() const override { return QSize(250, 250); }
};

} // namespace

CDockingViewBar::CDockingViewBar(const QString &caption, int id, QWidget *parent)
    : QDockWidget(caption, parent)
{
    // QMainWindow saves and restores dock layouts by object name, so the name must be unique and
    // stay the same between runs.
    setObjectName(QStringLiteral("pane%1").arg(id));
    ViewFactory::SetId(this, id);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                | QDockWidget::DockWidgetFloatable);
    resize(250, 250);
}

QWidget *CDockingViewBar::CreateView(const QString &className, int id)
{
    auto *host = new PaneHost(this);
    QWidget *view = ViewFactory::Create(className, host, id);
    if (!view) {
        // The pane's earlier content and pView are untouched on this path, because setWidget has
        // not run yet.
        delete host;
        return nullptr;
    }
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (QWidget *bar = ViewFactory::ChildWithId(view, ViewFactory::kViewToolBarId)) {
        // The view's tool bar moves to the pane's top; it still reports to the view.
        pViewBar = qobject_cast<QToolBar *>(bar);
        // Signal connections survive a change of parent; the layout position and the fixed height
        // are set anew for the host.
        bar->setParent(host);
        nViewBarHeight = bar->sizeHint().height();
        bar->setFixedHeight(nViewBarHeight);
        layout->addWidget(bar);
    }
    if (auto *frame = qobject_cast<QFrame *>(view); frame && frame->frameShape() != QFrame::NoFrame)
        setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view, 1);
    setWidget(host);
    pView = view;
    // Comes last, so the view's first update finds it inside the pane with pView set.
    ViewFactory::SendInitialUpdate(view);
    return view;
}

void CDockingViewBar::CreateViewWhenShown(const QString &className, int id)
{
    // A second call before the first showing replaces the earlier note.
    m_pendingClass = className;
    m_pendingId = id;
}

void CDockingViewBar::setVisible(bool visible)
{
    if (visible && !m_pendingClass.isEmpty()) {
        // The note is cleared before the view is made, so a nested setVisible cannot create a
        // second one; a class that fails is not tried again.
        const QString className = std::exchange(m_pendingClass, QString());
        CreateView(className, m_pendingId);
    }
    QDockWidget::setVisible(visible);
}
