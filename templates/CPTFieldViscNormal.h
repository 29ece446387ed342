/*
 * Declares the text that draws the normal range for a viscosity row's shear rate.
 */
#pragma once

#include "templates/CPTFieldValue.h"

class CPTFieldViscNormal : public CPTFieldValue
{
    DECLARE_SERIAL(CPTFieldViscNormal)

public:
    void Draw(const PTDrawContext &context) override;
    QString GetDescription() const override { return GetItemName() + QStringLiteral("正常值"); }
};
