#pragma once

#include "brontil/CGridCood.h"
#include "brontil/CGridRect.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QList>
#include <QRect>

class QPainter;

// The owner-drawn grid: cells with their own row heights and column widths, header rows
// and columns that stay put while the rest scrolls, one focus cell, one block selection,
// keyboard navigation, drag selection with automatic scrolling, border dragging to resize
// and a tooltip per cell. It stores no cell content: OnDrawCell paints every cell.
//
// Derived views read and write the m_ fields directly. The hooks OnFocusCellChange and
// OnSelectChange run before a change is stored (and may rewrite the request);
// OnRowHeightChange and OnColWidthChange run after it.
//
// Geometry is in pixels. "Logical" coordinates are the scrolled content space (client
// coordinates shifted by the scroll position); fixed cells are pinned by GetCellRect.
// GUI thread only.
class CCustomGridView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    enum HitResult { HitNothing = 0, HitCell = 1, HitColBorder = 2, HitRowBorder = 3 };
    enum CellState : unsigned { StateFocus = 1, StateSelected = 2 };

    explicit CCustomGridView(QWidget *parent = nullptr);
    ~CCustomGridView() override;

    // Dimensions. None of these moves focus or selection or repaints.
    void SetRows(int n);
    void SetCols(int n);
    int GetRows() const { return int(m_rowHeights.size()); }
    int GetCols() const { return int(m_colWidths.size()); }
    // Out-of-range indexes throw std::out_of_range.
    void SetRowHeight(int row, int height);
    void SetColWidth(int col, int width);
    int GetRowHeight(int row) const;
    int GetColWidth(int col) const;
    void SetFixedRows(int n) { m_nFixedRows = n; }
    void SetFixedCols(int n) { m_nFixedCols = n; }
    int GetFixedRows() const { return m_nFixedRows; }
    int GetFixedCols() const { return m_nFixedCols; }
    bool IsFixedCell(int row, int col) const;

    void EnableDefaultDraw(bool on) { m_bDefaultDraw = on; }
    void EnableChangeHeight(bool on) { m_bChangeHeight = on; }
    void EnableChangeWidth(bool on) { m_bChangeWidth = on; }
    void EnableMultiSelect(bool on) { m_bMultiSelect = on; }

    // Geometry. A negative index throws; one at or beyond the count gives (0, 0, 0, 0).
    QRect GetCellRect(int row, int col) const;
    int GetFirstVisibleRow() const;
    int GetFirstVisibleCol() const;
    void EnsureVisible(int row, int col);
    QPoint GetScrollPosition() const;
    QRect LPtoDP(const QRect &logical) const;
    QPoint DPtoLP(const QPoint &client) const;

    // Focus and selection.
    void SetFocusCell(int row, int col);
    void SelectCell(int row, int col);
    void SelectCell(CGridRect block);

    // Tooltip id of the cell under a client point ((col << 16) | row), or -1; the cell's
    // client rectangle goes to cellRect when given.
    int OnToolHitTest(const QPoint &client, QRect *cellRect = nullptr);

    // Hooks.
    virtual void OnDrawCell(QPainter *painter, int row, int col, const QRect &inner,
                            unsigned state);
    virtual void OnFocusCellChange(CGridCood *oldFocus, CGridCood *newFocus);
    virtual void OnSelectChange(CGridRect *oldSelection, CGridRect *newSelection);
    virtual void OnRowHeightChange(int row, int height);
    virtual void OnColWidthChange(int col, int width);
    virtual int HitTest(const QPoint &client, int &row, int &col);
    virtual void InsertRowAt(int row);
    virtual void InsertColAt(int col);
    virtual void RemoveRowAt(int row);
    virtual void RemoveColAt(int col);
    virtual void GetCellTip(int row, int col, QString &tip);
    virtual void UpdateScrollSize();
    virtual bool OnToolTipText(int id, QString &text);
    virtual bool OnScrollBy(QSize shift, bool doScroll = true);
    // A cell that a derived grid draws as a header of its own: no selection or focus marks
    // over it, whatever the selection and focus are.
    virtual bool DrawsAsHeader(int row, int col) const;

    QList<int> m_colWidths;      // width of each column; its size is the column count
    QList<int> m_rowHeights;     // height of each row; its size is the row count
    int m_nFixedRows = 0;
    int m_nFixedCols = 0;
    bool m_bDefaultDraw = false; // paint selection, focus, grid lines and header faces
    bool m_bChangeHeight = false;
    bool m_bChangeWidth = false;
    bool m_bMultiSelect = false;
    int m_nDefColWidth = 80;
    int m_nDefRowHeight = 22;
    CGridRect m_selection;
    CGridCood m_focus;
    QColor m_clrFixed;           // face of header cells
    QColor m_clrGrid;            // grid lines

signals:
    // A click on a cell ended (the button went up); the parent's NM_CLICK.
    void clicked();

protected:
    int GetFixedWidth() const;
    int GetFixedHeight() const;
    void InvalidateCell(int row, int col, bool erase = true);
    bool IsInsideGrid(int row, int col) const;
    // The grid's key rules, as the arrow, Tab and other keys reach them.
    void HandleKey(int key, Qt::KeyboardModifiers modifiers);
    // A border drag or a drag selection is under way.
    bool IsTracking() const { return m_track != Track::None; }

    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    enum class Track { None, ColSize, RowSize, Select };

    void ApplyScrollRanges();
    void PaintCells(QPainter &painter, const QRect &clip);
    void PaintHeaderCell(QPainter &painter, int row, int col, const QRect &clip);
    void UpdateCursor(const QPoint &client);
    void MoveResize(const QPoint &client);
    void MoveSelect(QPoint client);
    void EndTracking(bool commit);

    QSize m_totalSize;
    Track m_track = Track::None;
    int m_trackIndex = -1;       // column or row being resized
    QRect m_trackCell;           // its cell in client coordinates at the start
    int m_trackPos = 0;          // tracking line, client coordinate
    CGridCood m_anchor;          // drag selection anchor
    CGridCood m_lastDragCell;
};
