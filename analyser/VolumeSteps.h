#pragma once

#include <optional>

// A volume in µL as pump steps: the volume divided by the µL-per-step value in floating
// point, truncated toward zero. No step count comes from a µL-per-step value that is zero,
// negative or not finite, nor when the quotient lies outside the range of an int.
std::optional<int> VolumeToSteps(double volumeUl, float ulPerStep);
