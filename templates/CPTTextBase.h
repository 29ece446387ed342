#pragma once

#include "templates/CPTRect.h"

// A text laid out in the box. The text is kept as its stored GBK bytes, so bytes that are
// no GBK are written back as they were read; it is drawn through its decoded form.
class CPTTextBase : public CPTRect
{
    DECLARE_SERIAL(CPTTextBase)

public:
    void Serialize(CArchive &ar) override;
    void Draw(const PTDrawContext &context) override;
    void SetText(const QString &text) override;
    QString GetText() const override;
    bool CanEditText() const override { return true; }
    QString GetDescription() const override { return GetText(); }

    const QByteArray &TextBytes() const { return m_text; }
    void SetTextBytes(const QByteArray &bytes);

protected:
    void CopyTo(CPTBase &other) const override;
    // Draws the text in the given colour (COLORREF).
    void drawText(const PTDrawContext &context, quint32 colour);

private:
    QByteArray m_text;
    QString m_drawn;   // m_text decoded
};
