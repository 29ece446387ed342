#pragma once

class CClassRegistry;

// Enters the archive classes of curves and viscosity models ("CPointArray", "CViscData",
// "CViscDataTesmar") into a registry; the workstation does it for the global registry at
// start. The cubic zero model is never stored.
void RegisterCurveClasses(CClassRegistry &registry);
