/*
 * Draws a viscosity chart inside a template object: the record's model curve, optional dotted
 * normal-range curves, and a captioned leader line joining them. The embedded chart's rectangle
 * mirrors the object's box in page units and is refreshed after loading and by SetBounds. Draw
 * swaps in a pixel rectangle while it paints and then puts the page one back. In the designer the
 * normal-range curves are fixed samples, and so is the model curve when there is no usable record.
 */
#include "templates/CPTFieldChart.h"

#include "brontil/SongFont.h"
#include "model/CHemraRecordset.h"
#include "model/CViscDataTesmar.h"
#include "model/NormalRangeCurves.h"
#include "templates/RecordText.h"
#include "platform/CArchive.h"
#include "templates/TemplateHost.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>

IMPLEMENT_SERIAL(CPTFieldChart, CPTFieldValue, VERSIONABLE_SCHEMA | 1)

void CPTFieldChart::Serialize(CArchive &ar)
{
    CPTFieldValue::Serialize(ar);
    // The box is read by the base's Serialize, so the chart can follow only after it; storing
    // leaves the box as it is.
    if (ar.IsLoading())
        syncPlotRect();
}

void CPTFieldChart::SetBounds(const QRectF &box, int flags)
{
    CPTFieldValue::SetBounds(box, flags);
    syncPlotRect();
}

void CPTFieldChart::syncPlotRect()
{
    // The rectangle takes edges, not sizes: x 20 with width 100 gives left 20 and right 120.
    m_chart.m_rcDevice = CRectF{x, y, x + width, y + height};
}

void CPTFieldChart::CopyTo(CPTBase &other) const
{
    CPTFieldValue::CopyTo(other);
    // The cast is unchecked, so other has to be a CPTFieldChart. Of the chart, only the rectangle
    // is copied.
    static_cast<CPTFieldChart &>(other).m_chart.m_rcDevice = m_chart.m_rcDevice;
}

void CPTFieldChart::Draw(const PTDrawContext &context)
{
    QPainter &painter = *context.graphics;
    const QTransform toDevice = painter.worldTransform();
    // The chart draws in pixels of its device at the page's own size: the designer's zoom
    // (its device pixels a millimetre against the device's own) scales the whole chart,
    // labels included. Printing and export draw at the page's size, zoom 1.
    const qreal devicePerMm = std::max(painter.device()->logicalDpiX(), 1) / 25.4;
    // At 96 dpi the device has about 3.78 pixels a millimetre, so an m11 of 7.56 gives zoom 2. The
    // clamp keeps an m11 of zero from causing a division by zero in the next steps.
    const qreal zoom = std::clamp(std::abs(toDevice.m11()) / devicePerMm, 1e-3, 1e3);
    const qreal scale = devicePerMm;   // chart pixels a millimetre
    // The page transform applies first, then the division by zoom. At zoom 2 a 50 mm box covers
    // 378 device pixels and becomes 189 chart pixels, which the painter's scale below turns back
    // into 378.
    const QRectF box = (toDevice * QTransform::fromScale(1 / zoom, 1 / zoom)).mapRect(QRectF(x, y, width, height));
    const bool usable = RecordText::IsUsable(context.record);

    // Database errors of the record's model and sex are not caught: they end the page.
    std::unique_ptr<CViscDataTesmar> model;
    // When printing without a usable record, model stays null and its curve is left out.
    if (usable)
        model = context.record->LoadWholeBloodModel();
    else if (context.designMode)
        model = std::make_unique<CViscDataTesmar>(1.5f, 1.5f);
    std::unique_ptr<CViscDataTesmar> upper, lower;
    if (TemplateHost::instance().DrawNormal()) {
        if (context.designMode) {
            lower = std::make_unique<CViscDataTesmar>(1.0f, 1.4f);
            upper = std::make_unique<CViscDataTesmar>(2.0f, 1.6f);
        } else {
            // Without a usable record the sex is taken as female.
            const bool male = usable && RecordText::IsMale(*context.record);
            BuildNormalRangeCurves(male, upper, lower, usable ? context.record->GetDatabase() : nullptr);
        }
    }

    // The model and range curves are loaded above this point, so an error raised there leaves the
    // painter and the chart's rectangle untouched.
    const CRectF plot = m_chart.m_rcDevice;
    m_chart.m_rcDevice = CRectF{float(box.left()), float(box.top()), float(box.right()), float(box.bottom())};
    painter.save();
    painter.setWorldTransform(QTransform::fromScale(zoom, zoom));
    m_chart.Draw(&painter);
    if (model)
        m_chart.DrawModelCurvePlus(&painter, model.get(), ColorFromRef(0x0000FF00), float(0.5 * scale));
    if (upper)
        m_chart.DrawModelCurveDotted(&painter, upper.get(), ColorFromRef(0x000000FF), float(0.3 * scale));
    if (lower)
        m_chart.DrawModelCurveDotted(&painter, lower.get(), ColorFromRef(0x00FF00FF), float(0.3 * scale));
    if (upper || lower) {
        // Data values are converted while the chart still holds the pixel rectangle, so this has
        // to stay before the rectangle is put back.
        const auto at = [this](float rate, float visc) { return QPointF(m_chart.DevX(rate), m_chart.DevY(visc)); };
        const QPointF label = at(150.0f, 10.0f);
        QPolygonF leader;
        if (lower)
            leader << at(100.0f, lower->Evaluate(100.0f));
        leader << label;
        if (upper)
            leader << at(200.0f, upper->Evaluate(100.0f));
        painter.setPen(QPen(Qt::black, 0.4 * scale));
        painter.drawPolyline(leader);
        const QFont font = MakeSongFont(9);
        painter.setFont(font);
        // Measured for the painter's device, so the width fits the resolution the text is drawn
        // at.
        const QFontMetricsF metrics(font, painter.device());
        const QString caption = QStringLiteral("参考曲线");
        const qreal w = metrics.horizontalAdvance(caption);
        // Centred on the label point with its bottom edge there: width 60 and height 16 at (300,
        // 200) span 270 to 330 and 184 to 200.
        painter.drawText(QRectF(label.x() - w / 2, label.y() - metrics.height(), w, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignBottom | Qt::TextDontClip, caption);
    }
    painter.restore();
    m_chart.m_rcDevice = plot;

    if (context.designMode) {
        QPainterPath region;
        // The region is in page units like the object's box, not in chart pixels.
        region.addRect(QRectF(x, y, width, height));
        SetRegion(region);
    }
}
