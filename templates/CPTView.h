#pragma once

#include "templates/CPTRectTracker.h"

#include "templates/TemplateClasses.h"

#include <QAbstractScrollArea>
#include <functional>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <memory>
#include <optional>

class CPTBase;
class CPTDoc;
class PTClipboard;
class QDialog;

// Command ids the view handles.
inline constexpr int ID_PT_RULER = 32837;
inline constexpr int ID_PT_GRID = 32838;
inline constexpr int ID_PT_CLEAR = 57632;
inline constexpr int ID_PT_COPY = 57634;
inline constexpr int ID_PT_CUT = 57635;
inline constexpr int ID_PT_PASTE = 57637;
inline constexpr int ID_PT_UNDO = 57643;
inline constexpr int ID_PT_REDO = 57644;
inline constexpr int ID_PT_PAGE_SETUP = 57605;

// The designer's page: one template at any zoom with rulers, grid and selection handles.
// Page geometry is millimetres; the view maps it to window pixels with one affine
// transform. Everything is rendered into a back buffer that paintEvent only copies; a
// drag's outline and the ruler inversions are painted over it.
class CPTView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    enum ZoomMode { zoomPercent = -1, zoomPageWidth = -2, zoomWholePage = -3 };
    enum Tool { toolPointer = 0, toolLine = 1, toolRect = 2, toolEllipse = 3, toolText = 4, toolGroup = 5 };

    // What the view needs of its frame: the format defaults for new objects and the
    // object bar's armed group (false: the pointer, nothing placed).
    struct Owner
    {
        std::function<void(CPTBase &)> applyDefaults;
        std::function<bool(PTObjectList &, QPointF)> createGroup;
        std::function<void()> resetTool;
    };
    static constexpr int kRulerSize = 16;
    static constexpr int kPageOrigin = 100;

    // mmPerPixel 0: from the screen's logical resolution.
    explicit CPTView(CPTDoc *doc, QWidget *parent = nullptr, float mmPerPixel = 0);
    ~CPTView() override;

    CPTDoc *GetDocument() const { return m_doc; }
    void OnInitialUpdate();

    // Page millimetres to client pixels and back.
    QPointF PageToClient(QPointF mm) const;
    QPointF ClientToPage(QPointF pixel) const;
    CPTRectTracker::Rect TransformRect(const QRectF &mm) const;

    void SetZoom(int zoom);
    void SetZoomText(const QString &text);
    void SetPageSize(float widthMm, float heightMm);
    void UpdateScrollBars();
    // Shows that canvas pixel at the client's corner.
    void SetScrollPos(QPoint pos);
    void Redraw();
    // The pixel point snapped to the grid, in millimetres; with an anchor (millimetres)
    // kept on 0/45/90 degrees (ratio 0), a line's angles (ratio -1) or that aspect.
    QPointF SnapPoint(QPointF pixel, const QPointF *anchor = nullptr, float ratio = 0) const;
    int HitTestObjects(QPoint pixel, bool onlySelected, bool normalise, CPTBase **hit = nullptr) const;
    void Select(CPTBase *object, bool replace);

    int Zoom() const { return m_zoom; }
    int ZoomMode() const { return m_zoomMode; }
    int SnapStep() const { return m_snapStep; }
    int RulerSize() const { return m_rulerSize; }
    bool GridShown() const { return m_gridShown; }
    QString ZoomText() const;
    QPoint ScrollPos() const { return {m_scrollX, m_scrollY}; }
    const QImage &BackBuffer() const { return m_buffer; }
    bool IsTracking() const { return m_tracking; }
    void SetClipboard(PTClipboard *clipboard) { m_clipboard = clipboard; }
    void SetOwner(Owner owner) { m_owner = std::move(owner); }
    int GetTool() const { return m_tool; }
    void SetTool(int tool) { m_tool = tool; }
    bool IsCreating() const { return m_creating; }
    // Runs the modal dialogs of the view (null: exec), so tests can script them.
    void SetDialogRunner(std::function<int(QDialog &)> runModal) { m_runModal = std::move(runModal); }
    // The object the tool draws from start to end (millimetres).
    void CreateFromTool(QPointF start, QPointF end);
    // Zooms so that a band of client pixels fills the area inside the rulers.
    void ZoomToRect(const QRect &band);

    // Commands.
    void OnRuler();
    void OnGrid();
    void OnEditUndo();
    void OnEditRedo();
    void OnEditClear();
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    bool CanEditSelection() const;
    bool CanPaste() const;
    // Page setup; runModal runs the dialog (null: exec).
    void OnFilePageSetup(const std::function<int(QDialog &)> &runModal = {});

signals:
    void ZoomReported(const QString &text);
    void SelectionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void RenderRulers(QPainter &painter) const;
    void RenderGrid(QPainter &painter) const;
    void RenderObjects(QPainter &painter);
    void ReportZoom();
    void ScrollPageTo(QPointF mm, QPointF pixel);
    void EndDrag(QPoint pos, bool cancelled, bool shift);
    // A move of the whole selection by step (millimetres), shortened to the limits of a
    // template's positions; MoveSelection moves by it.
    QPointF LimitedStep(QPointF step) const;
    void MoveSelection(QPointF step);
    bool OverRulers(QPoint pos) const { return pos.x() < m_rulerSize || pos.y() < m_rulerSize; }
    void UpdateCursor(QPoint pos, Qt::KeyboardModifiers modifiers);
    void SyncScrollBarsToView();
    void CancelInput();
    // The end of the shape being drawn, snapped at that client point.
    void SnapCreatingEnd(QPoint pos, bool shift);

    CPTDoc *m_doc;
    PTClipboard *m_clipboard = nullptr;
    std::unique_ptr<PTClipboard> m_ownClipboard;
    int m_zoom = 100;
    int m_zoomMode = zoomPercent;
    int m_canvasWidth = 3000, m_canvasHeight = 3000;
    int m_clientWidth = 0, m_clientHeight = 0;
    int m_lineX = 0, m_lineY = 0;
    int m_pageWidthPx = 0, m_pageHeightPx = 0;
    int m_originX = kPageOrigin, m_originY = kPageOrigin;
    int m_scrollX = 0, m_scrollY = 0;
    float m_mmPerPixelX, m_mmPerPixelY;
    int m_rulerSize = kRulerSize;
    int m_snapStep = 1, m_majorStep = 10;
    bool m_gridShown = true;
    bool m_tracking = false;
    bool m_syncing = false;
    QImage m_buffer;
    QSet<QString> m_shownErrors;   // drawing errors already reported

    // The drag in progress.
    CPTRectTracker m_tracker;
    CPTBase *m_dragObject = nullptr;   // a handle's object; null for a move
    CPTBase *m_hitObject = nullptr;    // what the press hit
    QPoint m_pressPoint;
    bool m_zoomBand = false;   // the rubber band zooms (Ctrl and Shift held at the press)
    // A shape being drawn.
    int m_tool = toolPointer;
    bool m_creating = false;
    QPointF m_startMm, m_endMm;
    QPoint m_startPx, m_endPx;
    QPoint m_cursorPx;            // where the pointer was last seen while drawing
    bool m_creatingShift = false;
    Owner m_owner;
    std::function<int(QDialog &)> m_runModal;
};
