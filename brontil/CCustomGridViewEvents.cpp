// Painting, mouse tracking and the key rules of the owner-drawn grid.
#include "brontil/CCustomGridView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

// Right and bottom as the first pixel after the rectangle.
int EndX(const QRect &r) { return r.left() + r.width(); }
int EndY(const QRect &r) { return r.top() + r.height(); }

} // namespace

// ---- painting ----------------------------------------------------------------------

void CCustomGridView::paintEvent(QPaintEvent *event)
{
    // The clip grows by one pixel on each side because a cell's right grid line starts one pixel
    // above the cell. A cell that only touches the dirty area must therefore be painted too.
    QRect clip = event->rect();
    if (clip.isEmpty())
        return;
    clip.adjust(-1, -1, 1, 1);
    QPainter painter(viewport());
    const QPoint scroll = GetScrollPosition();
    // Cells are painted in logical coordinates, so the painter moves back by the scroll position
    // and the clip moves forward by it. The transform must be reset before the tracking line,
    // since m_trackPos is a client coordinate.
    painter.translate(-scroll);
    PaintCells(painter, clip.translated(scroll));
    painter.resetTransform();

    if (m_track == Track::ColSize || m_track == Track::RowSize) {
        // The tracking line inverts what lies under it.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(Qt::white);
        const QRect area = viewport()->rect();
        if (m_track == Track::ColSize)
            painter.drawLine(m_trackPos, area.top(), m_trackPos, area.bottom());
        else
            painter.drawLine(area.left(), m_trackPos, area.right(), m_trackPos);
    }
}

void CCustomGridView::PaintCells(QPainter &painter, const QRect &clip)
{
    // The block is sorted on a copy: a drag up or to the left stores its corners in reverse, and
    // m_selection keeps them that way.
    CGridRect selection = m_selection;
    selection.Normalize();
    const int rows = GetRows();
    const int cols = GetCols();

    // Scrolling cells come first and may run under the header area. The header loops further down
    // paint over them, so the order of the loops is what keeps the headers on top.
    for (int row = m_nFixedRows; row < rows; ++row) {
        QRect cell;
        for (int col = m_nFixedCols; col < cols; ++col) {
            unsigned state = 0;
            if (m_focus.row == row && m_focus.col == col)
                state |= StateFocus;
            if (selection.Contains(row, col))
                state |= StateSelected;
            // The state is cleared before OnDrawCell sees it, so neither the hook nor the default
            // marks below treat such a cell as selected or focused.
            if (state && DrawsAsHeader(row, col))
                state = 0;
            cell = GetCellRect(row, col);
            if (!cell.intersects(clip)) {
                // Columns run left to right, so the first one beyond the clip ends the row. With a
                // clip from 100 and 50 wide, a cell starting at 151 stops the loop, while one at
                // 150 or one left of the clip is just skipped.
                if (cell.left() > EndX(clip))
                    break;
                continue;
            }
            // The inner box leaves a one-pixel edge for the lines. A column one pixel wide gives
            // an inner width of -1, hence the isEmpty test before the inverting fill.
            const QRect inner = cell.adjusted(1, 1, -1, -1);
            painter.save();
            painter.setPen(palette().color(QPalette::Text));
            OnDrawCell(&painter, row, col, inner, state);
            painter.restore();
            if (!m_bDefaultDraw)
                continue;
            // Selection is an inversion of what OnDrawCell has just painted, so it has to follow
            // the hook. The save and restore keep the XOR mode away from the grid lines.
            if ((state & StateSelected) && !inner.isEmpty()) {
                painter.save();
                painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
                painter.fillRect(inner, Qt::white);
                painter.restore();
            }
            if (state & StateFocus) {
                // Drawn here, always: the style shows focus frames only after keyboard use,
                // and a mouse user of a read-only grid must still see the focus cell. A
                // dotted frame inverting what lies under it shows on any cell colour.
                painter.save();
                painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
                painter.setPen(QPen(Qt::white, 0, Qt::DotLine));
                painter.drawRect(inner.adjusted(1, 1, -2, -2));
                painter.restore();
            }
            // Each cell draws only its bottom and right lines; its neighbours above and to the
            // left supply the other two. The vertical line runs up to top - 1 so that it meets the
            // bottom line of the cell above.
            painter.setPen(QPen(m_clrGrid, 0));
            painter.drawLine(cell.left(), EndY(cell) - 1, EndX(cell) - 1, EndY(cell) - 1);
            painter.drawLine(EndX(cell) - 1, EndY(cell) - 1, EndX(cell) - 1, cell.top() - 1);
        }
        // After the inner loop, cell holds the last rectangle computed in this row. Once its top
        // is below the clip, no later row can show.
        if (cell.top() > EndY(clip))
            break;
    }

    // Header rows, then header columns, then the corner: the corner goes last because it is pinned
    // both ways and must cover cells that scroll under it in either direction.
    for (int row = 0; row < m_nFixedRows && row < rows; ++row)
        for (int col = m_nFixedCols; col < cols; ++col)
            PaintHeaderCell(painter, row, col, clip);
    for (int row = m_nFixedRows; row < rows; ++row)
        for (int col = 0; col < m_nFixedCols && col < cols; ++col)
            PaintHeaderCell(painter, row, col, clip);
    for (int row = 0; row < m_nFixedRows && row < rows; ++row)
        for (int col = 0; col < m_nFixedCols && col < cols; ++col)
            PaintHeaderCell(painter, row, col, clip);
}

