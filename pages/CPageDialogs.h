#pragma once

#include "document/IPageDialogs.h"

// The pages' side of the document's IPageDialogs: each call opens its page or dialog
// through the page host.
class CPageDialogs final : public IPageDialogs
{
public:
    bool RunCalibrationSheet() override;
    void RunManualTest() override;
    void RunSystemCheck() override;
    void RunWholeBloodControl() override;
    void RunPlasmaControl() override;
    bool RunCapillaryCalibration() override;
    void RunSteadyState() override;
};
