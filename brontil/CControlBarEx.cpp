/*
 * Lets the user resize a docked bar by dragging the edge that faces the middle of the frame. A
 * press that HitTest places on that edge starts a drag and grabs the mouse; moves then shift only
 * a rubber-band strip, and releasing the left button makes EndDrag apply the whole distance to
 * m_sizeCurrent and ask the main window for the new size. A right click, Escape or loss of the
 * mouse grab ends the drag with the size unchanged. m_dragEdge is the one sign of a running drag,
 * and the mouse and key handlers branch on it before passing events to QDockWidget.
 */
#include "brontil/CControlBarEx.h"

#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QRubberBand>

#include <algorithm>

namespace {

// Stands for "as long as possible" in the direction a stretch request leaves open.
constexpr int kStretch = 32767;
constexpr int kShortestDocked = 50;

} // namespace

CControlBarEx::CControlBarEx(QWidget *parent)
    : QDockWidget(parent)
{
    // The resizing edge depends on both the floating state and the dock side, so either change
    // must move the margin.
    connect(this, &QDockWidget::topLevelChanged, this, [this] { UpdateEdge(); });
    connect(this, &QDockWidget::dockLocationChanged, this, [this] { UpdateEdge(); });
}

CControlBarEx::~CControlBarEx() = default;

bool CControlBarEx::Create(QMainWindow *parent, unsigned id, Qt::DockWidgetArea area,
                           const QString &title, QSize size)
{
    if (!parent)
        return false;
    // QMainWindow's saved layouts find a dock by its object name, so the id must be unique within
    // the frame.
    setObjectName(QStringLiteral("bar%1").arg(id));
    setWindowTitle(title);
    m_sizeCurrent = size;
    m_sizeFloat = size;
    parent->addDockWidget(area, this);
    // At the left or right only the width can be set, at the top or bottom only the height. A size
    // of 200 x 100 asks for 200 at the left and 100 at the top.
    const bool sideways = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
    parent->resizeDocks({this}, {sideways ? size.width() : size.height()},
                        sideways ? Qt::Horizontal : Qt::Vertical);
    UpdateEdge();
    return true;
}

// The flags are tested in order: stretch wins over commit, and commit over a length. With a
// current size of 200 x 100, LM_STRETCH with LM_HORZ returns 32767 x 100 and stores nothing.
QSize CControlBarEx::CalcDynamicLayout(int length, unsigned mode)
{
    if (mode & LM_STRETCH)
        return (mode & LM_HORZ) ? QSize(kStretch, m_sizeCurrent.height())
                                : QSize(m_sizeCurrent.width(), kStretch);
    if (mode & LM_COMMIT) {
        m_sizeFloat = m_sizeCurrent;
        return m_sizeFloat;
    }
    // Only LM_MRUWIDTH without a docking flag gets the floating size. In the other cases a length
    // of 0 or less just reads the current size, while a positive one is stored: 30 is raised to 50
    // and becomes the height with LM_LENGTHY, else the width.
    if (!(mode & LM_MRUWIDTH) || (mode & (LM_HORZDOCK | LM_VERTDOCK))) {
        if (length <= 0)
            return m_sizeCurrent;
        length = std::max(length, kShortestDocked);
        if (mode & LM_LENGTHY)
            m_sizeCurrent.setHeight(length);
        else
            m_sizeCurrent.setWidth(length);
        return m_sizeCurrent;
    }
    return m_sizeFloat;
}

Qt::DockWidgetArea CControlBarEx::DockedArea() const
{
    auto *frame = qobject_cast<QMainWindow *>(parentWidget());
    if (isFloating() || !frame)
        return Qt::NoDockWidgetArea;
    // dockWidgetArea takes a non-const pointer though it only looks the bar up, hence the cast.
    return frame->dockWidgetArea(const_cast<CControlBarEx *>(this));
}

// With a width of 200 and an edge of 4, a bar docked left answers HTRIGHT from x = 196 on, and one
// docked right answers HTLEFT for x below 4.
int CControlBarEx::HitTest(const QPoint &global) const
{
    const QPoint p = mapFromGlobal(global);
    const QRect r = rect();
    switch (DockedArea()) {
    case Qt::LeftDockWidgetArea:
        return p.x() >= r.width() - m_nEdgeWidth ? HTRIGHT : HTCLIENT;
    case Qt::RightDockWidgetArea:
        return p.x() < m_nEdgeWidth ? HTLEFT : HTCLIENT;
    case Qt::BottomDockWidgetArea:
        return p.y() < m_nEdgeWidth ? HTTOP : HTCLIENT;
    case Qt::TopDockWidgetArea:
        return p.y() >= r.height() - m_nEdgeWidth ? HTBOTTOM : HTCLIENT;
    default:
        return HTCLIENT;
    }
}

void CControlBarEx::UpdateEdge()
{
    // The client area gives up the edge on the resizing side.
    QMargins margins;
    // The margins start at zero, so the side used before is given back. Without the margin the
    // contents would cover the edge and take its mouse events.
    switch (DockedArea()) {
    case Qt::LeftDockWidgetArea: margins.setRight(m_nEdgeWidth); break;
    case Qt::RightDockWidgetArea: margins.setLeft(m_nEdgeWidth); break;
    case Qt::TopDockWidgetArea: margins.setBottom(m_nEdgeWidth); break;
    case Qt::BottomDockWidgetArea: margins.setTop(m_nEdgeWidth); break;
    default: break;
    }
    setContentsMargins(margins);
}

