/*
 * Keeps the layout, scrolling, hit testing, focus, selection and tooltips of a grid whose first
 * rows and columns stay in place as headers. The lists of row heights and column widths define the
 * grid, and a change to them ends in UpdateScrollSize, which renews the total size and the scroll
 * bars. GetCellRect gives cells in logical, unscrolled coordinates; LPtoDP and DPtoLP convert to
 * and from the viewport, and hit testing, repainting and EnsureVisible build on them. Focus and
 * selection changes pass through virtual hooks that may alter the new value before it is stored.
 */
#include "brontil/CCustomGridView.h"

#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <stdexcept>


namespace {

// Right and bottom as the first pixel after the rectangle.
int EndX(const QRect &r) { return r.left() + r.width(); }
int EndY(const QRect &r) { return r.top() + r.height(); }

// The size setters and getters throw on a bad index, whereas inserting, removing and repainting
// quietly ignore one they cannot use.
void CheckIndex(qsizetype index, qsizetype count, const char *what)
{
    if (index < 0 || index >= count)
        throw std::out_of_range(what);
}

// The sum of the first n sizes is where cell n starts: sizes 50, 20, 30 with a count of 2 give 70.
// A count beyond the list adds everything.
int Sum(const QList<int> &sizes, int count)
{
    int total = 0;
    for (int i = 0; i < count && i < sizes.size(); ++i)
        total += sizes[i];
    return total;
}

// Grid rows whose border zone reaches a point: one past a cell's edge and two before it.
constexpr int kBorderZone = 2;
// Cells smaller than this count as collapsed when HitTest looks for a border to drag.
constexpr int kThinCell = 3;
constexpr int kToolTipMax = 79;

} // namespace

CCustomGridView::CCustomGridView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    m_clrFixed = palette().color(QPalette::Button);
    m_clrGrid = palette().color(QPalette::Button);
    // Without tracking, mouse moves would arrive only while a button is down.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    ApplyScrollRanges();
}

CCustomGridView::~CCustomGridView() = default;

// ---- dimensions --------------------------------------------------------------------

void CCustomGridView::SetRows(int n)
{
    n = std::max(n, 0);
    // Rows are dropped or added at the end only, so the remaining ones keep their heights.
    while (m_rowHeights.size() > n)
        m_rowHeights.removeLast();
    while (m_rowHeights.size() < n)
        m_rowHeights.append(m_nDefRowHeight);
    UpdateScrollSize();
}

void CCustomGridView::SetCols(int n)
{
    n = std::max(n, 0);
    while (m_colWidths.size() > n)
        m_colWidths.removeLast();
    while (m_colWidths.size() < n)
        m_colWidths.append(m_nDefColWidth);
    UpdateScrollSize();
}

void CCustomGridView::SetRowHeight(int row, int height)
{
    CheckIndex(row, m_rowHeights.size(), "row outside the grid");
    // A negative height is stored as 0, which collapses the row. The hook gets the stored height,
    // but runs before the total size and scroll ranges are renewed.
    m_rowHeights[row] = std::max(height, 0);
    OnRowHeightChange(row, m_rowHeights[row]);
    UpdateScrollSize();
}

void CCustomGridView::SetColWidth(int col, int width)
{
    CheckIndex(col, m_colWidths.size(), "column outside the grid");
    m_colWidths[col] = std::max(width, 0);
    OnColWidthChange(col, m_colWidths[col]);
    UpdateScrollSize();
}

int CCustomGridView::GetRowHeight(int row) const
{
    CheckIndex(row, m_rowHeights.size(), "row outside the grid");
    return m_rowHeights[row];
}

int CCustomGridView::GetColWidth(int col) const
{
    CheckIndex(col, m_colWidths.size(), "column outside the grid");
    return m_colWidths[col];
}

bool CCustomGridView::IsFixedCell(int row, int col) const
{
    // One of the two is enough, so the corner where header rows and columns cross is fixed too.
    return row < m_nFixedRows || col < m_nFixedCols;
}

int CCustomGridView::GetFixedWidth() const { return Sum(m_colWidths, m_nFixedCols); }
int CCustomGridView::GetFixedHeight() const { return Sum(m_rowHeights, m_nFixedRows); }

bool CCustomGridView::IsInsideGrid(int row, int col) const
{
    return row >= 0 && col >= 0 && row < GetRows() && col < GetCols();
}

void CCustomGridView::UpdateScrollSize()
{
    m_totalSize = QSize(Sum(m_colWidths, GetCols()), Sum(m_rowHeights, GetRows()));
    ApplyScrollRanges();
}

