/*
 * Draws a rectangle or line with its handles in client pixels, finds the handle under the mouse
 * and follows a drag. BeginTrack or BeginRubberBand saves the rectangle, TrackMove and EndTrack
 * move the grabbed edges through Follow, and CancelTrack puts the saved one back. Follow lets
 * AdjustRect snap the edges through the view's page coordinates; the snapped millimetres are kept,
 * so SnappedEdge can give them without the rounding to pixels. A drag may turn the rectangle over,
 * leaving left greater than right, so code that needs ordered edges works on a normalised copy.
 */
#include "templates/CPTRectTracker.h"

#include "templates/CPTView.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const QColor kPrimary(0, 255, 0);
const QColor kSecondary(0, 255, 255);

// Which edges a handle moves: 0 none, 1 left/top, 2 right/bottom.
struct HandleEdges
{
    int x, y;
};
// Handles 0 to 3 are the corners clockwise from top left, 4 to 7 the sides clockwise from the top,
// and 8 the whole rectangle. For 8 only left and top are listed; the other two edges are rebuilt
// from the size.
constexpr HandleEdges kEdges[9] = {{1, 1}, {2, 1}, {2, 2}, {1, 2}, {0, 1}, {2, 0}, {0, 2}, {1, 0}, {1, 1}};

// Gives the vertical edge the handle moves, or null for the top and bottom handles. The handle
// indexes the table directly, so it must be 0 to 8, not the -1 of a failed hit test.
int *EdgeX(CPTRectTracker::Rect &r, int handle)
{
    const int e = kEdges[handle].x;
    return e == 1 ? &r.left : e == 2 ? &r.right : nullptr;
}

int *EdgeY(CPTRectTracker::Rect &r, int handle)
{
    const int e = kEdges[handle].y;
    return e == 1 ? &r.top : e == 2 ? &r.bottom : nullptr;
}

int Round(float v)
{
    return int(v + 0.5f);
}

} // namespace

