#pragma once

#include "brontil/base/GeometryF.h"

#include <QPixmap>
#include <QWidget>
#include <functional>

class CHemraChart;
class QPainter;

// The chart area of the measuring pages: black, the chart's frame and what the page draws
// on it are painted once into a cache; the cursor, a vertical inverted line that the left
// button drags along the shear-rate axis, is drawn over the cache, so moving it repaints
// only the two columns it leaves and enters. UI thread only.
class CursorChart : public QWidget
{
    Q_OBJECT

public:
    // What the page draws over the frame (curves, points), in the chart's device units.
    using Content = std::function<void(QPainter &)>;

    CursorChart(CHemraChart &chart, Content content, QWidget *parent);
    ~CursorChart() override;

    float Cursor() const { return m_cursor; }
    // What the page draws changed: the cache is painted again at the next paint.
    void Invalidate();
    // A live point (x, y in the chart's units) as a white pixel into the cache, as a point
    // drawn straight onto the window would be; the page's content draws it at the next
    // full paint.
    void AddPixel(float x, float y);
    // How many times the chart was painted into the cache.
    int CacheBuilds() const { return m_builds; }
    // The plot inside a chart area of that size, with room around it for the axes'
    // labels and titles in the chart font.
    CRectF PlotBox(QSize size) const;

signals:
    // The left button moved the cursor to this shear rate (clamped to the axis).
    void CursorMoved(float shearRate);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void Drag(QMouseEvent *event);
    void BuildCache();
    QRect CursorColumn(float shearRate) const;

    CHemraChart &m_chart;
    Content m_content;
    QPixmap m_cache;
    bool m_valid = false;
    float m_cursor = 10.0f;
    int m_builds = 0;
};
