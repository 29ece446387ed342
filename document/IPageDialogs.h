#pragma once

// The dialogs and property sheets of the calibration, quality-control and check pages that
// the document's menu commands open. The pages fill it once they exist; the document
// handles what comes before and after each one (saving, restoring and writing the
// calibration). UI thread only. Each call runs its dialog modally and returns when it
// has closed.
class IPageDialogs
{
public:
    virtual ~IPageDialogs() = default;
    // Sheet "标定" with the pages the model has; true when it ended with OK.
    virtual bool RunCalibrationSheet() = 0;
    // CManuTestDlg.
    virtual void RunManualTest() = 0;
    // Sheet "系统检测" with one CRepeatPage.
    virtual void RunSystemCheck() = 0;
    // CVerifyDlg: the whole-blood control run.
    virtual void RunWholeBloodControl() = 0;
    // CPlasmVerifyDlg: the plasma control run.
    virtual void RunPlasmaControl() = 0;
    // CCalibrateCapillaryDlg; true when it ended with OK.
    virtual bool RunCapillaryCalibration() = 0;
    // CStableTestDlg.
    virtual void RunSteadyState() = 0;
};
