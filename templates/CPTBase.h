#pragma once

#include "platform/CObject.h"
#include "templates/PTAttributes.h"
#include "templates/PTDrawContext.h"

#include <QPainterPath>
#include <QRectF>
#include <cmath>
#include <memory>

// A drawing object of a print template. Coordinates and sizes are page millimetres. The
// base holds the attribute records and the hit region the designer selects by; it draws
// nothing. The hit region is rebuilt only while the page is drawn in design mode.
class CPTBase : public CObject
{
    DECLARE_SERIAL(CPTBase)

public:
    // SetBounds flags: keep the current position, keep the current size.
    static constexpr int kKeepPosition = 1;
    static constexpr int kKeepSize = 2;

    CPTBase();
    ~CPTBase() override;

    void Serialize(CArchive &ar) override;

    // x, y, width, height; a line's width and height may be negative.
    virtual QRectF GetBounds() const { return {}; }
    // Every stored size and position is finite and within kMaxValueMm of the page's corner:
    // the reader refuses an object that has one that is not (its drawing would not end).
    static constexpr float kMaxValueMm = 3000.0f;
    static bool InRange(float value) { return std::isfinite(value) && std::abs(value) <= kMaxValueMm; }
    virtual bool HasValuesInRange() const;
    // The designer sets only what the reader takes: SetBounds holds every stored size and
    // position within the range, and a move of several objects is shortened here (step in
    // millimetres) so that this one stays within it too, keeping its size.
    virtual void LimitMove(QPointF &step) const;
    virtual void Draw(const PTDrawContext &context);
    // A new object of the same class with a copy of attributes, geometry and own fields;
    // its hit region starts empty.
    std::unique_ptr<CPTBase> Clone() const;

    bool IsBold() const { return (m_font.style & CPTFont::bold) != 0; }
    void SetBold(bool on) { setStyleBit(CPTFont::bold, on); }
    bool IsUnderline() const { return (m_font.style & CPTFont::underline) != 0; }
    void SetUnderline(bool on) { setStyleBit(CPTFont::underline, on); }
    bool IsItalic() const { return (m_font.style & CPTFont::italic) != 0; }
    void SetItalic(bool on) { setStyleBit(CPTFont::italic, on); }
    // "%g", with "mm" for a millimetre size.
    QString GetFontSizeText() const;
    // A number from the start of the text (none: 0), millimetres when "mm" follows
    // anywhere, else points; returns the unit.
    int SetFontSizeText(const QString &text);
    // The size SetFontSizeText takes from a text, and whether the designer may set it:
    // from 0 to kMaxValueMm.
    static float FontSizeOf(const QString &text, int *unit = nullptr);
    static bool IsSettableSize(float size) { return size >= 0.0f && size <= kMaxValueMm; }
    QString GetFaceName() const { return m_font.Face(); }
    void SetFaceName(const QString &name) { m_font.SetFace(name); }
    quint32 GetTextColor() const { return m_font.colour; }
    void SetTextColor(quint32 colour) { m_font.colour = colour; }
    int GetLineAlignment() const { return m_format.lineAlignment; }
    virtual void SetLineAlignment(int alignment) { m_format.lineAlignment = alignment; }
    int GetAlignment() const { return m_format.alignment; }
    void SetAlignment(int alignment) { m_format.alignment = alignment; }
    quint32 GetFillColor() const { return m_brush.colour; }
    void SetFillColor(quint32 colour) { m_brush.colour = colour; }
    int GetDashStyle() const { return m_pen.dashStyle; }
    void SetDashStyle(int style) { m_pen.dashStyle = style; }
    void GetLineCaps(int *startCap, int *endCap) const;
    void SetLineCaps(int startCap, int endCap);
    float GetPenWidth() const { return m_pen.width; }
    void SetPenWidth(float width) { m_pen.width = width; }
    quint32 GetPenColor() const { return m_pen.colour; }
    void SetPenColor(quint32 colour) { m_pen.colour = colour; }

    virtual void SetBounds(const QRectF &box, int flags);
    void SetBoundsXYWH(float x, float y, float width, float height, int flags);
    virtual void SetText(const QString &) {}
    virtual QString GetText() const { return {}; }
    virtual bool CanEditText() const { return false; }
    bool HitTestXY(float x, float y) const { return HitTest(x, y); }
    bool HitTest(float x, float y) const;
    virtual QString GetDescription() const { return {}; }
    const QPainterPath &GetRegion() const { return m_region; }

    CPTFont m_font;
    CPTStringFormat m_format;
    CPTBrush m_brush;
    CPTPen m_pen;

protected:
    // Copies this object's fields into a new object of the same class.
    virtual void CopyTo(CPTBase &other) const;
    // A size or position as it may be stored: within kMaxValueMm; one that is no number
    // leaves the current value.
    static float Held(double value, float current);
    // A step along one axis shortened so that positions from low to high stay in range;
    // it never turns back.
    static qreal LimitStep(qreal step, qreal low, qreal high);
    void SetRegion(const QPainterPath &region) { m_region = region; }

private:
    void setStyleBit(int bit, bool on);

    QPainterPath m_region;
};
