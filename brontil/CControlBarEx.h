#pragma once

#include <QDockWidget>
#include <QPoint>
#include <QSize>

class QMainWindow;
class QRubberBand;

// A docking bar whose docked size the user changes by dragging its inner edge: the right
// edge when docked left, the left edge when docked right, the bottom edge when docked at
// the top and the top edge when docked at the bottom. Floating bars have no such edge.
// The first child is sized to the whole client area when m_bFitChild is on.
class CControlBarEx : public QDockWidget
{
    Q_OBJECT

public:
    // Layout request flags and hit-test codes of the bar's interface.
    enum LayoutMode : unsigned {
        LM_STRETCH = 0x01, LM_HORZ = 0x02, LM_MRUWIDTH = 0x04, LM_HORZDOCK = 0x08,
        LM_VERTDOCK = 0x10, LM_LENGTHY = 0x20, LM_COMMIT = 0x40,
    };
    enum HitCode { HTCLIENT = 1, HTLEFT = 10, HTRIGHT = 11, HTTOP = 12, HTBOTTOM = 15 };

    explicit CControlBarEx(QWidget *parent = nullptr);
    ~CControlBarEx() override;

    // Names the bar, sets both sizes and docks it in the frame at the given area.
    virtual bool Create(QMainWindow *parent, unsigned id, Qt::DockWidgetArea area,
                        const QString &title, QSize size);
    // The size the frame should give the bar for a layout request (LayoutMode flags).
    virtual QSize CalcDynamicLayout(int length, unsigned mode);
    // The resizing edge under a global point: HTLEFT, HTRIGHT, HTTOP, HTBOTTOM or HTCLIENT.
    int HitTest(const QPoint &global) const;
    // The frame area the bar is docked in; Qt::NoDockWidgetArea while floating.
    Qt::DockWidgetArea DockedArea() const;

    QSize m_sizeCurrent{200, 100}; // width docked left or right, height docked top or bottom
    QSize m_sizeFloat{200, 100};
    int m_nEdgeWidth = 4;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void UpdateEdge();
    void EndDrag(bool commit);

    int m_dragEdge = 0;          // HitCode of the edge being dragged, 0 when none
    QPoint m_dragStart;          // global
    QPoint m_dragPos;            // global, limited to the frame
    QRubberBand *m_strip = nullptr;
};