CPTRectTracker::Rect CPTRectTracker::Rect::Normalized() const
{
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

int CPTRectTracker::GetHandleSize() const
{
    if (m_nStyle & resizeInside)
        return kHandleSize;
    // Here the handle shrinks with a small rectangle, down to 0 when one side is 0.
    return std::min({kHandleSize, std::abs(m_rect.Width()), std::abs(m_rect.Height())});
}

unsigned CPTRectTracker::GetHandleMask() const
{
    // Bit n stands for handle n, so this is handles 0 and 2, the two ends of the line.
    if (m_nStyle & lineMode)
        return 0x05;
    unsigned mask = 0x0F;
    // The top and bottom handles, bits 4 and 6, need room for three handles and 5 more pixels. The
    // height decides in the same way on bits 5 and 7.
    if (std::abs(m_rect.Width()) - 3 * kHandleSize >= 5)
        mask |= 0x50;
    if (std::abs(m_rect.Height()) - 3 * kHandleSize >= 5)
        mask |= 0xA0;
    return mask;
}

int CPTRectTracker::NormalizeHit(int handle) const
{
    if (handle < 0 || handle > 7)
        return handle;
    // In a rectangle turned over, a handle sits on the opposite side. With right below left, 0
    // takes the place of 1; with bottom below top as well, that 1 becomes 2.
    if (m_rect.right < m_rect.left) {
        static constexpr int mirror[8] = {1, 0, 3, 2, 4, 7, 6, 5};
        handle = mirror[handle];
    }
    if (m_rect.bottom < m_rect.top) {
        static constexpr int mirror[8] = {3, 2, 1, 0, 6, 5, 4, 7};
        handle = mirror[handle];
    }
    return handle;
}

CPTRectTracker::Rect CPTRectTracker::GetTrueRect() const
{
    Rect r = m_rect.Normalized();
    if (m_nStyle & resizeInside)
        r = r.Inflated((GetHandleSize() + 1) / 2);
    return r;
}

CPTRectTracker::Rect CPTRectTracker::GetHandleRect(int handle) const
{
    const int size = GetHandleSize();
    // Handles straddle the border: placed inside the rectangle grown by half a handle.
    const Rect r = m_rect.Normalized().Inflated((size + 1) / 2);
    handle = NormalizeHit(handle);
    const int w = r.Width(), h = r.Height();
    int x = 0, y = 0;
    switch (handle) {
    case 0: x = r.left; y = r.top; break;
    // With the right edge at 100 and a size of 6, the grown edge is 103 and the handle starts at
    // 97, centred on the border.
    case 1: x = r.right - size; y = r.top; break;
    case 2: x = r.right - size; y = r.bottom - size; break;
    case 3: x = r.left; y = r.bottom - size; break;
    case 4: x = r.left + (w - size) / 2; y = r.top; break;
    case 5: x = r.right - size; y = r.top + (h - size) / 2; break;
    case 6: x = r.left + (w - size) / 2; y = r.bottom - size; break;
    case 7: x = r.left; y = r.top + (h - size) / 2; break;
    default: break;
    }
    return {x, y, x + size, y + size};
}

int CPTRectTracker::HitTest(QPoint point) const
{
    // Without resizeInside no handles are drawn, so nothing can be hit.
    if (!(m_nStyle & resizeInside) || !GetTrueRect().Contains(point))
        return -1;
    return HitTestHandles(point);
}

int CPTRectTracker::HitTestHandles(QPoint point) const
{
    if (!GetTrueRect().Contains(point))
        return -1;
    const unsigned mask = GetHandleMask();
    // Corners come first, so they win where a side handle overlaps them.
    for (int i = 0; i < 8; ++i) {
        if ((mask & (1u << i)) && GetHandleRect(i).Contains(point))
            return i;
    }
    // A line can be grabbed only by its ends here; it has no border band.
    if (m_nStyle & lineMode)
        return -1;
    Rect r = m_rect.Normalized();
    if (m_nStyle & solidLine)
        r = r.Inflated(1);
    // Only the 2-pixel border band moves the rectangle; its inside belongs to the objects.
    if (!r.Contains(point) || r.Inflated(-2).Contains(point))
        return -1;
    return 8;
}

void CPTRectTracker::Draw(QPainter &painter) const
{
    painter.save();
    // The rectangle is already in client pixels, so the painter's own transform must not apply.
    // The save and restore around it give the caller's state back.
    painter.resetTransform();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor colour = (m_nStyle & secondary) ? kSecondary : kPrimary;
    if (m_nStyle & solidLine) {
        painter.setPen(QPen(colour, 0, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        if (m_nStyle & lineMode) {
            painter.drawLine(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom);
        } else {
            const Rect r = m_rect.Normalized();
            painter.drawRect(r.left, r.top, r.Width(), r.Height());
        }
    }
    if (m_nStyle & resizeInside) {
        painter.setPen(QPen(Qt::black, 0));
        painter.setBrush(colour);
        const unsigned mask = GetHandleMask();
        for (int i = 0; i < 8; ++i) {
            if (mask & (1u << i)) {
                const Rect h = GetHandleRect(i);
                // The outline drawn by drawRect is one pixel larger than the given size, hence the
                // subtraction.
                painter.drawRect(h.left, h.top, h.Width() - 1, h.Height() - 1);
            }
        }
    }
    painter.restore();
}

void CPTRectTracker::BeginTrack(int handle, QPoint press, CPTView *view)
{
    m_view = view;
    m_handle = handle;
    // The aspect is the width over the height at the press, -1 for a line and 0 when a side is
    // empty. A rubber band needs none, as AdjustRect returns before using it.
    if (!m_bRubberBand) {
        if (m_nStyle & lineMode)
            m_aspect = -1;
        else if (m_rect.Width() == 0 || m_rect.Height() == 0)
            m_aspect = 0;
        else
            m_aspect = std::fabs(float(m_rect.Width()) / float(m_rect.Height()));
    }
    // The saved copy serves CancelTrack and the final comparison. The sizes keep their sign, so a
    // rectangle turned over stays so when moved.
    m_saved = m_rect;
    m_width = m_rect.Width();
    m_height = m_rect.Height();
    // The grabbed point follows the mouse.
    if (int *px = EdgeX(m_rect, handle))
        m_xDiff = press.x() - *px;
    // Pressing at y 103 on an edge at 100 stores 3, which Follow takes off again, so the edge does
    // not jump to the mouse.
    if (int *py = EdgeY(m_rect, handle))
        m_yDiff = press.y() - *py;
    m_moved = false;
    m_tracking = true;
}

void CPTRectTracker::BeginRubberBand(QPoint press, CPTView *view)
{
    m_rect = {press.x(), press.y(), press.x(), press.y()};
    // Must be set before BeginTrack, which reads it. Handle 2 then drags the right and bottom
    // edges away from the press point.
    m_bRubberBand = true;
    BeginTrack(2, press, view);
}

void CPTRectTracker::Follow(QPoint point, bool shift)
{
    const Rect before = m_rect;
    if (int *px = EdgeX(m_rect, m_handle))
        *px = qint16(point.x()) - m_xDiff;
    if (int *py = EdgeY(m_rect, m_handle))
        *py = qint16(point.y()) - m_yDiff;
    // Only left and top have moved so far; the other edges follow at the size taken at the press.
    if (m_handle == 8) {
        m_rect.right = m_rect.left + m_width;
        m_rect.bottom = m_rect.top + m_height;
    }
    AdjustRect(m_handle, m_rect, shift);
    // Compared after snapping, so a mouse move that snaps to the same place does not count.
    if (!(m_rect == before))
        m_moved = true;
}

void CPTRectTracker::TrackMove(QPoint point, bool shift)
{
    if (m_tracking)
        Follow(point, shift);
}

bool CPTRectTracker::EndTrack(QPoint point, bool shift)
{
    if (!m_tracking)
        return false;
    // The release point counts as a last move.
    Follow(point, shift);
    m_tracking = false;
    m_bRubberBand = false;
    if (!m_moved)
        m_rect = m_saved;
    // Also false when the drag ended where it began.
    return !(m_rect == m_saved);
}

void CPTRectTracker::CancelTrack()
{
    if (!m_tracking)
        return;
    m_rect = m_saved;
    m_tracking = false;
    m_bRubberBand = false;
}

bool CPTRectTracker::SnappedEdge(int edge, double *mm) const
{
    // Edges run 0 left, 1 top, 2 right, 3 bottom. An edge that the latest adjustment did not snap
    // gives false and leaves the output untouched.
    if (edge < 0 || edge > 3 || !m_hasSnapped[edge])
        return false;
    *mm = m_snapped[edge];
    return true;
}

void CPTRectTracker::AdjustRect(int handle, Rect &rect, bool shift) const
{
    if (!m_view)
        return;
    // Cleared at each call, so an edge snapped earlier is not reported for a later position.
    std::fill(std::begin(m_hasSnapped), std::end(m_hasSnapped), false);
    auto keep = [this](int edge, double mm) {
        m_snapped[edge] = mm;
        m_hasSnapped[edge] = true;
    };
    enum { L, T, R, B };
    auto toPixel = [this](QPointF mm) {
        const QPointF p = m_view->PageToClient(mm);
        return QPoint(Round(float(p.x())), Round(float(p.y())));
    };
    // Only the top left corner snaps; the others keep their distance in pixels, so a move cannot
    // change the size.
    if (handle == 8) {
        const QPointF mm = m_view->SnapPoint(QPointF(rect.left, rect.top));
        keep(L, mm.x());
        keep(T, mm.y());
        const QPoint corner = toPixel(mm);
        const int w = rect.Width(), h = rect.Height();
        rect.left = corner.x();
        rect.top = corner.y();
        rect.right = rect.left + w;
        rect.bottom = rect.top + h;
        return;
    }
    // A rubber band follows the mouse without snapping and leaves no snapped edges.
    if (m_bRubberBand)
        return;
    if (handle >= 0 && handle <= 3) {
        int *px = EdgeX(rect, handle), *py = EdgeY(rect, handle);
        // The corner opposite the dragged one is the anchor: handle 1 moves right and top, so left
        // and bottom stay fixed.
        const int ox = (px == &rect.left) ? rect.right : rect.left;
        const int oy = (py == &rect.top) ? rect.bottom : rect.top;
        const QPointF anchor = m_view->ClientToPage(QPointF(ox, oy));
        // Without shift the aspect passed is 0, the same value an empty rectangle has.
        const QPointF mm = m_view->SnapPoint(QPointF(*px, *py), &anchor, shift ? m_aspect : 0);
        keep(px == &rect.left ? L : R, mm.x());
        keep(py == &rect.top ? T : B, mm.y());
        const QPoint p = toPixel(mm);
        *px = p.x();
        *py = p.y();
    } else if (handle == 5 || handle == 6) {
        // A whole point is snapped, but only the coordinate this handle moves is recorded and
        // written back; the other edge stays as it was.
        const QPointF mm = m_view->SnapPoint(QPointF(rect.right, rect.bottom));
        handle == 5 ? keep(R, mm.x()) : keep(B, mm.y());
        const QPoint p = toPixel(mm);
        (handle == 5 ? rect.right : rect.bottom) = handle == 5 ? p.x() : p.y();
    } else if (handle == 4 || handle == 7) {
        const QPointF mm = m_view->SnapPoint(QPointF(rect.left, rect.top));
        handle == 7 ? keep(L, mm.x()) : keep(T, mm.y());
        const QPoint p = toPixel(mm);
        (handle == 7 ? rect.left : rect.top) = handle == 7 ? p.x() : p.y();
    }
}
