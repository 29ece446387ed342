#pragma once

#include <QPoint>
#include <QRect>

class CPTView;
class QPainter;

// The selection handles of the designer and the drags that move, resize and rubber-band
// select. A drag is a state machine the view drives from its mouse and key handlers:
// BeginTrack on the press, TrackMove on each move, EndTrack on the release, CancelTrack on
// Escape, the right button or a lost grab. Coordinates are window pixels; the rectangle
// may be inverted (a line keeps its direction that way).
class CPTRectTracker
{
public:
    enum Style { solidLine = 1, resizeInside = 2, lineMode = 4, secondary = 8 };
    static constexpr int kHandleSize = 8;

    struct Rect
    {
        int left = 0, top = 0, right = 0, bottom = 0;
        int Width() const { return right - left; }
        int Height() const { return bottom - top; }
        Rect Normalized() const;
        bool Contains(QPoint p) const { return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom; }
        Rect Inflated(int d) const { return {left - d, top - d, right + d, bottom + d}; }
        bool operator==(const Rect &) const = default;
    };

    CPTRectTracker() = default;
    CPTRectTracker(const Rect &rect, unsigned style) : m_rect(rect), m_nStyle(style) {}
    virtual ~CPTRectTracker() = default;

    void Draw(QPainter &painter) const;
    int HitTest(QPoint point) const;
    int NormalizeHit(int handle) const;
    int GetHandleSize() const;
    unsigned GetHandleMask() const;
    Rect GetHandleRect(int handle) const;
    Rect GetTrueRect() const;

    // The drag; view may be null (no snapping, for a tracker without a view).
    void BeginTrack(int handle, QPoint press, CPTView *view);
    void BeginRubberBand(QPoint press, CPTView *view);
    void TrackMove(QPoint point, bool shift);
    // True when the rectangle differs from the one at the start.
    bool EndTrack(QPoint point, bool shift);
    void CancelTrack();
    bool IsTracking() const { return m_tracking; }
    bool IsRubberBand() const { return m_bRubberBand; }
    // The page millimetres the last adjustment snapped an edge to (left, top, right,
    // bottom of the rectangle as given), so the caller need not map rounded pixels back.
    bool SnappedEdge(int edge, double *mm) const;

    Rect m_rect;
    unsigned m_nStyle = 0;

private:
    void AdjustRect(int handle, Rect &rect, bool shift) const;
    int HitTestHandles(QPoint point) const;
    void Follow(QPoint point, bool shift);

    CPTView *m_view = nullptr;
    bool m_tracking = false;
    bool m_bRubberBand = false;
    bool m_moved = false;
    int m_handle = -1;
    Rect m_saved;
    int m_xDiff = 0, m_yDiff = 0;
    int m_width = 0, m_height = 0;
    float m_aspect = 0;
    mutable double m_snapped[4] = {};
    mutable bool m_hasSnapped[4] = {};
};