// The range ends where the last pixel meets the viewport's edge: a width of 1000 in a viewport of
// 400 scrolls up to 600. A grid that fits gets the range 0 to 0. This depends on the viewport as
// well as the total size, so resizing calls it too.
void CCustomGridView::ApplyScrollRanges()
{
    const QSize page = viewport()->size();
    QScrollBar *h = horizontalScrollBar();
    QScrollBar *v = verticalScrollBar();
    h->setRange(0, std::max(0, m_totalSize.width() - page.width()));
    v->setRange(0, std::max(0, m_totalSize.height() - page.height()));
    h->setPageStep(std::max(1, page.width()));
    v->setPageStep(std::max(1, page.height()));
    // One step is a hundredth of the grid, 10 pixels for 1000, and at least 1 so that a small grid
    // still moves.
    h->setSingleStep(std::max(1, m_totalSize.width() / 100));
    v->setSingleStep(std::max(1, m_totalSize.height() / 100));
}

void CCustomGridView::InsertRowAt(int row)
{
    if (row < 0)
        return;
    // An index past the end is first filled up with default rows, as a list cannot insert beyond
    // its end: row 5 in a grid of 3 rows leaves 6.
    while (m_rowHeights.size() < row)
        m_rowHeights.append(m_nDefRowHeight);
    m_rowHeights.insert(row, m_nDefRowHeight);
    UpdateScrollSize();
}

void CCustomGridView::InsertColAt(int col)
{
    if (col < 0)
        return;
    while (m_colWidths.size() < col)
        m_colWidths.append(m_nDefColWidth);
    m_colWidths.insert(col, m_nDefColWidth);
    UpdateScrollSize();
}

void CCustomGridView::RemoveRowAt(int row)
{
    if (row < 0 || row >= GetRows())
        return;
    m_rowHeights.removeAt(row);
    UpdateScrollSize();
}

void CCustomGridView::RemoveColAt(int col)
{
    if (col < 0 || col >= GetCols())
        return;
    m_colWidths.removeAt(col);
    UpdateScrollSize();
}

// ---- geometry ----------------------------------------------------------------------

QPoint CCustomGridView::GetScrollPosition() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

QRect CCustomGridView::LPtoDP(const QRect &logical) const
{
    return logical.translated(-GetScrollPosition());
}

QPoint CCustomGridView::DPtoLP(const QPoint &client) const
{
    return client + GetScrollPosition();
}

// Negative indexes throw, while indexes past the end give an empty rectangle at the origin.
QRect CCustomGridView::GetCellRect(int row, int col) const
{
    if (row < 0 || col < 0)
        throw std::out_of_range("negative cell index");
    if (row >= GetRows() || col >= GetCols())
        return QRect(0, 0, 0, 0);
    int left = Sum(m_colWidths, col);
    int top = Sum(m_rowHeights, row);
    // Header cells get the scroll offset added, which LPtoDP later takes off again, so they stand
    // still. Scrolled by 120, column 0 starts at logical 120 and at viewport 0.
    const QPoint scroll = GetScrollPosition();
    if (row < m_nFixedRows)
        top += scroll.y();
    if (col < m_nFixedCols)
        left += scroll.x();
    return QRect(left, top, m_colWidths[col], m_rowHeights[row]);
}

// Adds up heights below the header rows until they reach the scroll position. With rows of 20 and
// a position of 50 the sums are 20, 40, 60, so the third scrolling row is returned; -1 means none
// was found.
int CCustomGridView::GetFirstVisibleRow() const
{
    const int pos = GetScrollPosition().y();
    int sum = 0;
    for (int row = m_nFixedRows; row < GetRows(); ++row) {
        sum += m_rowHeights[row];
        if (sum >= pos)
            return row;
    }
    return -1;
}

int CCustomGridView::GetFirstVisibleCol() const
{
    const int pos = GetScrollPosition().x();
    int sum = 0;
    for (int col = m_nFixedCols; col < GetCols(); ++col) {
        sum += m_colWidths[col];
        if (sum >= pos)
            return col;
    }
    return -1;
}

void CCustomGridView::InvalidateCell(int row, int col, bool)
{
    if (!IsInsideGrid(row, col))
        return;
    viewport()->update(LPtoDP(GetCellRect(row, col)));
}

