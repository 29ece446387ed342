#pragma once

#include "analyser/CCmd485.h"

// The command set of the single-position models: no autosampler, so no mixing and no
// sample adding; the document starts their test itself. Cleans the measuring cell (the
// pool) with the cutting disc, or rinses the capillary on models with a capillary unit.
// Keeps no state of its own.
class CCmdOstrel : public CCmd485
{
public:
    using CCmd485::CCmd485;

    void Mix(int) override {}
    void AddSample(int) override {}
    void CleanNeedle(int) override {}
    // The capillary rinse (capillary models, capillary true) or the pool cleaning with the
    // kind of the position's code. async: on a worker that posts WM_CMD_CLEANED (position,
    // capillary) when done, also after a failure.
    void Clean(int position, bool capillary, bool async) override;
    // Drops the position from the run deque and lets the document finish the cleaning.
    void OnCleaned(int position, LPARAM capillary) override;
    // The command layer's completion, then false: nothing further on these models.
    bool CompleteTest(int position) override;
    // The drain and fill pumps are homed at initialisation, the needle pump is not.
    int GetPumpHomeMask() const override { return 3; }

    // The sequences on the calling thread; false after a caught failure.
    bool CleanPool(bool plasma);
    bool RinseCapillary();
};