void CControlBarEx::mousePressEvent(QMouseEvent *event)
{
    // A second button must not start another drag or reach the dock's own handling while one is
    // running.
    if (m_dragEdge) {
        if (event->button() == Qt::RightButton)
            EndDrag(false);
        return;
    }
    const QPoint global = event->globalPosition().toPoint();
    const int edge = event->button() == Qt::LeftButton ? HitTest(global) : HTCLIENT;
    if (edge == HTCLIENT) {
        QDockWidget::mousePressEvent(event);
        return;
    }
    // No HitCode is 0, which leaves 0 free to mean "no drag".
    m_dragEdge = edge;
    m_dragStart = global;
    m_dragPos = global;
    // The strip is a child of the frame, not of the bar, so it can move beyond the bar and shares
    // the coordinates of geometry().
    if (!m_strip)
        m_strip = new QRubberBand(QRubberBand::Line, parentWidget());
    const QRect bar = geometry();
    const bool vertical = edge == HTLEFT || edge == HTRIGHT;
    // QRect::right() is the last pixel inside: a bar at 0 with width 200 gives 199 - 4 + 1 = 196,
    // the same pixel where HitTest starts the edge.
    const int at = edge == HTRIGHT ? bar.right() - m_nEdgeWidth + 1
                   : edge == HTLEFT ? bar.left()
                   : edge == HTBOTTOM ? bar.bottom() - m_nEdgeWidth + 1
                                      : bar.top();
    m_strip->setGeometry(vertical ? QRect(at, bar.top(), m_nEdgeWidth, bar.height())
                                  : QRect(bar.left(), at, bar.width(), m_nEdgeWidth));
    m_strip->show();
    // The focus brings Escape to keyPressEvent; the grab brings moves and the release even when
    // the pointer is outside the bar.
    setFocus(Qt::MouseFocusReason);
    grabMouse();
}

void CControlBarEx::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragEdge) {
        const int edge = HitTest(event->globalPosition().toPoint());
        if (edge == HTLEFT || edge == HTRIGHT)
            setCursor(Qt::SizeHorCursor);
        else if (edge == HTTOP || edge == HTBOTTOM)
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        QDockWidget::mouseMoveEvent(event);
        return;
    }
    // The drag stays inside the frame and moves only across the edge.
    QPoint global = event->globalPosition().toPoint();
    if (QWidget *frame = parentWidget()) {
        const QRect bounds(frame->mapToGlobal(QPoint(0, 0)), frame->size());
        global.setX(std::clamp(global.x(), bounds.left(), bounds.right()));
        global.setY(std::clamp(global.y(), bounds.top(), bounds.bottom()));
    }
    // The step is taken between limited positions, so the strip stops at the frame's border and
    // meets the pointer again when it comes back.
    const QPoint step = global - m_dragPos;
    m_dragPos = global;
    const bool vertical = m_dragEdge == HTLEFT || m_dragEdge == HTRIGHT;
    m_strip->move(m_strip->pos() + (vertical ? QPoint(step.x(), 0) : QPoint(0, step.y())));
}

void CControlBarEx::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragEdge && event->button() == Qt::LeftButton)
        EndDrag(true);
    else if (!m_dragEdge)
        QDockWidget::mouseReleaseEvent(event);
}

void CControlBarEx::keyPressEvent(QKeyEvent *event)
{
    if (m_dragEdge && event->key() == Qt::Key_Escape)
        EndDrag(false);
    else if (!m_dragEdge)
        QDockWidget::keyPressEvent(event);
}

void CControlBarEx::EndDrag(bool commit)
{
    const int edge = m_dragEdge;
    // Cleared before the mouse is released, so that an ungrab event arriving from that call finds
    // no drag and does not cancel this one.
    m_dragEdge = 0;
    releaseMouse();
    if (m_strip)
        m_strip->hide();
    auto *frame = qobject_cast<QMainWindow *>(parentWidget());
    if (!commit || !frame) {
        update();
        return;
    }
    // Left and top edges grow the bar when moved towards negative coordinates, so their movement
    // is subtracted: dragging a left edge by -30 adds 30 to the width.
    const QPoint moved = m_dragPos - m_dragStart;
    switch (edge) {
    case HTLEFT: m_sizeCurrent.rwidth() -= moved.x(); break;
    case HTRIGHT: m_sizeCurrent.rwidth() += moved.x(); break;
    case HTTOP: m_sizeCurrent.rheight() -= moved.y(); break;
    case HTBOTTOM: m_sizeCurrent.rheight() += moved.y(); break;
    default: break;
    }
    // Dragging past the opposite side would give a negative size; it stops at zero.
    m_sizeCurrent = m_sizeCurrent.expandedTo(QSize(0, 0));
    const bool sideways = edge == HTLEFT || edge == HTRIGHT;
    frame->resizeDocks({this}, {sideways ? m_sizeCurrent.width() : m_sizeCurrent.height()},
                       sideways ? Qt::Horizontal : Qt::Vertical);
    update();
}

bool CControlBarEx::event(QEvent *event)
{
    // A bar losing the mouse mid-drag cancels the drag.
    if (event->type() == QEvent::UngrabMouse && m_dragEdge)
        EndDrag(false);
    return QDockWidget::event(event);
}