void CCustomGridView::EnsureVisible(int row, int col)
{
    if (!IsInsideGrid(row, col))
        return;
    const QRect cell = LPtoDP(GetCellRect(row, col));
    QRect area = viewport()->rect();
    // The headers cover the left and top of the viewport, so a cell counts as visible only beyond
    // them. With headers 50 wide, a cell starting at 30 asks for a shift of -20.
    area.setLeft(area.left() + GetFixedWidth());
    area.setTop(area.top() + GetFixedHeight());
    int dx = 0;
    int dy = 0;
    if (cell.left() < area.left())
        dx = cell.left() - area.left();
    else if (EndX(cell) > EndX(area))
        dx = EndX(cell) - EndX(area);
    if (cell.top() < area.top())
        dy = cell.top() - area.top();
    else if (EndY(cell) > EndY(area))
        dy = EndY(cell) - EndY(area);
    if (dx != 0 || dy != 0)
        OnScrollBy(QSize(dx, dy), true);
}

// Returns whether the position changes, or would change when doScroll is false. The shift is cut
// to the range: at 580 of 600 a shift of 50 ends at 600, and a further one returns false.
bool CCustomGridView::OnScrollBy(QSize shift, bool doScroll)
{
    QScrollBar *h = horizontalScrollBar();
    QScrollBar *v = verticalScrollBar();
    if (h->maximum() <= 0 || !h->isEnabled())
        shift.setWidth(0);
    if (v->maximum() <= 0 || !v->isEnabled())
        shift.setHeight(0);
    const int x = std::clamp(h->value() + shift.width(), 0, h->maximum());
    const int y = std::clamp(v->value() + shift.height(), 0, v->maximum());
    if (x == h->value() && y == v->value())
        return false;
    if (!doScroll)
        return true;
    h->setValue(x);
    v->setValue(y);
    return true;
}

void CCustomGridView::scrollContentsBy(int, int)
{
    // Header rows move sideways with their columns and header columns up and down with
    // their rows, so the whole client area is repainted rather than blitted.
    viewport()->update();
}

void CCustomGridView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    ApplyScrollRanges();
}

// ---- hit testing -------------------------------------------------------------------

int CCustomGridView::HitTest(const QPoint &client, int &row, int &col)
{
    // Walks from the top left cell, moving a column right and a row down as long as the point lies
    // beyond the cell. Starting at the headers lets them win over scrolled cells hidden beneath
    // them.
    const QPoint pt = DPtoLP(client);
    row = 0;
    col = 0;
    while (row < GetRows() && col < GetCols()) {
        const QRect cell = GetCellRect(row, col);
        if (pt.x() < cell.left() || pt.y() < cell.top())
            break;
        const int right = EndX(cell);
        const int bottom = EndY(cell);
        // The zone reaches over the cell's end: with a right edge at 100, x from 98 to 101 is this
        // column's border, although 100 and 101 lie in the next cell.
        const bool inside = pt.x() < right + kBorderZone && pt.y() < bottom + kBorderZone;
        if (inside) {
            // Columns are tested first, so a corner where both borders meet resizes the column.
            if (pt.x() >= right - kBorderZone) {
                // Step onto columns dragged down to nothing so they can be widened again.
                while (col + 1 < GetCols() && m_colWidths[col + 1] < kThinCell
                       && EndX(GetCellRect(row, col + 1)) - pt.x() < kThinCell)
                    ++col;
                return HitColBorder;
            }
            if (pt.y() >= bottom - kBorderZone) {
                while (row + 1 < GetRows() && m_rowHeights[row + 1] < kThinCell
                       && EndY(GetCellRect(row + 1, col)) - pt.y() < kThinCell)
                    ++row;
                return HitRowBorder;
            }
            return HitCell;
        }
        // A point outside the zone is beyond it in at least one direction, so each round moves on
        // and the loop ends.
        if (pt.x() >= right + kBorderZone)
            ++col;
        if (pt.y() >= bottom + kBorderZone)
            ++row;
    }
    row = -1;
    col = -1;
    return HitNothing;
}

// ---- focus and selection -----------------------------------------------------------

void CCustomGridView::SetFocusCell(int row, int col)
{
    if (GetRows() == 0 || GetCols() == 0)
        return;
    if (m_focus.row == row && m_focus.col == col)
        return;
    CGridCood oldFocus = m_focus;
    CGridCood newFocus{col, row};
    // The hook may rewrite newFocus. Setting it back to the old cell refuses the move, which the
    // comparison below then notices.
    OnFocusCellChange(&oldFocus, &newFocus);
    if (newFocus == m_focus)
        return;
    // The old cell must be marked for repainting before m_focus is overwritten.
    InvalidateCell(m_focus.row, m_focus.col);
    m_focus = newFocus;
    // A position outside the grid is stored as it is, but nothing is scrolled or repainted for it.
    if (IsInsideGrid(m_focus.row, m_focus.col)) {
        InvalidateCell(m_focus.row, m_focus.col);
        EnsureVisible(m_focus.row, m_focus.col);
    }
}