void CCustomGridView::PaintHeaderCell(QPainter &painter, int row, int col, const QRect &clip)
{
    // GetCellRect has already pinned the fixed cell in logical space, so it can be compared with
    // the same clip as the scrolling cells.
    const QRect cell = GetCellRect(row, col);
    if (!cell.intersects(clip))
        return;
    const QRect inner = cell.adjusted(1, 1, -1, -1);
    if (m_bDefaultDraw)
        painter.fillRect(inner, m_clrFixed);
    painter.save();
    painter.setPen(palette().color(QPalette::ButtonText));
    // A state of 0 is passed even if the focus or the selection covers the header, so headers
    // carry no marks.
    OnDrawCell(&painter, row, col, inner, 0);
    painter.restore();
    if (!m_bDefaultDraw)
        return;
    const QPalette &pal = palette();
    const int r = EndX(cell) - 1;
    const int b = EndY(cell) - 1;
    // The light top and left edges are drawn before the dark bottom and right ones, so the two
    // corners they share end up dark.
    painter.setPen(QPen(pal.color(QPalette::Light), 0));
    painter.drawLine(cell.left(), cell.top(), r, cell.top());
    painter.drawLine(cell.left(), cell.top(), cell.left(), b);
    painter.setPen(QPen(pal.color(QPalette::Dark), 0));
    painter.drawLine(cell.left(), b, r, b);
    painter.drawLine(r, cell.top(), r, b);
}

// ---- mouse -------------------------------------------------------------------------

void CCustomGridView::UpdateCursor(const QPoint &client)
{
    // With both kinds of resizing off no border can be dragged, so the hit test is skipped.
    if (!m_bChangeWidth && !m_bChangeHeight) {
        viewport()->unsetCursor();
        return;
    }
    int row = -1;
    int col = -1;
    const int hit = HitTest(client, row, col);
    if (hit == HitColBorder && m_bChangeWidth)
        viewport()->setCursor(Qt::SizeHorCursor);
    else if (hit == HitRowBorder && m_bChangeHeight)
        viewport()->setCursor(Qt::SizeVerCursor);
    else
        viewport()->unsetCursor();
}

