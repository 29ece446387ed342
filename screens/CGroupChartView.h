#pragma once

#include "brontil/base/GeometryF.h"
#include "screens/CGroupView.h"
#include "widgets/CHemraChart.h"

#include <memory>

class CViscDataTesmar;
class QLabel;

// The record's whole-blood viscosity on the shear-rate chart: its Casson model, the upper
// and lower reference curves of the record's sex, a cursor with a read-out of shear rate
// and viscosity, and the manual correction of the model by dragging either end with Ctrl
// held (the drop refits the model through both ends and stores it). Shows no grid. The
// cursor and the drag line are drawn from state at every paint.
class CGroupChartView : public CGroupView
{
    Q_OBJECT

public:
    static constexpr int kReadoutId = 0xFFFF;
    static constexpr float kDragBand = 10.0f;

    explicit CGroupChartView(QWidget *parent = nullptr);
    ~CGroupChartView() override;

    // Binds the record and rebuilds the model and the reference curves (the classes are
    // not used).
    void Fill(CHemraRecordset *record, const QStringList &classes) override;
    void BeginEdit() override {}
    void CommitEdit() override {}

    const CHemraChart &Chart() const { return m_chart; }
    const CViscDataTesmar *Model() const { return m_model.get(); }
    const CViscDataTesmar *UpperCurve() const { return m_upper.get(); }
    const CViscDataTesmar *LowerCurve() const { return m_lower.get(); }
    float CursorRate() const { return m_fCursor; }
    QString ReadoutText() const { return m_strReadout; }
    QLabel *Readout() const { return m_readout; }
    bool IsDragging() const { return m_bDragging; }
    // The left end (shear rate 1) and the right end (200) of the drag line.
    CPointF DragLeft() const { return m_dragLeft; }
    CPointF DragRight() const { return m_dragRight; }

    void UpdateReadout();

public slots:
    void OnInitialUpdate();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void OnDraw(QPainter &painter);
    void DrawReferenceLabel(QPainter &painter);
    void MoveCursor(const QPoint &pos);
    bool StartDrag(const QPoint &pos);
    void DropDrag(const QPoint &pos);
    void CancelDrag();
    float ViscosityAt(int deviceY) const;
    void LayOut();

    CHemraChart m_chart;
    std::unique_ptr<CViscDataTesmar> m_model;
    std::unique_ptr<CViscDataTesmar> m_upper;
    std::unique_ptr<CViscDataTesmar> m_lower;
    QLabel *m_readout = nullptr;
    QString m_strReadout;
    float m_fCursor = 10.0f;
    CPointF m_dragLeft;
    CPointF m_dragRight;
    bool m_bDragging = false;
    CPointF *m_pDragged = nullptr;
    bool m_bReleasing = false;   // our own release of the grab is no cancel
};
