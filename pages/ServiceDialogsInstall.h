#pragma once

// Installs the service sheet and the sampling-volume wizard for the command layer's
// ServiceSettings and AdjustSamplingWizard; the application calls it once at start-up.
void InstallServiceDialogs();
