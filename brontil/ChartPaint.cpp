/*
 * Places chart labels by giving drawText an oversized box and letting the alignment flags put the
 * text at the anchor, so only the turned label needs measuring. BeginAxis pushes a painter state
 * that its caller pops.
 */
#include "brontil/ChartPaint.h"

#include "brontil/SongFont.h"

#include <QFontMetricsF>
#include <QPainter>

namespace ChartPaint {

namespace {

// Wide enough for any label; the text is aligned inside it.
constexpr qreal kSpan = 10000.0;

} // namespace

QFont ChartFont()
{
    return MakeSongFont(9);
}

QSizeF BeginAxis(QPainter *painter, const QColor &colour, const QString &sample)
{
    painter->save();
    // Width 0 makes a cosmetic pen, one device pixel wide at any painter scale.
    painter->setPen(QPen(colour, 0));
    painter->setFont(ChartFont());
    return TextSize(painter, sample);
}

QSizeF TextSize(QPainter *painter, const QString &text)
{
    // Measured for the painter's device, as a printer's resolution differs from the screen's.
    const QFontMetricsF metrics(painter->font(), painter->device());
    return {metrics.horizontalAdvance(text), metrics.height()};
}

void DrawTopCentred(QPainter *painter, QPointF anchor, const QString &text)
{
    painter->drawText(QRectF(anchor.x() - kSpan / 2, anchor.y(), kSpan, kSpan),
                      Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
}

void DrawTopRight(QPainter *painter, QPointF anchor, const QString &text)
{
    painter->drawText(QRectF(anchor.x() - kSpan, anchor.y(), kSpan, kSpan),
                      Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, text);
}

void DrawVertical(QPainter *painter, QPointF anchor, const QString &text, bool clockwise)
{
    const qreal height = TextSize(painter, text).height();
    painter->save();
    // The origin moves to the middle of the line box; after the turn its height runs along x,
    // hence the half height.
    painter->translate(anchor.x() + height / 2, anchor.y());
    painter->rotate(clockwise ? 90.0 : -90.0);
    painter->drawText(QRectF(-kSpan / 2, -height / 2, kSpan, height),
                      Qt::AlignCenter | Qt::TextSingleLine, text);
    painter->restore();
}

} // namespace ChartPaint
