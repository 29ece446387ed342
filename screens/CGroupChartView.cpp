/*
 * Draws a viscosity curve between its reference curves and lets the mouse move a read-out cursor
 * or correct the curve. Fill binds the record and builds the models, and painting works only from
 * those and the cursor and drag members. With Ctrl held, a press beside the chart starts a drag,
 * moves shift one end of a line, and the release fits a new model, stores it and redraws. A right
 * click or a lost mouse grab ends the drag without storing. The device rectangle set by LayOut
 * must be current, because painting and mouse handling both convert through it.
 */
#include "screens/CGroupChartView.h"

#include "brontil/SongFont.h"
#include "document/CHemraDoc.h"
#include "model/CHemraRecordset.h"
#include "model/CViscDataTesmar.h"
#include "model/LeastSquares.h"
#include "model/NormalRangeCurves.h"
#include "platform/DaoException.h"
#include "screens/IScreenHost.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

// Shear rates of the two ends of the drag line. DropDrag divides by them, so they must stay above
// zero.
constexpr float kLeftRate = 1.0f;
constexpr float kRightRate = 200.0f;

QColor Rgb(int r, int g, int b)
{
    return QColor(r, g, b);
}

} // namespace

CGroupChartView::CGroupChartView(QWidget *parent) : CGroupView(parent)
{
    EnableEdit(false);
    m_bChangeWidth = false;
    m_readout = new QLabel(this);
    m_readout->setObjectName(QString::number(kReadoutId));
    m_readout->setAutoFillBackground(true);
    // With tracking off, moves arrive only while a button is held.
    viewport()->setMouseTracking(false);
}

// Defined here, where CViscDataTesmar is complete, because the header only declares it and
// unique_ptr needs the full type to delete it.
CGroupChartView::~CGroupChartView() = default;

void CGroupChartView::OnInitialUpdate()
{
    LayOut();
}

void CGroupChartView::Fill(CHemraRecordset *record, const QStringList &)
{
    // Everything is dropped before loading, so a failure cannot leave curves of the previous
    // record on screen. If only the reference curves fail, the model already loaded is kept.
    m_model.reset();
    m_upper.reset();
    m_lower.reset();
    m_pRecord = record;
    if (record) {
        try {
            m_model = record->LoadWholeBloodModel();
            // The sex field is read only from a usable record; otherwise the female curves are
            // built.
            const bool male = IsRecordUsable() && record->GetFieldInt(QStringLiteral("性别")) != 0;
            BuildNormalRangeCurves(male, m_upper, m_lower, record->GetDatabase());
        } catch (const DaoException &e) {
            qCDebug(lcRecordViews) << "chart of the record not built:" << e.message();
        }
    }
    UpdateReadout();
    viewport()->update();
}

void CGroupChartView::UpdateReadout()
{
    m_strReadout = QString::asprintf("切变率: %.2f(1/s)", double(m_fCursor));
    // Without a model the read-out is the shear rate alone, such as 10.00 for the initial cursor.
    if (m_model)
        m_strReadout += QString::asprintf("\t\t粘度: %.2f(mPa.s)\n", double(m_model->Evaluate(m_fCursor)));
    m_readout->setText(m_strReadout);
}

// ---- layout and painting -----------------------------------------------------------

void CGroupChartView::LayOut()
{
    const QSize size = viewport()->size();
    // The margins leave room around the box and for the read-out below it: an 800 by 600 viewport
    // gives a box from (60, 60) to (770, 500).
    m_chart.m_rcDevice = CRectF{60.0f, 60.0f, float(size.width() - 30), float(size.height() - 100)};
    m_readout->setGeometry(60, height() - 40, std::max(width() - 100, 0), 40);
}

void CGroupChartView::resizeEvent(QResizeEvent *event)
{
    CGroupView::resizeEvent(event);
    LayOut();
}

void CGroupChartView::showEvent(QShowEvent *event)
{
    CCustomStringView::showEvent(event);   // no cell to edit here
    LayOut();
}

void CGroupChartView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Button));
    const CRectF &box = m_chart.m_rcDevice;
    painter.fillRect(QRectF(box.left, box.top, box.Width(), box.Height()), Qt::black);
    OnDraw(painter);
}

