/*
 * Draws a viscosity chart with a draggable shear rate cursor above a child pane. Document hints
 * drive it: a new current record reloads the model and plasma value, a live point only repaints. A
 * resize computes m_layout and the chart's device box, which painting and mouse handling then
 * share. m_cursorRate is the cursor's real position; m_cursorX is its pixel, worked out again at
 * every paint. Dragging converts a pixel to a rate, rounds it, and converts it back.
 */
#include "screens/CTestLeftView.h"

#include "screens/CFlatView.h"

#include "brontil/SongFont.h"
#include "document/CHemraDoc.h"
#include "model/CViscDataTesmar.h"
#include "model/ModelTable.h"
#include "platform/DaoException.h"
#include "screens/CPaneView.h"
#include "screens/ScreenPictures.h"
#include "widgets/ViewFactory.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The tray picture's class; the graphic layout shows it on autosampler models once it
// is registered.
const QString kFlatView = QStringLiteral("CFlatView");

QCursor DragCursor()
{
    const QImage image = ScreenPictures::Picture(ScreenPictures::kDragCursor);
    // The hot spot is the middle of the picture, so the pointer sits on the line being dragged.
    return QCursor(QPixmap::fromImage(image), image.width() / 2, image.height() / 2);
}

// The child's full height: the pane's form, or the tray picture's size.
int FullHeightOf(const QWidget *child)
{
    // ComputeLayout takes a negative height as "no child" and gives the chart the whole height.
    if (!child)
        return -1;
    if (auto *pane = qobject_cast<const CPaneView *>(child))
        return pane->FullHeight();
    return child->sizeHint().height();
}

} // namespace

// Divides the client between chart and child. With cy = 980 and a child of 400 the margin is (980
// - 380) / 3 = 200, the child's box is 600 high from y = 380, and the plot runs from 200 to 300.
// The margin is used twice, above the plot and as extra height for the child.
CTestLeftView::Layout CTestLeftView::ComputeLayout(int cx, int cy, int childHeight, bool scalableChild)
{
    Layout l{};
    l.plotLeft = 50;
    l.plotRight = float(std::max(cx - 20, 51));
    int m = std::max((cy - 380) / 3, 0);
    constexpr int kBelowPlot = 80;
    // True when the plot would end up lower than kMinPlotHeight, after the margin above it and the
    // 80 pixels kept below it for the read-out.
    if (scalableChild && childHeight >= 0 && cy - childHeight - m < m + kMinPlotHeight + kBelowPlot) {
        // Too short for both at full size: the margin goes first, down to the title's
        // room, then the child shrinks.
        m = std::max((cy - childHeight - kMinPlotHeight - kBelowPlot) / 2, std::min(m, kTitleRoom));
        childHeight = std::max(std::min(childHeight, cy - m - kMinPlotHeight - kBelowPlot - m), 0);
    }
    l.plotTop = float(m);
    l.chartWidth = cx;
    if (childHeight >= 0) {
        const int h = childHeight + m;
        l.child = QRect(0, cy - h, cx, h);
        l.chartHeight = cy - h;
    } else {
        l.chartHeight = cy;
    }
    // The plot keeps at least 1 pixel of height however short the view is, and never exceeds 300.
    l.plotBottom = std::max(float(l.chartHeight - 80), l.plotTop + 1);
    l.plotBottom = std::min(l.plotBottom, l.plotTop + 300);
    return l;
}

float CTestLeftView::CursorShearRate(float value, bool shift)
{
    float rate = float(int(value * 100)) / 100;
    if (shift) {
        if (rate < 1)
            rate = float(int(rate * 10)) / 10;
        else if (rate < 10)
            rate = float(int(rate));
        else if (rate < 100)
            rate = float(int(rate / 10) * 10);
        else
            rate = float(int(rate / 100) * 100);
    }
    return std::clamp(rate, 1.0f, 300.0f);
}

CTestLeftView::CTestLeftView(QWidget *parent, CHemraDoc *doc)
    : QWidget(parent), m_doc(doc ? doc : CHemraDoc::instance()),
      m_background(ScreenPictures::Picture(ScreenPictures::kChartBackground))
{
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);   // everything is painted, nothing erased
    // The tray picture is created by class name and can be null when that class is not registered,
    // which is why m_child is tested before use.
    if (GetCurrentModel()->bAutoSampler) {
        m_child = ViewFactory::Create(kFlatView, this, ViewFactory::kFirstPaneId);
        // Shown whole below the chart, scaled down where the height is short.
        if (auto *tray = qobject_cast<CFlatView *>(m_child))
            tray->SetFitToView(true);
    } else {
        m_child = new CPaneView(this, m_doc);
        ViewFactory::SetId(m_child, ViewFactory::kFirstPaneId);
    }
    BuildReadOut();
    if (m_doc)
        m_doc->AddView(this);
}

