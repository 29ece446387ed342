#pragma once

#include "templates/CPTLabel.h"

// The display text of the record's column named by the item name, marked against the
// item's normal range. The item name is only ever looked up among the record's columns.
// The base of the record-bound texts: each recomputes its text when the page is printed,
// or in the designer while its text is empty (a designer page keeps the text it was
// saved with); in the designer an empty result shows a sample text, drawn grey.
class CPTFieldValue : public CPTLabel
{
    DECLARE_SERIAL(CPTFieldValue)

public:
    void Serialize(CArchive &ar) override;
    void Draw(const PTDrawContext &context) override;
    bool CanEditText() const override { return false; }
    QString GetDescription() const override { return GetItemName(); }

    void SetItemName(const QString &name);
    QString GetItemName() const;
    const QByteArray &ItemNameBytes() const { return m_itemName; }

protected:
    void CopyTo(CPTBase &other) const override;
    // The recomputing rule and the grey drawing of the computed texts.
    bool wantsRefresh(const PTDrawContext &context) const;
    void drawComputed(const PTDrawContext &context, const QString &sample);
    // N of an item name "全血粘度N"; 0 when it does not match.
    int viscRow() const;

private:
    QByteArray m_itemName;   // stored GBK bytes
};
