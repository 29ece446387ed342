/*
 * Hands three runtime class records to the caller's registry, one add call per class, keeping no
 * state itself.
 */
#include "model/CurveClasses.h"

#include "model/CPointArray.h"
#include "model/CViscData.h"
#include "model/CViscDataTesmar.h"
#include "platform/CClassRegistry.h"

void RegisterCurveClasses(CClassRegistry &registry)
{
    registry.add(RUNTIME_CLASS(CPointArray));
    registry.add(RUNTIME_CLASS(CViscData));
    registry.add(RUNTIME_CLASS(CViscDataTesmar));
}
