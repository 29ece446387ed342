/*
 * Declares the text that draws the shear rate of a viscosity row picked by item name.
 */
#pragma once

#include "templates/CPTFieldValue.h"

class CPTFieldShearRate : public CPTFieldValue
{
    DECLARE_SERIAL(CPTFieldShearRate)

public:
    void Draw(const PTDrawContext &context) override;
    QString GetDescription() const override { return GetItemName() + QStringLiteral("切变率"); }
};
