/*
 * Holds the font, pen, brush and format of a template element, with default behaviour for drawing,
 * bounds and hit testing. Held and LimitStep keep numbers within kMaxValueMm on either side of
 * zero.
 */
#include "templates/CPTBase.h"

#include "platform/CArchive.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

IMPLEMENT_SERIAL(CPTBase, CObject, VERSIONABLE_SCHEMA | 1)

CPTBase::CPTBase() = default;
CPTBase::~CPTBase() = default;

void CPTBase::Serialize(CArchive &ar)
{
    // The order is the archive's layout, so reading and writing must both keep it.
    m_font.Serialize(ar);
    m_pen.Serialize(ar);
    m_brush.Serialize(ar);
    m_format.Serialize(ar);
}

void CPTBase::Draw(const PTDrawContext &)
{
}

bool CPTBase::HasValuesInRange() const
{
    return InRange(m_font.size) && InRange(m_pen.width);
}

std::unique_ptr<CPTBase> CPTBase::Clone() const
{
    // The runtime class creates an object of the element's real class, so a CPTAnalyseResult
    // clones as one.
    std::unique_ptr<CPTBase> copy(static_cast<CPTBase *>(GetRuntimeClass()->CreateObject()));
    CopyTo(*copy);
    return copy;
}

void CPTBase::CopyTo(CPTBase &other) const
{
    other.m_font = m_font;
    other.m_pen = m_pen;
    other.m_brush = m_brush;
    other.m_format = m_format;
}

void CPTBase::setStyleBit(int bit, bool on)
{
    m_font.style = on ? (m_font.style | bit) : (m_font.style & ~bit);
}

QString CPTBase::GetFontSizeText() const
{
    QString text = QString::asprintf("%g", double(m_font.size));
    if (m_font.unit == CPTFont::kUnitMillimetre)
        text += QStringLiteral("mm");
    return text;
}

float CPTBase::FontSizeOf(const QString &text, int *unit)
{
    // Latin-1 has one byte per character, so the offset where strtod stops also indexes text.
    // "3.5mm" gives 3.5 and the rest "mm"; "12" leaves no rest and means points.
    const QByteArray bytes = text.toLatin1();
    const char *start = bytes.constData();
    char *end = nullptr;
    // strtod in the C locale (the program sets it at start), as the size was always read.
    const double value = std::strtod(start, &end);
    if (unit) {
        const QString rest = text.mid(end - start);
        *unit = rest.contains(QStringLiteral("mm"), Qt::CaseInsensitive) ? CPTFont::kUnitMillimetre
                                                                          : CPTFont::kUnitPoint;
    }
    return float(end == start ? 0.0 : value);
}

int CPTBase::SetFontSizeText(const QString &text)
{
    m_font.size = FontSizeOf(text, &m_font.unit);
    return m_font.unit;
}

float CPTBase::Held(double value, float current)
{
    // NaN and infinity keep the current value; finite ones are clamped.
    if (!std::isfinite(value))
        return current;
    return float(std::clamp(value, -double(kMaxValueMm), double(kMaxValueMm)));
}

qreal CPTBase::LimitStep(qreal step, qreal low, qreal high)
{
    // The step shrinks to the room left above high: if the limit were 1000, high 990 would cut a
    // step of 25 to 10. Past the limit the room is 0, so the step never reverses.
    if (step > 0)
        return std::min(step, std::max<qreal>(0, kMaxValueMm - high));
    if (step < 0)
        return std::max(step, std::min<qreal>(0, -kMaxValueMm - low));
    return step;
}

void CPTBase::LimitMove(QPointF &) const
{
}

void CPTBase::GetLineCaps(int *startCap, int *endCap) const
{
    // Either pointer may be null when that cap is not wanted.
    if (startCap)
        *startCap = m_pen.startCap;
    if (endCap)
        *endCap = m_pen.endCap;
}

void CPTBase::SetLineCaps(int startCap, int endCap)
{
    m_pen.startCap = startCap;
    m_pen.endCap = endCap;
}

void CPTBase::SetBounds(const QRectF &, int)
{
}

void CPTBase::SetBoundsXYWH(float x, float y, float width, float height, int flags)
{
    SetBounds(QRectF(x, y, width, height), flags);
}

bool CPTBase::HitTest(float x, float y) const
{
    return m_region.contains(QPointF(x, y));
}