void CCustomGridView::SelectCell(int row, int col)
{
    // CGridRect takes left, top, right, bottom, so the column comes before the row.
    SelectCell(CGridRect{col, row, col, row});
}

void CCustomGridView::SelectCell(CGridRect block)
{
    if (GetRows() == 0 || GetCols() == 0)
        return;
    // Only the upper ends are limited; negative coordinates stay, and the repainting below allows
    // for them.
    const auto limit = [this](CGridRect &r) {
        r.Normalize();
        r.right = std::min(r.right, GetCols() - 1);
        r.bottom = std::min(r.bottom, GetRows() - 1);
    };
    // With both blocks in normal order, the same cells given from opposite corners compare equal
    // and cause no hook call.
    m_selection.Normalize();
    limit(block);
    if (block == m_selection)
        return;
    CGridRect oldSelection = m_selection;
    OnSelectChange(&oldSelection, &block);
    // The hook may have changed the block, so it is put in order and limited once more.
    limit(block);

    // The smallest block around the old and new selections, so that cells losing the highlight are
    // repainted along with those gaining it.
    CGridRect both{std::min(m_selection.left, block.left), std::min(m_selection.top, block.top),
                   std::max(m_selection.right, block.right),
                   std::max(m_selection.bottom, block.bottom)};
    if (both.right >= 0 && both.bottom >= 0) {
        both.left = std::max(both.left, 0);
        both.top = std::max(both.top, 0);
        both.right = std::min(both.right, GetCols() - 1);
        both.bottom = std::min(both.bottom, GetRows() - 1);
        const QRect first = GetCellRect(both.top, both.left);
        const QRect last = GetCellRect(both.bottom, both.right);
        // A QRect made from two corners includes the second, so one is taken off each end.
        QRect area = LPtoDP(QRect(first.topLeft(), QPoint(EndX(last) - 1, EndY(last) - 1)));
        // The repainted area starts beyond the headers, so a selection change leaves them as they
        // are.
        area.setLeft(std::max(area.left(), GetFixedWidth()));
        area.setTop(std::max(area.top(), GetFixedHeight()));
        viewport()->update(area);
    }
    // Storing it after update() is fine because update() only schedules the painting, which then
    // sees the new selection.
    m_selection = block;
}

// ---- default hooks -----------------------------------------------------------------

void CCustomGridView::OnDrawCell(QPainter *, int, int, const QRect &, unsigned) {}
void CCustomGridView::OnFocusCellChange(CGridCood *, CGridCood *) {}
void CCustomGridView::OnSelectChange(CGridRect *, CGridRect *) {}
void CCustomGridView::OnRowHeightChange(int, int) {}
void CCustomGridView::OnColWidthChange(int, int) {}
// Leaving the text empty means no tooltip: viewportEvent hides it for an empty string.
void CCustomGridView::GetCellTip(int, int, QString &) {}
bool CCustomGridView::DrawsAsHeader(int, int) const { return false; }

// ---- tooltips ----------------------------------------------------------------------

int CCustomGridView::OnToolHitTest(const QPoint &client, QRect *cellRect)
{
    int row = -1;
    int col = -1;
    if (HitTest(client, row, col) == HitNothing)
        return -1;
    if (cellRect)
        *cellRect = LPtoDP(GetCellRect(row, col));
    // The column goes into the upper 16 bits and the row into the lower: column 3, row 5 gives
    // 196613. Row numbers up to 65535 fit.
    return (col << 16) | (row & 0xFFFF);
}

bool CCustomGridView::OnToolTipText(int id, QString &text)
{
    const int row = id & 0xFFFF;
    // Shifting as unsigned keeps a column of 32768 or more from turning negative.
    const int col = (unsigned(id) >> 16) & 0xFFFF;
    if (row >= GetRows() || col >= GetCols())
        return false;
    QString tip;
    GetCellTip(row, col, tip);
    text = tip.left(kToolTipMax);
    return true;
}

bool CCustomGridView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        QRect cell;
        QString text;
        const int id = OnToolHitTest(help->pos(), &cell);
        // Passing the cell's rectangle makes Qt hide the tip once the pointer leaves the cell.
        if (id != -1 && OnToolTipText(id, text) && !text.isEmpty())
            QToolTip::showText(help->globalPos(), text, viewport(), cell);
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}
