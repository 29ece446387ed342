#pragma once

#include "templates/CPTTextBase.h"

// Fixed text typed by the user; the base of every computed text.
class CPTLabel : public CPTTextBase
{
    DECLARE_SERIAL(CPTLabel)
};
