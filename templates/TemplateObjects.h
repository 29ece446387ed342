#pragma once

// Every template object class, for code that creates or inspects objects of any kind.
#include "templates/CPTAnalyseResult.h"
#include "templates/CPTCircle.h"
#include "templates/CPTComName.h"
#include "templates/CPTFieldChart.h"
#include "templates/CPTFieldNormal.h"
#include "templates/CPTFieldShearRate.h"
#include "templates/CPTFieldUnit.h"
#include "templates/CPTFieldVisc.h"
#include "templates/CPTFieldViscNormal.h"
#include "templates/CPTImage.h"
#include "templates/CPTLine.h"
#include "templates/CPTPrintTime.h"
#include "templates/CPTRect.h"
