/*
 * Adds the point array and the two viscosity data classes to the class registry it is given.
 */
#include "core/CurveClasses.h"

#include "calibration/CViscDataTesmar.h"
#include "core/CPointArray.h"
#include "core/CViscData.h"
#include "platform/CClassRegistry.h"

void RegisterCurveClasses(CClassRegistry &registry)
{
    registry.add(RUNTIME_CLASS(CPointArray));
    registry.add(RUNTIME_CLASS(CViscData));
    registry.add(RUNTIME_CLASS(CViscDataTesmar));
}