CTestLeftView::~CTestLeftView()
{
    // Undoes the constructor's AddView, so the document does not go on notifying a destroyed view.
    if (m_doc)
        m_doc->RemoveView(this);
}

void CTestLeftView::OnInitialUpdate()
{
    // The child has its own initial update from the frame's walk over the view.
    OnCurrentRecord();
}

// Must be called after each change of m_cursorRate or m_model, since painting uses the finished
// text. Without a model only the shear rate is shown.
void CTestLeftView::BuildReadOut()
{
    m_readOut = QString::asprintf("切变率: %.2f(1/s)", double(m_cursorRate));
    if (m_model)
        m_readOut += QString::asprintf("\t\t粘度: %.2f(mPa.s)\n", double(m_model->Evaluate(m_cursorRate)));
}

// Loads the model and the plasma value once per record, so that painting and dragging need no
// database access. Both are cleared first; with no current record neither curve nor plasma line is
// drawn.
void CTestLeftView::OnCurrentRecord()
{
    m_model.reset();
    m_plasma = 0;
    if (m_doc && m_doc->pCurrent) {
        m_model = m_doc->pCurrent->LoadWholeBloodModel();
        try {
            m_plasma = m_doc->pCurrent->GetFieldFloat(QStringLiteral("血浆粘度"));
        } catch (const DaoException &) {
            m_plasma = 0;   // no plasma line
        }
    }
    BuildReadOut();
    ++m_repaints;
    update();
}

// Live points belong to the position at the head of the queue, so they concern this view only when
// that position is also the current one.
bool CTestLeftView::IsHeadCurrent() const
{
    return m_doc && !m_doc->queue.IsEmpty() && int(m_doc->queue[0]) == m_doc->nCurrentHole;
}

void CTestLeftView::OnUpdate(IDocumentView *, int hint, void *payload)
{
    switch (hint) {
    case CHemraDoc::HINT_CURRENT_RECORD:
        OnCurrentRecord();
        break;
    case CHemraDoc::HINT_LIVE_POINT:
        if (IsHeadCurrent()) {
            ++m_repaints;
            update();
        }
        break;
    // The sender passes a pointer to an int and reads the answer from it.
    case CHemraDoc::HINT_IS_LIVE_VIEW:
        *static_cast<int *>(payload) = 1;
        break;
    default:
        break;
    }
}

void CTestLeftView::resizeEvent(QResizeEvent *)
{
    m_layout = ComputeLayout(width(), height(), FullHeightOf(m_child), qobject_cast<CFlatView *>(m_child) != nullptr);
    if (m_child)
        m_child->setGeometry(m_layout.child);
    // Cut to whole pixels just as the black plot box in Draw is, so that curves and box share the
    // same edges.
    m_chart.m_rcDevice = {float(int(m_layout.plotLeft)), float(int(m_layout.plotTop)),
                          float(int(m_layout.plotRight)), float(int(m_layout.plotBottom))};
}

void CTestLeftView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Draw(painter);
}

// Paints from back to front: background, plot box, title, axes, live points, model curve, plasma
// line, cursor, read-out. Moving a step changes what covers what.
void CTestLeftView::Draw(QPainter &painter)
{
    const Layout &l = m_layout;
    painter.fillRect(rect(), Qt::white);
    if (!m_background.isNull())
        painter.drawImage(rect(), m_background);
    // A QRect built from two corners includes both, hence the 1 taken off the right and bottom.
    const QRect plot(QPoint(int(l.plotLeft), int(l.plotTop)), QPoint(int(l.plotRight) - 1, int(l.plotBottom) - 1));
    painter.fillRect(plot, Qt::black);
    if (const QRect title = TitleRect(); !title.isEmpty()) {
        painter.setFont(TitleFont());
        painter.setPen(QColor(0, 0, 128));
        painter.drawText(QPoint(title.left(), title.top() + painter.fontMetrics().ascent()), m_title);
    }
    m_chart.DrawDC(&painter);

    // Live points of the head of the queue, only when it is the current position.
    QString readOut = m_readOut;
    m_livePointsDrawn = 0;
    if (IsHeadCurrent()) {
        if (CHole *hole = m_doc->GetHole(m_doc->nCurrentHole)) {
            // Drawing works on one copy, so the loop and the last point below refer to the same
            // set.
            const CPointArray points = hole->CopyConverted();
            painter.setPen(Qt::white);
            for (int i = 0; i < points.GetSize(); ++i) {
                const CPointF &p = points[i];
                // Points at or above the limit are not drawn, but the last point still supplies
                // the read-out even if it is one of them.
                if (p.x < CHole::kMaxLiveShearRate) {
                    painter.drawPoint(QPoint(int(m_chart.DevX(p.x)), int(m_chart.DevY(p.y))));
                    ++m_livePointsDrawn;
                }
            }
            if (points.GetSize() > 0) {
                const CPointF &last = points[points.GetSize() - 1];
                readOut = QString::asprintf("切变率:%5.2f    粘度:%5.2f", double(last.x), double(last.y));
            }
        }
    }
    if (m_model)
        m_chart.DrawModelCurve(&painter, m_model.get(), QColor(0, 255, 0), 0);
    if (m_plasma > 0) {
        // A horizontal line at the plasma viscosity, from shear rate 50 to 200.
        const CPointF line[2] = {{50.0f, m_plasma}, {200.0f, m_plasma}};
        m_chart.DrawPoints(&painter, line, 2, QColor(255, 255, 0));
    }
    // Recomputed here because a resize moves the pixel of an unchanged rate; the hover test and
    // DragTo compare with it.
    m_cursorX = int(m_chart.DevX(m_cursorRate));
    painter.setPen(QPen(QColor(255, 255, 0), 0));
    painter.drawLine(m_cursorX, int(l.plotTop), m_cursorX, int(l.plotBottom));

    painter.setFont(MakeSongFont(11));
    painter.setPen(QColor(0, 0, 255));
    // Starts 50 pixels under the plot, within the 80 that the layout keeps free there.
    const QRect box(QPoint(int(l.plotLeft), int(l.plotBottom) + 50), QPoint(width() - 20, l.chartHeight));
    painter.drawText(box, Qt::TextWordWrap | Qt::TextExpandTabs | Qt::AlignLeft | Qt::AlignTop, readOut);
}

