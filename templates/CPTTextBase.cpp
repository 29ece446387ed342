#include "templates/CPTTextBase.h"

#include "platform/CArchive.h"
#include "platform/Gbk.h"

#include <QPaintDevice>
#include <QPainter>

IMPLEMENT_SERIAL(CPTTextBase, CPTRect, VERSIONABLE_SCHEMA | 1)

void CPTTextBase::Serialize(CArchive &ar)
{
    CPTRect::Serialize(ar);
    if (ar.IsStoring())
        ar.WriteRawString(m_text);
    else
        SetTextBytes(ar.ReadRawString());
}

void CPTTextBase::SetText(const QString &text)
{
    SetTextBytes(Gbk::encode(text));
}

void CPTTextBase::SetTextBytes(const QByteArray &bytes)
{
    m_text = bytes;
    // Drawing stops at a terminator, as a C string does.
    const qsizetype end = bytes.indexOf('\0');
    m_drawn = Gbk::decode(end < 0 ? bytes : bytes.left(end));
}

QString CPTTextBase::GetText() const
{
    return m_drawn;
}

void CPTTextBase::Draw(const PTDrawContext &context)
{
    drawText(context, m_font.colour);
}

void CPTTextBase::drawText(const PTDrawContext &context, quint32 colour)
{
    QPainter &painter = *context.graphics;
    const QRectF layout = box();
    QRectF covered;
    // A size of 0 draws no text; the box stays the hit region.
    if (m_font.size > 0 && !m_drawn.isEmpty()) {
        // Laid out in device pixels, so glyphs are shaped at the size they show.
        const QTransform toDevice = painter.worldTransform();
        const QRectF deviceBox = toDevice.mapRect(layout);
        painter.save();
        painter.setWorldTransform(QTransform());
        painter.setFont(m_font.MakeFont(std::abs(toDevice.m22()), painter.device()->logicalDpiY()));
        painter.setPen(ColorFromRef(colour));
        if (m_format.Clips())
            painter.setClipRect(deviceBox, Qt::IntersectClip);
        QRectF deviceCovered;
        const QString shown = m_format.TrimmedText(m_drawn, painter.font(), painter.device(), deviceBox.size());
        painter.drawText(deviceBox, m_format.TextFlags(), shown, &deviceCovered);
        painter.restore();
        covered = toDevice.inverted().mapRect(deviceCovered);
    }
    if (context.designMode) {
        QPainterPath region;
        if (covered.isEmpty())
            region.addRect(layout);
        else
            region.addRect(m_format.Clips() ? covered.intersected(layout) : covered);
        SetRegion(region);
    }
}

void CPTTextBase::CopyTo(CPTBase &other) const
{
    CPTRect::CopyTo(other);
    static_cast<CPTTextBase &>(other).SetTextBytes(m_text);
}