void CGroupChartView::OnDraw(QPainter &painter)
{
    // The chart goes first and the curves over it. The inverting lines come last, since they act
    // on the pixels already drawn.
    m_chart.DrawDC(&painter);
    if (m_model)
        m_chart.DrawModelCurve(&painter, m_model.get(), Rgb(0, 255, 0), 0);
    if (m_lower)
        m_chart.DrawMarkedPoints(&painter, m_lower.get(), Rgb(255, 0, 255), 0);
    if (m_upper)
        m_chart.DrawMarkedPoints(&painter, m_upper.get(), Rgb(255, 0, 0), 0);
    if (m_upper || m_lower)
        DrawReferenceLabel(painter);

    // The cursor and the drag line invert what lies under them, as the screen shows them.
    const CRectF &box = m_chart.m_rcDevice;
    painter.save();
    // This mode inverts the destination whatever the pen colour is: the line looks white on the
    // black box and magenta where it crosses the green curve.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setPen(QPen(Qt::white, 0));
    const float x = m_chart.DevX(m_fCursor);
    painter.drawLine(QPointF(x, box.top), QPointF(x, box.bottom));
    if (m_bDragging && m_pDragged) {
        painter.drawLine(QPointF(m_chart.DevX(m_dragLeft.x), m_chart.DevY(m_dragLeft.y)),
                         QPointF(m_chart.DevX(m_dragRight.x), m_chart.DevY(m_dragRight.y)));
    }
    painter.restore();
}

void CGroupChartView::DrawReferenceLabel(QPainter &painter)
{
    painter.save();
    painter.setFont(MakeSongFont(9));
    painter.setPen(QPen(Rgb(255, 255, 0), 0));
    // The anchor lies at shear rate 150 and viscosity 10. The leader lines start there, and the
    // text is centred above it.
    const QPointF label(m_chart.DevX(150.0f), m_chart.DevY(10.0f));
    if (m_upper)
        painter.drawLine(label, QPointF(m_chart.DevX(200.0f), m_chart.DevY(m_upper->Evaluate(100.0f))));
    if (m_lower)
        painter.drawLine(label, QPointF(m_chart.DevX(100.0f), m_chart.DevY(m_lower->Evaluate(100.0f))));
    const QString text = QStringLiteral("参考曲线");
    const QRectF bounds = painter.fontMetrics().boundingRect(text);
    // Text is drawn from its baseline, so raising it by the descent puts its lowest strokes on the
    // anchor.
    painter.drawText(QPointF(label.x() - bounds.width() / 2, label.y() - painter.fontMetrics().descent()), text);
    painter.restore();
}

// ---- mouse -------------------------------------------------------------------------

void CGroupChartView::MoveCursor(const QPoint &pos)
{
    const CRectF &box = m_chart.m_rcDevice;
    // Points on the border count as inside. Outside the box the cursor stays where it was.
    if (pos.x() < box.left || pos.x() > box.right || pos.y() < box.top || pos.y() > box.bottom)
        return;
    m_fCursor = m_chart.LogX(pos.x());
    UpdateReadout();
    viewport()->update();
}

float CGroupChartView::ViscosityAt(int deviceY) const
{
    // Clamped at zero because DropDrag takes the square root, which would be NaN for a negative
    // viscosity.
    return std::max(m_chart.LogY(deviceY), 0.0f);
}

bool CGroupChartView::StartDrag(const QPoint &pos)
{
    const CRectF &box = m_chart.m_rcDevice;
    const float x = float(pos.x());
    CPointF *end = nullptr;
    // Only x is tested, and both limits are exclusive. With the box from 60 to 770, x from 51 to
    // 59 takes the left end and 771 to 779 the right.
    if (box.left - kDragBand < x && x < box.left)
        end = &m_dragLeft;
    else if (box.right < x && x < box.right + kDragBand)
        end = &m_dragRight;
    if (!end)
        return false;
    // A record without a model gets one with zero coefficients, so that both ends can be evaluated
    // below.
    if (!m_model)
        m_model = std::make_unique<CViscDataTesmar>(0.0f, 0.0f);
    m_dragLeft = CPointF{kLeftRate, m_model->Evaluate(kLeftRate)};
    m_dragRight = CPointF{kRightRate, m_model->Evaluate(kRightRate)};
    // Points at one of the two members above, so later moves change the line through it. It must
    // be set while m_bDragging is true.
    m_pDragged = end;
    m_bDragging = true;
    // The grab brings in moves and the release even when the pointer has left the view.
    viewport()->grabMouse();
    viewport()->update();
    return true;
}

