/*
 * Declares the text that draws an item's normal range and describes itself by item name.
 */
#pragma once

#include "templates/CPTFieldValue.h"

class CPTFieldNormal : public CPTFieldValue
{
    DECLARE_SERIAL(CPTFieldNormal)

public:
    void Draw(const PTDrawContext &context) override;
    QString GetDescription() const override { return GetItemName() + QStringLiteral("正常值"); }
};