void CCustomGridView::mousePressEvent(QMouseEvent *event)
{
    if (m_track != Track::None) {
        // A second button while tracking: the right one cancels, the left one ends a
        // drag selection.
        if (event->button() == Qt::RightButton || m_track == Track::Select)
            EndTracking(m_track == Track::Select);
        // Every press during tracking ends here, so a second button can't start another drag on
        // top of the current one.
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint client = event->position().toPoint();
    int row = -1;
    int col = -1;
    const int hit = HitTest(client, row, col);
    setFocus(Qt::MouseFocusReason);

    if ((hit == HitColBorder && m_bChangeWidth) || (hit == HitRowBorder && m_bChangeHeight)) {
        m_track = hit == HitColBorder ? Track::ColSize : Track::RowSize;
        m_trackIndex = hit == HitColBorder ? col : row;
        // The cell's place is frozen in client coordinates at the start. MoveResize and
        // EndTracking both measure from it.
        m_trackCell = LPtoDP(GetCellRect(row, col));
        m_trackPos = m_track == Track::ColSize ? client.x() : client.y();
        // MoveResize first clamps the line to its allowed range. It returns without repainting
        // when the position is unchanged, so the update here is what makes the line appear at the
        // press.
        MoveResize(client);
        viewport()->update();
        return;
    }
    if (hit != HitCell)
        return;
    SelectCell(row, col);
    SetFocusCell(row, col);
    // CGridCood takes the column first, while SelectCell and SetFocusCell take the row first. The
    // anchor also serves as the last drag cell, so small moves inside the pressed cell do nothing.
    m_anchor = CGridCood{col, row};
    m_lastDragCell = m_anchor;
    m_track = Track::Select;
}

void CCustomGridView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint client = event->position().toPoint();
    switch (m_track) {
    case Track::None:
        UpdateCursor(client);
        break;
    case Track::ColSize:
    case Track::RowSize:
        MoveResize(client);
        break;
    case Track::Select:
        MoveSelect(client);
        break;
    }
}

void CCustomGridView::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing another button leaves the tracking running.
    if (event->button() == Qt::LeftButton && m_track != Track::None)
        EndTracking(true);
}

void CCustomGridView::MoveResize(const QPoint &client)
{
    int pos;
    // The line can't go left of the column's own start, so the width never falls below 0. For a
    // scrolling column it can't enter the header area either: with the column starting at client x
    // -30 and headers 50 wide, the line stops at 50 and the smallest width is 80. Rows follow the
    // same rule vertically.
    if (m_track == Track::ColSize) {
        pos = client.x();
        if (m_trackIndex >= m_nFixedCols)
            pos = std::max(pos, GetFixedWidth());
        pos = std::max(pos, m_trackCell.left());
    } else {
        pos = client.y();
        if (m_trackIndex >= m_nFixedRows)
            pos = std::max(pos, GetFixedHeight());
        pos = std::max(pos, m_trackCell.top());
    }
    if (pos == m_trackPos)
        return;
    m_trackPos = pos;
    viewport()->update();
}

void CCustomGridView::MoveSelect(QPoint client)
{
    // The drag area excludes the headers plus a margin of 3 pixels. Beyond its edge, each mouse
    // move scrolls by one step and pulls the point back to the edge, so the hit test below finds a
    // cell in view. At scroll position 0 the left and top sides do neither, and the point stays
    // where it is.
    QRect area = viewport()->rect();
    area.setLeft(area.left() + GetFixedWidth() + 3);
    area.setTop(area.top() + GetFixedHeight() + 3);
    const QPoint scroll = GetScrollPosition();
    const int lineX = horizontalScrollBar()->singleStep();
    const int lineY = verticalScrollBar()->singleStep();
    if (client.x() > area.right()) {
        OnScrollBy(QSize(lineX, 0));
        client.setX(area.right());
    } else if (client.x() < area.left() && scroll.x() > 0) {
        OnScrollBy(QSize(-lineX, 0));
        client.setX(area.left());
    }
    if (client.y() > area.bottom()) {
        OnScrollBy(QSize(0, lineY));
        client.setY(area.bottom());
    } else if (client.y() < area.top() && scroll.y() > 0) {
        OnScrollBy(QSize(0, -lineY));
        client.setY(area.top());
    }
    int row = -1;
    int col = -1;
    if (HitTest(client, row, col) == HitNothing)
        return;
    // The focus and selection calls run only when the pointer enters another cell, so their hooks
    // don't fire for every mouse move.
    if (m_lastDragCell == CGridCood{col, row})
        return;
    m_lastDragCell = CGridCood{col, row};
    SetFocusCell(row, col);
    // The block runs from the anchor to the current cell, unsorted: from column 3, row 5 to column
    // 1, row 2 it is {3, 5, 1, 2}. Without multiple selection, the single selected cell follows
    // the pointer.
    if (m_bMultiSelect)
        SelectCell(CGridRect{m_anchor.col, m_anchor.row, col, row});
    else
        SelectCell(row, col);
}

