/*
 * Computes where the quality-control chart and its result list go, which days they cover and which
 * result a clicked cell holds, without drawing anything. LayOut fixes the grid; CellAt and
 * ResultInCell later turn a point back into a result index, using that same Layout and the Window
 * from ResultsShown. Range holds the displayed days inside a wider scroll range. The results must
 * be sorted by day, since Fit reads the ends of the list and ResultsShown searches it by halves.
 */
#include "pages/QcChartLayout.h"

#include "pages/QcControls.h"

#include <algorithm>
#include <cmath>

namespace QcChart {

Layout LayOut(int textWidth, int textHeight, const QRect &area, int resultCount)
{
    Layout l;
    const int w = std::max(1, textWidth);
    const int areaWidth = area.right() - area.left();
    const int areaHeight = area.bottom() - area.top();
    l.textWidth = w;
    l.textHeight = textHeight;
    l.rowHeight = textHeight * 15 / 10;
    l.columns = std::max(1, areaWidth / w);
    // Both divisions round up. If 5 columns fit, 12 results need 3 rows, and 3 rows need only 4
    // columns, so the cells get wider. Without results one empty row and column remain.
    const int dataRows = std::max(1, (resultCount + l.columns - 1) / l.columns);
    l.columns = std::max(1, (resultCount + dataRows - 1) / dataRows);
    l.rows = dataRows + 1;
    l.cellWidth = areaWidth / l.columns;
    int chartHeight = 8 * textHeight + 2 * l.rowHeight;
    // The chart grows only if the list leaves room. With text height 20, area height 800 and 3
    // data rows, it starts at 220, 440 remain, and it becomes 400, half the area.
    const int remaining = areaHeight - (dataRows + 9) * l.rowHeight;
    if (chartHeight < remaining)
        chartHeight = std::min(areaHeight / 2, remaining);
    l.chartLeft = area.left() + w / 2;
    l.chartRight = std::max(area.right(), l.chartLeft + 1);
    l.chartTop = area.top() + 2 * l.rowHeight;
    l.chartBottom = l.chartTop + chartHeight;
    l.titleX = (area.left() + area.right()) / 2;
    l.titleY = area.top();
    l.listTop = l.chartBottom + 4 * l.rowHeight;
    l.listLeft = (area.left() + area.right() - l.columns * l.cellWidth) / 2;
    return l;
}

int LabelStep(int labelWidth, double columnWidth)
{
    // A label 24 wide over columns of 10 covers 2.4 days, so the step is 5. A column width of zero
    // or less ends at 40.
    for (int step : {1, 2, 5, 10, 20}) {
        if (columnWidth > 0 && labelWidth / columnWidth < step)
            return step;
    }
    return 40;
}

bool ShowsDayLabel(QDate date, int step)
{
    if ((date.day() - 1) % step != 0)
        return false;
    if (step == 1)
        return true;
    // A label is dropped when the next one would fall past the 1st of the next month, as the two
    // would crowd. With step 5, the 26th is written in a 30-day month but not in a 28-day
    // February.
    const QDate later = date.addDays(step);
    return (later.year() == date.year() && later.month() == date.month()) || later.day() == 1;
}

Range Range::ForMonth(QDate today)
{
    const QDate first(today.year(), today.month(), 1);
    Range r;
    r.displayStart = r.rangeStart = QcControls::DayOf(first);
    r.rangeEnd = QcControls::DayOf(first.addDays(first.daysInMonth() - 1));
    r.span = first.daysInMonth();
    return r;
}

void Range::HoldDisplay()
{
    rangeStart = std::min(rangeStart, displayStart);
    rangeEnd = std::max(rangeEnd, displayStart + span);
}

void Range::Fit(const QCSelection &selection, QDate today)
{
    if (!selection.points.isEmpty()) {
        // The scroll range covers at least span days up to its end, even if the results cover
        // fewer. The display itself does not move.
        rangeEnd = std::max(QcControls::DayOf(today), selection.points.last().day);
        rangeStart = std::min(rangeEnd - span + 1, selection.points.first().day);
    }
    HoldDisplay();
}

bool Range::Apply(const QCRange &range)
{
    if (range.from == displayStart && range.to == displayStart + span)
        return false;
    // The ends may come in either order, and fewer than 5 days are widened: 100 to 102 gives a
    // span of 5 from day 100.
    displayStart = std::min(range.from, range.to);
    span = std::max(5, std::abs(range.to - range.from) + 1);
    HoldDisplay();
    return true;
}

int DragSpan(int dragSpan, int dx)
{
    // From 30 days, 35 pixels to the right give 27. The division drops the remainder, so less than
    // 10 pixels either way changes nothing.
    return std::clamp(dragSpan - dx / 10, 5, 365);
}

Window ResultsShown(const QList<QCPoint> &points, qint32 displayStart, int span)
{
    const auto byDay = [](const QCPoint &p, qint32 day) { return p.day < day; };
    const auto first = std::lower_bound(points.begin(), points.end(), displayStart, byDay);
    // The day displayStart + span is already outside the window.
    const auto end = std::lower_bound(first, points.end(), displayStart + span, byDay);
    return {int(first - points.begin()), int(end - first)};
}

bool CellAt(const Layout &layout, QPoint point, int *row, int *column)
{
    const int top = layout.listTop + layout.rowHeight;
    // Tested before dividing: a point just left of the list would otherwise round to column 0, and
    // a zero cell size would divide by zero.
    if (layout.cellWidth <= 0 || layout.rowHeight <= 0 || point.x() < layout.listLeft || point.y() < top)
        return false;
    const int k = (point.x() - layout.listLeft) / layout.cellWidth;
    const int j = (point.y() - top) / layout.rowHeight;
    if (k >= layout.columns || j >= layout.DataRows())
        return false;
    *row = j;
    *column = k;
    return true;
}

int ResultInCell(const Layout &layout, const Window &window, int row, int column)
{
    // Results run down each column first: with 3 data rows, row 2 of column 1 is offset 5.
    const int offset = column * layout.DataRows() + row;
    return offset < window.count ? window.before + offset : -1;
}

bool IsBeyond2Sd(float value, float average, float sd)
{
    // Exactly 2 SD does not count as beyond.
    return sd != 0.0f && std::fabs(value - average) / sd > 2.0f;
}

} // namespace QcChart