void CGroupChartView::CancelDrag()
{
    // Only the drag state is cleared. The end points may keep their moved values, because
    // StartDrag computes both afresh.
    m_bDragging = false;
    m_pDragged = nullptr;
    viewport()->update();
}

void CGroupChartView::DropDrag(const QPoint &pos)
{
    // An ungrab event caused by this release would make viewportEvent cancel the drag and null
    // m_pDragged, which is used right after. The flag prevents that.
    m_bReleasing = true;
    viewport()->releaseMouse();
    m_bReleasing = false;
    m_pDragged->y = ViscosityAt(pos.y());
    m_bDragging = false;
    m_pDragged = nullptr;

    // The straight line through both ends in Casson coordinates (1/sqrt(rate), sqrt(visc)).
    const CPointF ends[2] = {{std::sqrt(1.0f / m_dragLeft.x), std::sqrt(m_dragLeft.y)},
                             {std::sqrt(1.0f / m_dragRight.x), std::sqrt(m_dragRight.y)}};
    float c[2] = {0.0f, 0.0f};
    // Two points and two coefficients give an exact line. Viscosity 16 at rate 1 is the point (1,
    // 4) and viscosity 4 at rate 200 is (0.0707, 2), so sqrt(visc) is about 1.85 + 2.15 /
    // sqrt(rate).
    FitPolynomial(ends, 2, c, 2);
    if (IsRecordUsable()) {
        try {
            QByteArray bytes;
            // The coefficients are stored in the order the CViscDataTesmar constructor takes them
            // below.
            CHemraRecordset::AppendFloat(bytes, c[0]);
            CHemraRecordset::AppendFloat(bytes, c[1]);
            m_pRecord->Edit();
            m_pRecord->SetFieldValue(QStringLiteral("全血粘度数据"), DaoValue(bytes));
            // The model is written before the next two calls, so both work on the updated record.
            m_pRecord->Update();
            if (CHemraDoc *doc = ScreenHost::Document())
                doc->StoreViscRows(*m_pRecord);
            m_pRecord->ComputeDerivedIndices();
        } catch (const DaoException &e) {
            qCWarning(lcRecordViews) << "corrected model not stored:" << e.message();
            // If StoreViscRows or ComputeDerivedIndices threw, the update above is already
            // complete and the stored model stays.
            if (m_pRecord->GetEditMode() != Recordset::dbEditNone)
                m_pRecord->CancelUpdate();
        }
    }
    m_model = std::make_unique<CViscDataTesmar>(c[0], c[1]);
    viewport()->update();
    UpdateReadout();
}

void CGroupChartView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        if (m_bDragging)
            CancelDrag();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // A Ctrl press outside both bands makes StartDrag return false and falls through to moving the
    // cursor.
    if ((event->modifiers() & Qt::ControlModifier) && m_pRecord && !m_bDragging && StartDrag(pos))
        return;
    // A click moves the cursor as a move with the button held does.
    mouseMoveEvent(event);
}

void CGroupChartView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_bDragging) {
        if (m_pDragged) {
            m_pDragged->y = ViscosityAt(pos.y());
            viewport()->update();
        }
        // The read-out cursor stands still during a drag.
        return;
    }
    if (event->buttons() & Qt::LeftButton)
        MoveCursor(pos);
}

void CGroupChartView::mouseReleaseEvent(QMouseEvent *event)
{
    // After a right click has cancelled the drag, releasing the left button stores nothing.
    if (m_bDragging && m_pDragged && event->button() == Qt::LeftButton)
        DropDrag(event->position().toPoint());
}

bool CGroupChartView::viewportEvent(QEvent *event)
{
    // Losing the mouse to another window ends a drag as the right button does.
    if (event->type() == QEvent::UngrabMouse && m_bDragging && !m_bReleasing)
        CancelDrag();
    return CGroupView::viewportEvent(event);
}
