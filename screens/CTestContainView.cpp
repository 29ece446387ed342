/*
 * Hosts two panes in a splitter that always fills the widget. The constructor creates the panes,
 * and the first resize with a real width sets the starting split from the screen's width; after
 * that the divider is left where the user puts it.
 */
#include "screens/CTestContainView.h"

#include "screens/CTestLeftView.h"
#include "screens/CTestRightView.h"
#include "widgets/ViewFactory.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>

CTestContainView::CTestContainView(QWidget *parent, CHemraDoc *doc) : QWidget(parent)
{
    m_splitter = new QSplitter(Qt::Horizontal, this);
    ViewFactory::SetId(m_splitter, ViewFactory::kFirstPaneId);
    m_splitter->setChildrenCollapsible(false);
    m_left = new CTestLeftView(m_splitter, doc);
    m_right = new CTestRightView(m_splitter);
    m_splitter->addWidget(m_left);
    m_splitter->addWidget(m_right);
    // Indexes follow the order of the addWidget calls. When the window grows, the extra width goes
    // to the right pane.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
}

void CTestContainView::resizeEvent(QResizeEvent *)
{
    m_splitter->setGeometry(rect());
    if (!m_sized && width() > 0) {
        QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
        // A screen 1920 wide gives (3840 - 400) / 3 = 1146 for the left pane. The right one gets
        // what remains, at least 0.
        const int left = InitialLeftWidth(shown ? shown->availableGeometry().width() : 1024);
        m_splitter->setSizes({left, std::max(width() - left, 0)});
        m_sized = true;
    }
}

void CTestContainView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_splitter->setGeometry(rect());
}
