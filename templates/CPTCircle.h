#pragma once

#include "templates/CPTRect.h"

// The ellipse inscribed in the box.
class CPTCircle : public CPTRect
{
    DECLARE_SERIAL(CPTCircle)

public:
    void Draw(const PTDrawContext &context) override;
};
