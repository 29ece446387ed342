#pragma once

#include "document/QCSelection.h"

#include <QDate>
#include <QRect>

// The geometry of the quality-control chart as plain functions of the text extent
// W × H of " 月/日/年  ####.## ", the layout area and the number of results shown, so
// that the screen, the printer and the tests share them.
namespace QcChart {

struct Layout
{
    int textWidth = 0, textHeight = 0;
    int rowHeight = 0;
    int titleX = 0, titleY = 0;
    int chartLeft = 0, chartTop = 0, chartRight = 0, chartBottom = 0;
    int listLeft = 0, listTop = 0, cellWidth = 0;
    int rows = 0;          // data rows plus the header row
    int columns = 0;
    int DataRows() const { return rows - 1; }
    QRect ChartRect() const { return QRect(QPoint(chartLeft, chartTop), QPoint(chartRight, chartBottom)); }
    // The lowest point the drawing reaches (for the vertical scroll range).
    int Bottom() const { return listTop + rows * rowHeight + 10; }
};

Layout LayOut(int textWidth, int textHeight, const QRect &area, int resultCount);

// The first of 1, 2, 5, 10 and 20 days for which the width of "###" fits into that many
// day columns of width columnWidth, else 40.
int LabelStep(int labelWidth, double columnWidth);
// Whether the day of month of date is written under its column with that step.
bool ShowsDayLabel(QDate date, int step);

// The display range and scroll range of the chart, in OLE days.
struct Range
{
    qint32 displayStart = 0;
    qint32 rangeStart = 0;
    qint32 rangeEnd = 0;
    int span = 0;

    // The current month of today.
    static Range ForMonth(QDate today);
    // A new selection: the scroll range reaches from its first result to the later of
    // today and its last result, and holds the display.
    void Fit(const QCSelection &selection, QDate today);
    // Hint 18 {from, to}; false when nothing changed.
    bool Apply(const QCRange &range);
    // The scroll range widened to hold the display.
    void HoldDisplay();
    // The range that hint 18 carries from the chart.
    QCRange Shown() const { return {displayStart, displayStart + span - 1}; }
};

// The span after dragging dx pixels from dragSpan: 10 pixels a day, moving right
// narrows, kept within 5 to 365 days.
int DragSpan(int dragSpan, int dx);

// The results of the selection inside the display: the index of the first one and their
// count.
struct Window
{
    int before = 0;
    int count = 0;
};
Window ResultsShown(const QList<QCPoint> &points, qint32 displayStart, int span);

// The data-list cell at a point of the drawing: data row (0 below the header) and
// column, or false when the point lies on no data cell.
bool CellAt(const Layout &layout, QPoint point, int *row, int *column);
// The index in the selection's points of the result in that cell, -1 for an empty cell.
int ResultInCell(const Layout &layout, const Window &window, int row, int column);

// Whether a result lies more than 2 SD from the target (never with SD 0).
bool IsBeyond2Sd(float value, float average, float sd);

} // namespace QcChart
