/*
 * Builds a dock bar whose content is one vertical stack: a caption band first, the child bands in
 * the order they were added, and a stretch last that pushes them all to the top. AddBar inserts in
 * front of that stretch, RemoveBar takes a child out together with the title label tied to it, and
 * CreateView passes a factory's widget and its toolbar through AddBar. Positions come from the
 * layout's item count, so caption and stretch must stay first and last.
 */
#include "brontil/CExplorerBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char *const kBandTitle = "bandTitle";

} // namespace

CExplorerBar::CExplorerBar(QWidget *parent)
    : CControlBarEx(parent)
{
    m_nEdgeWidth = 3;
    m_bands = new QWidget(this);
    m_layout = new QVBoxLayout(m_bands);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);

    auto *captionBand = new QWidget(m_bands);
    auto *captionLayout = new QHBoxLayout(captionBand);
    captionLayout->setContentsMargins(2, 0, 0, 0);
    m_caption = new QLabel(windowTitle(), captionBand);
    m_closeButton = new QToolButton(captionBand);
    m_closeButton->setAutoRaise(true);
    m_closeButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_closeButton->setIconSize(QSize(12, 12));
    m_closeButton->setToolTip(QStringLiteral("关闭"));
    captionLayout->addWidget(m_caption, 1);
    captionLayout->addWidget(m_closeButton);
    m_layout->addWidget(captionBand);
    m_layout->addStretch(1);
    connect(m_closeButton, &QToolButton::clicked, this, &QWidget::hide);

    // The bands carry their own caption.
    setTitleBarWidget(new QWidget(this));
    setWidget(m_bands);
}

CExplorerBar::~CExplorerBar() = default;

// A title line is a layout item too, so a child added with a title counts twice: one titled and
// one plain child make 5 items and a result of 3.
int CExplorerBar::BandCount() const
{
    // Caption band and trailing stretch are not bands of children.
    return m_layout->count() - 2;
}

bool CExplorerBar::AddBar(QWidget *child, const QString &title)
{
    if (!child)
        return false;
    const int at = m_layout->count() - 1; // before the stretch
    if (!title.isEmpty()) {
        auto *label = new QLabel(title, m_bands);
        label->setProperty(kBandTitle, QVariant::fromValue<QObject *>(child));
        m_layout->insertWidget(at, label);
        m_layout->insertWidget(at + 1, child);
    } else {
        m_layout->insertWidget(at, child);
    }
    child->show();
    return true;
}

void CExplorerBar::RemoveBar(QWidget *child)
{
    if (!child || m_layout->indexOf(child) < 0)
        return;
    // The caption label sits deeper, inside its own band, so this search for direct children does
    // not meet it.
    for (QLabel *label : m_bands->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (label->property(kBandTitle).value<QObject *>() == child) {
            m_layout->removeWidget(label);
            delete label;
        }
    }
    m_layout->removeWidget(child);
    child->hide();
    // Leaving the layout does not change the parent; without this the bar would still delete the
    // child with itself.
    child->setParent(nullptr);
}

QWidget *CExplorerBar::CreateView(const ViewFactory &factory, unsigned id)
{
    QWidget *view = factory ? factory(m_bands) : nullptr;
    if (!view)
        return nullptr;
    view->setObjectName(QStringLiteral("view%1").arg(id));
    if (auto *toolbar = view->findChild<QWidget *>(QStringLiteral("toolbar"),
                                                   Qt::FindDirectChildrenOnly)) {
        // Changing the parent hides the toolbar; AddBar shows it again, and adding it before the
        // view puts it on top.
        toolbar->setParent(m_bands);
        AddBar(toolbar);
    }
    AddBar(view);
    return view;
}

void CExplorerBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowTitleChange && m_caption)
        m_caption->setText(windowTitle());
    CControlBarEx::changeEvent(event);
}