QFont CTestLeftView::TitleFont() const
{
    QFont title = WithCellHeight(font(), 40);
    title.setBold(false);
    return title;
}

QRect CTestLeftView::TitleRect() const
{
    // The title starts at y = 20 with a cell height of 40 and so reaches 60; a plot beginning
    // there or higher leaves no room, and the empty rectangle makes Draw skip it.
    if (m_layout.plotTop <= 60)
        return QRect();
    const QFontMetrics metrics(TitleFont());
    return QRect(80, 20, metrics.horizontalAdvance(m_title), metrics.height());
}

// ---- the cursor drag ----------------------------------------------------------------

void CTestLeftView::DragTo(int x, bool shift)
{
    const Layout &l = m_layout;
    // The grab also delivers positions outside the plot; these are held at its edges.
    x = int(std::clamp(float(x), l.plotLeft, l.plotRight));
    if (x == m_cursorX)
        return;
    m_cursorRate = CursorShearRate(m_chart.LogX(x), shift);
    // Taken from the rounded rate, so the line jumps between the allowed values instead of
    // following the mouse exactly.
    m_cursorX = int(m_chart.DevX(m_cursorRate));
    BuildReadOut();
    repaint();
}

void CTestLeftView::mousePressEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    const Layout &l = m_layout;
    // A right click during a drag ends it and keeps the rate reached so far.
    if (m_dragging && event->button() == Qt::RightButton) {
        EndDrag();
        return;
    }
    if (event->button() != Qt::LeftButton || pos.x() < l.plotLeft || pos.x() > l.plotRight || pos.y() < l.plotTop
        || pos.y() > l.plotBottom)
        return;
    m_dragging = true;
    // With the grab, moves and the release arrive even when the pointer leaves the view.
    grabMouse(DragCursor());
    DragTo(int(pos.x()), event->modifiers() & Qt::ShiftModifier);
}

void CTestLeftView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    if (m_dragging) {
        DragTo(int(pos.x()), event->modifiers() & Qt::ShiftModifier);
        return;
    }
    const Layout &l = m_layout;
    // The drag cursor shows within 2 pixels of the line, although a press anywhere in the plot
    // starts a drag. Mouse tracking, set in the constructor, delivers these moves without a button
    // held.
    if (std::abs(int(pos.x()) - m_cursorX) < 3 && pos.y() >= l.plotTop && pos.y() <= l.plotBottom)
        setCursor(DragCursor());
    else
        unsetCursor();
}

void CTestLeftView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragging && event->button() == Qt::LeftButton)
        EndDrag();
    // A right button release is swallowed: no context menu.
}

void CTestLeftView::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
}

void CTestLeftView::focusOutEvent(QFocusEvent *event)
{
    if (m_dragging)
        EndDrag();   // the grab is lost: the drag ends where the cursor is
    QWidget::focusOutEvent(event);
}

bool CTestLeftView::event(QEvent *event)
{
    // The release may not arrive once the window is inactive or the view hidden, so the drag ends
    // here and the grab is given back.
    if (m_dragging && (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Hide))
        EndDrag();
    return QWidget::event(event);
}

void CTestLeftView::EndDrag()
{
    m_dragging = false;
    // The grab may already have passed to another widget, which must not lose it here.
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    repaint();
}
