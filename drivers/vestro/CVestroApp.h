#pragma once

#include "drivers/CDriverApp.h"

// Vestro fetches the instrument's stored results in one transfer that runs inside
// OpenDevice on the UI thread; the port is open only meanwhile.
class CVestroApp : public CDriverApp
{
public:
    int OpenDevice() override;   // always 0: never opened automatically
    const char *GetDevDesc() const override { return "Vestro"; }

private:
    void RunTransfer();
};
