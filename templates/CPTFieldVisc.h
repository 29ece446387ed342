/*
 * Declares the text that draws a marked viscosity value of the record.
 */
#pragma once

#include "templates/CPTFieldValue.h"

class CPTFieldVisc : public CPTFieldValue
{
    DECLARE_SERIAL(CPTFieldVisc)

public:
    void Draw(const PTDrawContext &context) override;
};