void CCustomGridView::EndTracking(bool commit)
{
    // The mode is reset before clicked is emitted or a size is set, so slots and hooks that run
    // from here already see the tracking as over. The update removes the tracking line.
    const Track track = m_track;
    m_track = Track::None;
    viewport()->update();
    if (track == Track::Select) {
        emit clicked();
        return;
    }
    if (!commit)
        return;
    // The new size is the distance from the cell's start to the line: a column starting at 120
    // with the line at 200 becomes 80 wide.
    if (track == Track::ColSize)
        SetColWidth(m_trackIndex, m_trackPos - m_trackCell.left());
    else if (track == Track::RowSize)
        SetRowHeight(m_trackIndex, m_trackPos - m_trackCell.top());
}

// Focus lost for the mouse or "other" reasons must not end the drag: a derived view may call
// setFocus on a cell editor while a drag selection moves the focus cell, and that arrives here
// with OtherFocusReason.
void CCustomGridView::focusOutEvent(QFocusEvent *event)
{
    // Losing the mouse to another window ends a drag as a cancel would.
    if (m_track != Track::None && event->reason() != Qt::MouseFocusReason
        && event->reason() != Qt::OtherFocusReason)
        EndTracking(m_track == Track::Select);
    QAbstractScrollArea::focusOutEvent(event);
}

// ---- keys --------------------------------------------------------------------------

bool CCustomGridView::focusNextPrevChild(bool)
{
    // Tab and Shift+Tab move the focus cell, not the keyboard focus.
    return false;
}

void CCustomGridView::keyPressEvent(QKeyEvent *event)
{
    // Escape drops a resize without storing the size, and ends a drag selection with the block as
    // it stands.
    if (m_track != Track::None && event->key() == Qt::Key_Escape) {
        EndTracking(m_track == Track::Select);
        return;
    }
    HandleKey(event->key(), event->modifiers());
}

void CCustomGridView::HandleKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Tab)
        key = (modifiers & Qt::ShiftModifier) ? Qt::Key_Left : Qt::Key_Right;
    else if (key == Qt::Key_Backtab)
        key = Qt::Key_Left;
    // Hidden rows and columns are stepped over; the bound keeps a hook that refuses every
    // move from looping.
    for (int guard = GetRows() * GetCols() + 1; guard > 0; --guard) {
        // Each pass starts from the stored focus cell, so a hidden cell reached in one pass is the
        // starting point of the next.
        if (!IsInsideGrid(m_focus.row, m_focus.col))
            return;
        int row = m_focus.row;
        int col = m_focus.col;
        switch (key) {
        case Qt::Key_Left: --col; break;
        case Qt::Key_Right: ++col; break;
        case Qt::Key_Up: --row; break;
        case Qt::Key_Down: ++row; break;
        default: break;
        }
        // Moving right past the last column goes on at the first scrolling column of the next row;
        // in the last row the focus stays put. With one fixed column and five columns, Right from
        // row 2, column 4 leads to row 3, column 1.
        if (col >= GetCols()) {
            if (row + 1 < GetRows()) {
                ++row;
                col = m_nFixedCols;
            } else {
                col = GetCols() - 1;
            }
        }
        // This is the mirror case: Left from the first scrolling column goes to the last column of
        // the row above, unless this is already the first scrolling row.
        if (col < m_nFixedCols) {
            if (row > m_nFixedRows) {
                --row;
                col = GetCols() - 1;
            } else {
                col = m_nFixedCols;
            }
        }
        row = std::max(std::min(row, GetRows() - 1), m_nFixedRows);
        if (!IsInsideGrid(row, col))
            return;
        // No move is left at the edge of the grid. Keys that are not arrows also end here when the
        // focus is in the scrolling area.
        if (row == m_focus.row && col == m_focus.col)
            return;
        SetFocusCell(row, col);
        SelectCell(row, col);
        // The test reads m_focus again instead of row and col, because OnFocusCellChange may have
        // rewritten the request. A width or height of 0 marks a hidden cell and calls for another
        // step in the same direction.
        if (!IsInsideGrid(m_focus.row, m_focus.col) || (m_colWidths[m_focus.col] != 0
                                                       && m_rowHeights[m_focus.row] != 0))
            return;
    }
}
