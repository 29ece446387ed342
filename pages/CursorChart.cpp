#include "pages/CursorChart.h"

#include "widgets/CHemraChart.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWidget>
#include <algorithm>

namespace CursorChart {

std::optional<float> HandleEvent(CHemraChart &chart, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize: {
        const QSize s = static_cast<QResizeEvent *>(event)->size();
        chart.m_rcDevice = CRectF{50.0f, 20.0f, float(s.width() - 20), float(s.height() - 40)};
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const CRectF &box = chart.m_rcDevice;
        const float x = float(mouse->position().x());
        if ((mouse->buttons() & Qt::LeftButton) && x >= box.left && x <= box.right)
            return std::clamp(chart.LogX(int(x)), chart.m_rcLogical.left, chart.m_rcLogical.right);
        break;
    }
    default:
        break;
    }
    return std::nullopt;
}

void Begin(QPainter &painter, QWidget *area, CHemraChart &chart)
{
    painter.fillRect(area->rect(), Qt::black);
    chart.DrawDC(&painter);
}

void DrawCursor(QPainter &painter, const CHemraChart &chart, float shearRate)
{
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(Qt::white);
    const float cx = chart.DevX(shearRate);
    painter.drawLine(QPointF(cx, chart.m_rcDevice.top), QPointF(cx, chart.m_rcDevice.bottom));
    painter.restore();
}

} // namespace CursorChart
