#include "pages/CursorChart.h"

#include "brontil/ChartPaint.h"
#include "widgets/CHemraChart.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

CursorChart::CursorChart(CHemraChart &chart, Content content, QWidget *parent)
    : QWidget(parent), m_chart(chart), m_content(std::move(content))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CursorChart::~CursorChart() = default;

void CursorChart::Invalidate()
{
    m_valid = false;
    update();
}

void CursorChart::AddPixel(float x, float y)
{
    if (!m_valid)
        return;   // the next build draws it with the page's content
    const QPointF at(m_chart.DevX(x), m_chart.DevY(y));
    QPainter painter(&m_cache);
    painter.setPen(Qt::white);
    painter.drawPoint(at);
    update(QRect(at.toPoint(), QSize(1, 1)).adjusted(-1, -1, 1, 1));
}

void CursorChart::BuildCache()
{
    const qreal ratio = devicePixelRatioF();
    if (m_cache.size() != size() * ratio) {
        m_cache = QPixmap(size() * ratio);
        m_cache.setDevicePixelRatio(ratio);
    }
    // As on the record chart: the axes' labels and titles stand on the window colour,
    // only the plot is black.
    m_cache.fill(palette().color(QPalette::Button));
    QPainter painter(&m_cache);
    const CRectF &box = m_chart.m_rcDevice;
    painter.fillRect(QRectF(box.left, box.top, box.Width(), box.Height()), Qt::black);
    m_chart.DrawDC(&painter);
    if (m_content)
        m_content(painter);
    m_valid = true;
    ++m_builds;
}

QRect CursorChart::CursorColumn(float shearRate) const
{
    const int x = int(std::floor(m_chart.DevX(shearRate)));
    return QRect(x - 1, 0, 3, height());
}

void CursorChart::paintEvent(QPaintEvent *event)
{
    if (!m_valid)
        BuildCache();
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.drawPixmap(dirty, m_cache, QRectF(QPointF(dirty.topLeft()) * m_cache.devicePixelRatio(),
                                              QSizeF(dirty.size()) * m_cache.devicePixelRatio()));
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(Qt::white);
    const float cx = m_chart.DevX(m_cursor);
    painter.drawLine(QPointF(cx, m_chart.m_rcDevice.top), QPointF(cx, m_chart.m_rcDevice.bottom));
}

CRectF CursorChart::PlotBox(QSize size) const
{
    // The x labels hang half a line below the plot and the title two lines below it; the
    // turned y title stands a label's width and a line left of it.
    const QFontMetricsF metrics(ChartPaint::ChartFont(), this);
    const float line = float(metrics.height());
    const float label = float(metrics.horizontalAdvance(QStringLiteral("ABCD")));
    const float left = std::ceil(label + 2 * line + 4);
    const float bottom = float(size.height()) - std::ceil(3 * line + 4);
    const float top = std::ceil(line);
    return CRectF{left, top, float(size.width() - 20), std::max(bottom, top + 1)};
}

void CursorChart::resizeEvent(QResizeEvent *event)
{
    m_chart.m_rcDevice = PlotBox(event->size());
    m_valid = false;
    QWidget::resizeEvent(event);
}

void CursorChart::mousePressEvent(QMouseEvent *event)
{
    Drag(event);
}

void CursorChart::mouseMoveEvent(QMouseEvent *event)
{
    Drag(event);
}

void CursorChart::Drag(QMouseEvent *event)
{
    const CRectF &box = m_chart.m_rcDevice;
    const float x = float(event->position().x());
    if (!(event->buttons() & Qt::LeftButton) || x < box.left || x > box.right)
        return;
    const float rate = std::clamp(m_chart.LogX(int(x)), m_chart.m_rcLogical.left, m_chart.m_rcLogical.right);
    // The old line goes (the cache shows through), the new one comes.
    update(CursorColumn(m_cursor));
    m_cursor = rate;
    update(CursorColumn(m_cursor));
    emit CursorMoved(rate);
}
