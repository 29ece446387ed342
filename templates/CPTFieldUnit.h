/*
 * Declares the text that draws an item's unit and describes itself by item name.
 */
#pragma once

#include "templates/CPTFieldValue.h"

class CPTFieldUnit : public CPTFieldValue
{
    DECLARE_SERIAL(CPTFieldUnit)

public:
    void Draw(const PTDrawContext &context) override;
    QString GetDescription() const override { return GetItemName() + QStringLiteral("单位"); }
};
