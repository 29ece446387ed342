#pragma once

#include "analyser/CSendTest.h"
#include "document/IDocumentView.h"
#include "widgets/CHemraChart.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>

class CHemraDoc;
class CViscDataTesmar;

// The live chart of the graphic test screen: viscosity against shear rate over the
// background picture 236, the current record's whole-blood curve (green) and plasma line
// (yellow), the live points of the position being tested (white), a draggable cursor line
// and its read-out. Below it the child: the tray picture on autosampler models, the
// operation pane on the others. Qt double-buffers the painting, and the child, which
// paints no background of its own, shows this view's picture through.
class CTestLeftView : public QWidget, public IDocumentView, public CSendTest
{
    Q_OBJECT

public:
    // Where things go for a client of cx by cy with a child of the given full height
    // (-1: no child). A child that can show itself scaled (the tray picture) gives up
    // height where the chart would otherwise not keep kMinPlotHeight pixels of plot and
    // the 80 below it; the margin above the plot shrinks first, but not below
    // kTitleRoom where the full layout had that much (the title and the top label).
    struct Layout
    {
        float plotLeft, plotTop, plotRight, plotBottom;
        int chartWidth, chartHeight;
        QRect child;
    };
    static constexpr int kMinPlotHeight = 150;
    // The title is drawn above a plot whose top is lower than 60: in a cell of 40 pixels
    // from 20 down.
    static constexpr int kTitleRoom = 61;
    static Layout ComputeLayout(int cx, int cy, int childHeight, bool scalableChild = false);
    // The cursor's shear rate for a raw chart value: two decimals, with Shift one step
    // (0.1 below 1, 1 below 10, 10 below 100, else 100), within 1 .. 300.
    static float CursorShearRate(float value, bool shift);

    explicit CTestLeftView(QWidget *parent = nullptr, CHemraDoc *doc = nullptr);
    ~CTestLeftView() override;

    void OnUpdate(IDocumentView *sender, int hint, void *payload) override;
    // CSendTest: nothing; the live curve is drawn from the position's own points.
    void AddPoint(float, float) override {}
    void Clear(int) override {}

    QWidget *Child() const { return m_child; }
    const Layout &CurrentLayout() const { return m_layout; }
    float CursorRate() const { return m_cursorRate; }
    int CursorX() const { return m_cursorX; }
    QString ReadOut() const { return m_readOut; }
    // Where the title "粘度测试" is drawn; empty when the plot leaves no room for it.
    QRect TitleRect() const;
    float PlasmaViscosity() const { return m_plasma; }
    bool HasModel() const { return m_model != nullptr; }
    bool IsDragging() const { return m_dragging; }
    const CHemraChart &Chart() const { return m_chart; }
    // Repaints asked for by hints (for tests).
    int RepaintRequests() const { return m_repaints; }
    // The live points drawn by the last painting (shear rate below 210 1/s only).
    int LivePointsDrawn() const { return m_livePointsDrawn; }

    // The drag: the cursor follows device x (clamped into the plot).
    void DragTo(int x, bool shift);

public slots:
    void OnInitialUpdate();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    void BuildReadOut();
    void OnCurrentRecord();
    bool IsHeadCurrent() const;
    void EndDrag();
    void Draw(QPainter &painter);
    QFont TitleFont() const;

    QPointer<CHemraDoc> m_doc;
    QImage m_background;
    QWidget *m_child = nullptr;
    CHemraChart m_chart;
    Layout m_layout{};
    float m_cursorRate = 15.0f;
    int m_cursorX = 0;
    QString m_title = QStringLiteral("粘度测试");
    QString m_readOut;
    std::unique_ptr<CViscDataTesmar> m_model;
    float m_plasma = 0.0f;
    bool m_dragging = false;
    int m_repaints = 0;
    int m_livePointsDrawn = 0;
};
