#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;

// Text placement shared by the charts: labels hang from a reference point the way the
// charts' label rules put it.
namespace ChartPaint {

// The chart font: "宋体" at 9 points.
QFont ChartFont();

// Saves the painter and sets it up for an axis: a hairline pen of the colour and the
// chart font. Returns the size of the sample text that sets the label spacing. The
// caller restores the painter.
QSizeF BeginAxis(QPainter *painter, const QColor &colour, const QString &sample);

// The size of a text in the painter's current font on its device.
QSizeF TextSize(QPainter *painter, const QString &text);

// Text with its top edge at anchor.y(), centred on anchor.x().
void DrawTopCentred(QPainter *painter, QPointF anchor, const QString &text);

// Text with its top edge at anchor.y() and its right end at anchor.x().
void DrawTopRight(QPainter *painter, QPointF anchor, const QString &text);

// Text turned a quarter turn, its line box starting at anchor.x() and centred on
// anchor.y(); clockwise reads downwards, otherwise upwards.
void DrawVertical(QPainter *painter, QPointF anchor, const QString &text, bool clockwise);

} // namespace ChartPaint
